#include "Widget/Home/VYExtentdWidget.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"

#include <QLabel>
#include <QtTest>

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
    // kImageMaxHeight: the picture is kept at that size, never at a larger one.
    void sloganIsDecodedAtTheSizeShown()
    {
        QFETCH(QSize, declared);
        QFETCH(QSize, kept);
        VYTestRoots roots;
        QVERIFY(roots.isValid());
        const QString slogan = roots.root() + QStringLiteral("/slogan.png");
        QVERIFY(vyWriteTestFile(slogan, vyPngBytes(declared, qRgb(0xf2, 0xb5, 0x52))));
        VYExtentdWidget column;
        column.setImage(slogan);
        const QPixmap shown = column.imageLabelWidget()->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.size(), kept);
        QCOMPARE(shown.toImage().pixel(kept.width() / 2, kept.height() / 2), qRgb(0xf2, 0xb5, 0x52));
    }
};

QTEST_MAIN(TestVYExtentdWidget)
#include "tst_vyextentdwidget.moc"
