#include "Widget/VYStripPictureLoader.h"
#include "support/VYDecodeCount.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {
constexpr int kServerError = 90002;

QByteArray pngOf(const QSize &size)
{
    return vyPngBytes(size, qRgb(200, 60, 30));
}

QByteArray progressiveJpegOf(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(200, 60, 30));
    return vyProgressiveJpeg(picture);
}

// Runs the loader's pass and waits for its end.
bool runPass(VYStripPictureLoader &loader)
{
    QSignalSpy finished(&loader, &QThread::finished);
    loader.start();
    return finished.wait(20000);
}

// Holds each decode until the pass is asked to stop.
QSemaphore g_decodeStarted;
void holdUntilStopped(const QString &)
{
    g_decodeStarted.release();
    const QDeadlineTimer deadline(20000);
    while (!QThread::currentThread()->isInterruptionRequested() && !deadline.hasExpired())
        QThread::msleep(1);
}
}

class TstVYStripPictureLoader : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    int m_fileNumber = 0;

    QString writePicture(const QByteArray &bytes)
    {
        const QString path = m_roots.root() + QStringLiteral("/strip%1.png").arg(++m_fileNumber);
        return vyWriteTestFile(path, bytes) ? path : QString();
    }

private slots:
    // Each picture is decoded on the loader's thread at the side it is shown, aspect
    // kept; one that declares more than 1024 pixels a side, or that is no PNG or JPEG,
    // is refused unread, reported once, and left out like one that is missing.
    void decodesAtTheShownSide_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // null: no file
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("shownSize");   // invalid: left out
        QTest::addColumn<QString>("report");
        QTest::newRow("icon keeps its aspect") << pngOf(QSize(56, 28)) << 28 << QSize(28, 14) << "";
        QTest::newRow("QR code at the limit") << vyPictureBombPng(VYStripPictureLoader::kMaxSide) << 128
                                              << QSize(128, 128) << "";
        QTest::newRow("one pixel past the limit") << pngOf(QSize(1, 1025)) << 28 << QSize() << "1x1025 is more than 1024";
        QTest::newRow("at the banners' limit") << vyPictureBombPng(4096) << 128 << QSize()
                                               << "4096x4096 is more than 1024";
        QTest::newRow("progressive JPEG") << progressiveJpegOf(QSize(40, 80)) << 28 << QSize(14, 28) << "";
        // Decoded, it would hold the pass for half a minute.
        QTest::newRow("GIF refused") << vyPictureBombGif(16, 1024 * 1024) << 28 << QSize() << "not a PNG or JPEG";
        QTest::newRow("not a picture refused") << QByteArray("<html>404</html>") << 28 << QSize()
                                               << "not a PNG or JPEG";
        QTest::newRow("missing") << QByteArray() << 28 << QSize() << "";
    }

    void decodesAtTheShownSide()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, side);
        QFETCH(QSize, shownSize);
        QFETCH(QString, report);
        const QString path =
            bytes.isNull() ? m_roots.root() + QStringLiteral("/never-written.png") : writePicture(bytes);
        QVERIFY(!path.isEmpty());
        VYTrackCapture tracks;
        VYDecodeCount decodes;
        VYStripPictureLoader loader(nullptr);
        loader.addPicture(path, side);
        QVERIFY(runPass(loader));
        const QImage picture = loader.picture(path, side);
        QCOMPARE(picture.isNull(), !shownSize.isValid());
        if (shownSize.isValid())
            QCOMPARE(picture.size(), shownSize);
        QCOMPARE(decodes.onGuiThread(), 0);
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty()) {
            QVERIFY2(sent[0].value("msg").toString().contains(report), qPrintable(sent[0].value("msg").toString()));
            QCOMPARE(decodes.decodes(), 0);
        }
    }

    // A file shown by several entries at one side is decoded once; at another side again.
    void eachFileAndSideOnce()
    {
        const QString path = writePicture(pngOf(QSize(256, 256)));
        VYDecodeCount decodes;
        VYStripPictureLoader loader(nullptr);
        for (int i = 0; i < 3; ++i)
            loader.addPicture(path, 28);
        loader.addPicture(path, 128);
        loader.addPicture(QString(), 28);
        QVERIFY(runPass(loader));
        QCOMPARE(decodes.decodes(), 2);
        QCOMPARE(loader.picture(path, 28).size(), QSize(28, 28));
        QCOMPARE(loader.picture(path, 128).size(), QSize(128, 128));
    }

    // A strip that goes away stops its pass between two pictures.
    void stopsBetweenPictures()
    {
        VYDecodeCount decodes;
        decodes.setOnDecode(&holdUntilStopped);
        auto loader = std::make_unique<VYStripPictureLoader>(nullptr);
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << writePicture(pngOf(QSize(64, 64)));
            loader->addPicture(paths.last(), 28);
        }
        loader->start();
        QVERIFY(g_decodeStarted.tryAcquire(1, 20000));
        loader.reset();
        QCOMPARE(decodes.decodes(), 1);
    }
};

QTEST_MAIN(TstVYStripPictureLoader)
#include "tst_vystrippictureloader.moc"
