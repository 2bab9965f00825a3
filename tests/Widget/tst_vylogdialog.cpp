/*
 * Checks the install log in two parts: the shared dialog as a store of lines, and the delegate
 * that draws a row. The first test adds lines, runs the dialog modally twice and compares what it
 * holds while open with what its view's model holds. Because the dialog is one shared instance,
 * lines from an earlier step are still there in the next, so the steps depend on their order. The
 * second test needs no dialog: it paints a row into an image and counts dark pixels.
 */
#include "Widget/Home/Log/VYLogDialog.h"
#include "Widget/Home/Log/VYLogListViewDelegate.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestRoots.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

// The install log: rows in order across closing and reopening, and how a row is drawn.
class TstVYLogDialog : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

private slots:
    void rowsKeepTheirOrderAcrossCloseAndReopen()
    {
        VYLogDialog *dialog = VYLogDialog::instance();
        QCOMPARE(dialog->size(), QSize(648, 464));
        m_capture.clear();
        // A null and an empty string are both dropped: neither becomes a line or a log message.
        dialog->addLog(QString());
        dialog->addLog(QStringLiteral(""));
        QCOMPARE(dialog->lines(), QStringList());
        QCOMPARE(m_capture.lines().size(), 0);

        dialog->addLog(QStringLiteral("a/one.pak download finished"));
        VYModalAnswerer answerer;
        QStringList seen;
        // Has to be set before exec(), which blocks: the lambda runs inside it, while the dialog
        // is open.
        answerer.answerWith([&](QWidget *modal) {
            QCOMPARE(modal, static_cast<QWidget *>(dialog));
            seen = dialog->lines();
            VYModalAnswerer::actionFor(VYModalAnswerer::CloseButton)(modal);
        });
        QCOMPARE(dialog->exec(), 1);   // the close button accepts
        QCOMPARE(seen, QStringList{QStringLiteral("a/one.pak download finished")});

        dialog->addLog(QStringLiteral("b/two.pak download finished"));
        dialog->addLog(QStringLiteral("c/three.pak download finished"));
        QTRY_COMPARE(dialog->listView()->model()->rowCount(), 3);   // the view gets them by itself
        answerer.answerWith([&](QWidget *modal) {
            seen = dialog->lines();
            VYModalAnswerer::actionFor(VYModalAnswerer::Escape)(modal);
        });
        QCOMPARE(dialog->exec(), 0);
        QCOMPARE(seen, (QStringList{QStringLiteral("a/one.pak download finished"),
                                    QStringLiteral("b/two.pak download finished"),
                                    QStringLiteral("c/three.pak download finished")}));
        // Still one message after reopening: showing the old lines again does not log them again.
        QCOMPARE(m_capture.count(QStringLiteral("b/two.pak download finished"), 2), 1);
        QCOMPARE(dialog->listView()->model()->rowCount(), 3);
    }

    void rowIsWhiteWrappedTextInA44PixelRow()
    {
        VYLogListViewDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 160, 100);
        QStandardItemModel model;
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("a long line of words that must wrap inside the row"), Qt::UserRole + 1);
        model.appendRow(item);
        // The width comes from the option, the height does not: 100 px offered, 44 returned.
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(160, 44));

        QImage canvas(160, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        option.rect = QRect(0, 0, 160, 44);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&canvas);
            delegate.paint(&painter, option, model.index(0, 0));
            // An invalid index has to leave the row as it is.
            delegate.paint(&painter, option, QModelIndex());
        }
        auto inkIn = [&](const QRect &area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qGray(canvas.pixel(x, y)) < 128;
            return count;
        };
        QCOMPARE(inkIn(QRect(0, 0, 12, 44)), 0);      // 12 px margin on the left
        QVERIFY(inkIn(QRect(12, 0, 148, 22)) > 0);    // wrapped: two lines
        QVERIFY(inkIn(QRect(12, 22, 148, 22)) > 0);
        QCOMPARE(inkIn(QRect(0, 44, 160, 56)), 0);    // nothing below the row
    }
};

QTEST_MAIN(TstVYLogDialog)
#include "tst_vylogdialog.moc"
