#include "Widget/VYPictureWorker.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TstVYPictureWorker : public QObject
{
    Q_OBJECT

private slots:
    // Decoded on the worker's thread, the pictures come back on the object's thread in
    // the order asked, a null one too.
    void picturesComeBackInOrder()
    {
        VYPictureWorker worker;
        QList<QSize> sizes;
        bool allOnGuiThread = true;
        connect(&worker, &VYPictureWorker::decoded, this, [&](const QImage &picture) {
            sizes << picture.size();
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == thread();
        });
        std::atomic<int> onGuiThread{0};
        QThread *const guiThread = QThread::currentThread();
        for (int side : {3, 0, 1, 2}) {
            worker.request([side, guiThread, &onGuiThread] {
                if (QThread::currentThread() == guiThread)
                    ++onGuiThread;
                return side == 0 ? QImage() : QImage(side, side, QImage::Format_RGB32);
            });
        }
        QCOMPARE(worker.pending(), 4);
        QTRY_COMPARE(sizes.size(), 4);
        QCOMPARE(sizes, (QList<QSize>{QSize(3, 3), QSize(0, 0), QSize(1, 1), QSize(2, 2)}));
        QCOMPARE(worker.pending(), 0);
        QVERIFY(allOnGuiThread);
        QCOMPARE(onGuiThread.load(), 0);
    }

    // The owner's end waits for the decode under way only: those asked after it are
    // dropped unstarted.
    void endWaitsForTheDecodeUnderWayOnly()
    {
        auto worker = std::make_unique<VYPictureWorker>();
        auto queued = std::make_shared<int>(0);
        const std::weak_ptr<int> queuedLeft = queued;
        QSemaphore started;
        std::atomic<int> ran{0};
        worker->request([&started, &ran, queuedLeft] {
            ++ran;
            started.release();
            // Held until the decodes asked after this one are gone (they hold the only
            // copies of queued), or for a time far above that.
            const QDeadlineTimer deadline(20000);
            while (!queuedLeft.expired() && !deadline.hasExpired())
                QThread::msleep(1);
            return QImage();
        });
        for (int i = 0; i < 2; ++i) {
            worker->request([&ran, queued] {
                ++ran;
                return QImage();
            });
        }
        queued.reset();
        QVERIFY(started.tryAcquire(1, 20000));
        worker.reset();
        QCOMPARE(ran.load(), 1);
    }
};

QTEST_MAIN(TstVYPictureWorker)
#include "tst_vypictureworker.moc"
