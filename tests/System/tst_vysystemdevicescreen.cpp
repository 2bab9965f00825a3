#include "System/VYSystemDevice.h"
#include "support/VYTestRoots.h"

#include <QGuiApplication>
#include <QMutex>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
QBasicMutex g_readsMutex;
QList<QThread *> g_readingThreads;

QSize recordingScreenSize()
{
    QMutexLocker locker(&g_readsMutex);
    g_readingThreads << QThread::currentThread();
    return QSize(1111, 222);
}

QList<QThread *> readingThreads()
{
    QMutexLocker locker(&g_readsMutex);
    return g_readingThreads;
}

// Runs body on a worker thread of its own and waits for it.
void onWorker(const std::function<void()> &body)
{
    std::unique_ptr<QThread> worker(QThread::create(body));
    worker->start();
    worker->wait();
}
}

// The device facts are first wanted by a record pushed from a worker thread: the screen
// (a GUI-thread object) is still read once, and only on the GUI thread.
class TstVYSystemDeviceScreen : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    void screenIsReadOnceOnTheGuiThread()
    {
        VYSystemDevice::setScreenSizeSource(&recordingScreenSize);
        int firstWidth = -1;
        onWorker([&firstWidth] { firstWidth = VYSystemDevice::instance()->getScreenWidth(); });
        // The GUI thread waits for the worker, so the read queued to it has not run yet.
        QCOMPARE(firstWidth, 0);

        QTRY_VERIFY(!readingThreads().isEmpty());
        int width = 0;
        int height = 0;
        onWorker([&] {
            width = VYSystemDevice::instance()->getScreenWidth();
            height = VYSystemDevice::instance()->getScreenHeight();
        });
        QCOMPARE(width, 1111);
        QCOMPARE(height, 222);
        QCOMPARE(VYSystemDevice::instance()->getScreenWidth(), 1111);
        QCOMPARE(readingThreads(), QList<QThread *>{QThread::currentThread()});
    }
};

QTEST_MAIN(TstVYSystemDeviceScreen)
#include "tst_vysystemdevicescreen.moc"
