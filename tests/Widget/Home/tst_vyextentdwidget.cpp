#include "Widget/Home/VYExtentdWidget.h"
#include "support/VYDecodeCount.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QLabel>
#include <QtTest>

namespace {
constexpr int kServerError = 90002;

QRgb shownColour(const QLabel *label)
{
    const QImage picture = label->pixmap(Qt::ReturnByValue).toImage();
    return picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
}
}

class TestVYExtentdWidget : public QObject
{
    Q_OBJECT

private slots:
    void sloganIsDecodedAtTheSizeShown_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QSize>("kept");

        QTest::newRow("the demo's slogan") << QSize(372, 120) << QSize(372, 120);
        QTest::newRow("4096 x 4096") << QSize(4096, 4096) << QSize(1280, VYExtentdWidget::kImageMaxHeight);
        QTest::newRow("wide and low") << QSize(3000, 90) << QSize(1280, 90);
        QTest::newRow("narrow and tall") << QSize(300, 2000) << QSize(300, VYExtentdWidget::kImageMaxHeight);
    }

    // The label stretches its picture to its own size, at most the window's width and
    // kImageMaxHeight: the picture is kept at that size, never at a larger one. It is
    // decoded off the GUI thread.
    void sloganIsDecodedAtTheSizeShown()
    {
        QFETCH(QSize, declared);
        QFETCH(QSize, kept);
        VYTestRoots roots;
        QVERIFY(roots.isValid());
        const QString slogan = roots.root() + QStringLiteral("/slogan.png");
        QVERIFY(vyWriteTestFile(slogan, vyPngBytes(declared, qRgb(0xf2, 0xb5, 0x52))));
        VYDecodeCount decodes;
        VYExtentdWidget column;
        column.setImage(slogan);
        QTRY_VERIFY(!column.imageLabelWidget()->pixmap(Qt::ReturnByValue).isNull());
        const QPixmap shown = column.imageLabelWidget()->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.size(), kept);
        QCOMPARE(shown.toImage().pixel(kept.width() / 2, kept.height() / 2), qRgb(0xf2, 0xb5, 0x52));
        QCOMPARE(decodes.decodes(), 1);
        QCOMPARE(decodes.onGuiThread(), 0);
    }

    // A slogan that is no PNG or JPEG (a GIF Qt would take half a minute over), a JPEG of
    // more scans or segments than a real picture has, or one larger than the limit, is
    // refused undecoded and reported: the column keeps the slogan it showed.
    void refusedSloganKeepsThePictureShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("report");
        QTest::newRow("GIF") << vyPictureBombGif(1024, 1024 * 1024) << "not a PNG or JPEG";
        QTest::newRow("JPEG of 2000 scans") << vyManyScanJpeg(4096, 2000) << "a JPEG of more than 32 scans";
        QTest::newRow("JPEG of a million segments")
            << vyJpegSegmentFlood(16 * 1024 * 1024, QByteArray("\xFE\xE1", 2)) << "a JPEG of more than 1024 marker segments";
        QTest::newRow("4097 wide") << vyPngBytes(QSize(4097, 8), qRgb(0, 0, 255)) << "4097x8 is more than 4096 pixels a side";
    }

    void refusedSloganKeepsThePictureShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, report);
        VYTestRoots roots;
        QVERIFY(roots.isValid());
        const QString red = roots.root() + QStringLiteral("/red.png");
        const QString slogan = roots.root() + QStringLiteral("/slogan.png");
        QVERIFY(vyWriteTestFile(red, vyPngBytes(QSize(40, 20), qRgb(255, 0, 0))));
        QVERIFY(vyWriteTestFile(slogan, bytes));
        VYTrackCapture tracks;
        VYExtentdWidget column;
        column.setImage(red);
        column.setImage(slogan);
        QTRY_VERIFY(!column.isImagePending());
        QCOMPARE(shownColour(column.imageLabelWidget()), qRgb(255, 0, 0));
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value("msg").toString(), QStringLiteral("picture refused, %1: slogan.png").arg(report));
    }
};

QTEST_MAIN(TestVYExtentdWidget)
#include "tst_vyextentdwidget.moc"
