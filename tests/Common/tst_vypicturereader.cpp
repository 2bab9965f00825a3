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
    // A picture is decoded at the size it is shown; one that declares more than the
    // limit (4096 pixels a side unless the caller names a smaller one) is refused before
    // any pixel is decoded, whatever its file size.
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shownSize");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("maxSide");  // 0: the reader's own limit
        QTest::addColumn<QSize>("decodedSize");
        QTest::addColumn<QString>("report");  // the refusal's "more than ..." part, or empty
        const int keep = Qt::KeepAspectRatio;
        QTest::newRow("icon keeps its aspect") << pngOf(QSize(56, 28)) << QSize(28, 28) << keep << 0 << QSize(28, 14)
                                               << "";
        QTest::newRow("small icon grows to the icon") << pngOf(QSize(14, 14)) << QSize(28, 28) << keep << 0
                                                      << QSize(28, 28) << "";
        QTest::newRow("thin picture keeps a pixel") << pngOf(QSize(4096, 1)) << QSize(28, 28) << keep << 0
                                                    << QSize(28, 1) << "";
        QTest::newRow("banner stretched") << pngOf(QSize(100, 100)) << QSize(454, 240)
                                          << int(Qt::IgnoreAspectRatio) << 0 << QSize(454, 240) << "";
        QTest::newRow("no shown size keeps its own") << pngOf(QSize(30, 20)) << QSize() << keep << 0 << QSize(30, 20)
                                                     << "";
        QTest::newRow("4096 a side is the most") << vyPictureBombPng(4096) << QSize(128, 128) << keep << 0
                                                 << QSize(128, 128) << "";
        QTest::newRow("4097 high refused") << pngOf(QSize(1, 4097)) << QSize(28, 28) << keep << 0 << QSize()
                                           << "more than 4096 pixels a side";
        QTest::newRow("16384 square in a small file refused") << vyPictureBombPng(16384) << QSize(28, 28) << keep << 0
                                                              << QSize() << "more than 4096 pixels a side";
        QTest::newRow("at a smaller limit") << vyPictureBombPng(1024) << QSize(128, 128) << keep << 1024
                                            << QSize(128, 128) << "";
        QTest::newRow("past a smaller limit refused") << pngOf(QSize(1025, 1)) << QSize(28, 28) << keep << 1024
                                                      << QSize() << "more than 1024 pixels a side";
        QTest::newRow("not a picture") << QByteArray("<html>404</html>") << QSize(28, 28) << keep << 0 << QSize()
                                       << "";
        QTest::newRow("empty file") << QByteArray() << QSize(28, 28) << keep << 0 << QSize() << "";
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shownSize);
        QFETCH(int, mode);
        QFETCH(int, maxSide);
        QFETCH(QSize, decodedSize);
        QFETCH(QString, report);
        const QString path = writePicture(bytes);
        QVERIFY(!path.isEmpty());
        VYTrackCapture tracks;
        QImage image(1, 1, QImage::Format_RGB32);
        const bool loads = decodedSize.isValid();
        bool tooLarge = !report.isEmpty();
        if (maxSide == 0) {
            QCOMPARE(VYPictureReader::read(path, kAnyBytes, shownSize, Qt::AspectRatioMode(mode), image, &tooLarge),
                     loads);
            const QPixmap pixmap = VYPictureReader::readPixmap(path, kAnyBytes, shownSize, Qt::AspectRatioMode(mode));
            QCOMPARE(pixmap.isNull(), !loads);
            if (loads)
                QCOMPARE(pixmap.size(), decodedSize);
        } else {
            QCOMPARE(VYPictureReader::read(path, kAnyBytes, maxSide, shownSize, Qt::AspectRatioMode(mode), image,
                                           &tooLarge),
                     loads);
        }
        QCOMPARE(image.isNull(), !loads);
        if (loads)
            QCOMPARE(image.size(), decodedSize);
        QCOMPARE(tooLarge, !report.isEmpty());
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty()) {
            QVERIFY(sent[0].value("msg").toString().contains(report));
            QVERIFY(sent[0].value("msg").toString().endsWith(QFileInfo(path).fileName()));
        }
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
