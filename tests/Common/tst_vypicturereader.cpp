#include "Common/VYPictureReader.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QtTest>

namespace {
constexpr qint64 kAnyBytes = 64 * 1024 * 1024;
constexpr int kServerError = 90002;

QByteArray pngOf(const QSize &size)
{
    return vyPngBytes(size, qRgb(10, 120, 200));
}
}

class TstVYPictureReader : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    int m_fileNumber = 0;

    QString writePicture(const QByteArray &bytes)
    {
        const QString path = m_roots.root() + QStringLiteral("/picture%1.png").arg(++m_fileNumber);
        return vyWriteTestFile(path, bytes) ? path : QString();
    }

private slots:
    // A picture is decoded at the size it is shown; one that declares more than 4096
    // pixels on a side is refused before any pixel is decoded, whatever its file size.
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shownSize");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("decodedSize");
        QTest::addColumn<int>("reports");
        QTest::newRow("icon keeps its aspect") << pngOf(QSize(56, 28)) << QSize(28, 28) << int(Qt::KeepAspectRatio)
                                               << QSize(28, 14) << 0;
        QTest::newRow("small icon grows to the icon") << pngOf(QSize(14, 14)) << QSize(28, 28)
                                                      << int(Qt::KeepAspectRatio) << QSize(28, 28) << 0;
        QTest::newRow("thin picture keeps a pixel") << pngOf(QSize(4096, 1)) << QSize(28, 28)
                                                    << int(Qt::KeepAspectRatio) << QSize(28, 1) << 0;
        QTest::newRow("banner stretched") << pngOf(QSize(100, 100)) << QSize(454, 240)
                                          << int(Qt::IgnoreAspectRatio) << QSize(454, 240) << 0;
        QTest::newRow("no shown size keeps its own") << pngOf(QSize(30, 20)) << QSize() << int(Qt::KeepAspectRatio)
                                                     << QSize(30, 20) << 0;
        QTest::newRow("4096 a side is the most") << vyPictureBombPng(4096) << QSize(128, 128)
                                                 << int(Qt::KeepAspectRatio) << QSize(128, 128) << 0;
        QTest::newRow("4097 high refused") << pngOf(QSize(1, 4097)) << QSize(28, 28) << int(Qt::KeepAspectRatio)
                                           << QSize() << 1;
        QTest::newRow("16384 square in a small file refused") << vyPictureBombPng(16384) << QSize(28, 28)
                                                              << int(Qt::KeepAspectRatio) << QSize() << 1;
        QTest::newRow("not a picture") << QByteArray("<html>404</html>") << QSize(28, 28)
                                       << int(Qt::KeepAspectRatio) << QSize() << 0;
        QTest::newRow("empty file") << QByteArray() << QSize(28, 28) << int(Qt::KeepAspectRatio) << QSize() << 0;
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shownSize);
        QFETCH(int, mode);
        QFETCH(QSize, decodedSize);
        QFETCH(int, reports);
        const QString path = writePicture(bytes);
        QVERIFY(!path.isEmpty());
        VYTrackCapture tracks;
        QImage image(1, 1, QImage::Format_RGB32);
        const bool loads = decodedSize.isValid();
        QCOMPARE(VYPictureReader::read(path, kAnyBytes, shownSize, Qt::AspectRatioMode(mode), image), loads);
        const QPixmap pixmap = VYPictureReader::readPixmap(path, kAnyBytes, shownSize, Qt::AspectRatioMode(mode));
        QCOMPARE(image.isNull(), !loads);
        QCOMPARE(pixmap.isNull(), !loads);
        if (loads) {
            QCOMPARE(image.size(), decodedSize);
            QCOMPARE(pixmap.size(), decodedSize);
        }
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), reports);
        if (reports)
            QVERIFY(sent[0].value("msg").toString().contains(QFileInfo(path).fileName()));
    }

    // However often a refused picture is read, it is reported once; another is reported too.
    void refusalReportedOncePerFile()
    {
        const QByteArray bomb = vyPictureBombPng(16384);
        const QString first = writePicture(bomb);
        const QString second = writePicture(bomb);
        VYTrackCapture tracks;
        QImage image;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!VYPictureReader::read(first, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image));
            QVERIFY(VYPictureReader::readPixmap(first, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio).isNull());
        }
        QVERIFY(!VYPictureReader::read(second, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image));
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].value("msg").toString(),
                 QStringLiteral("picture refused, 16384x16384 is more than 4096 pixels a side: ")
                     + QFileInfo(first).fileName());
        QVERIFY(sent[1].value("msg").toString().endsWith(QFileInfo(second).fileName()));
    }
};

QTEST_MAIN(TstVYPictureReader)
#include "tst_vypicturereader.moc"
