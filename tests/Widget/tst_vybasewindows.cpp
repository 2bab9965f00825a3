/*
 * Checks window flags, background stretching, masks and dragging of VYBaseDialog and VYBaseWidget,
 * plus the mask of the strip pop-up. The pictures are written once to a temporary folder, and the
 * compositing answer comes from a global that the tests flip. Mask and geometry checks follow a
 * grab() or an exposed window, because a resize is pending until then. The drag test sends its
 * mouse events directly to the windows.
 */
#include "Model/VYIssueModel.h"
#include "Widget/IssueTracking/VYIssueCellWidget.h"
#include "Widget/IssueTracking/VYIssueImage.h"
#include "Widget/VYBaseDialog.h"
#include "Widget/VYBaseWidget.h"
#include "Widget/VYWidgetUtil.h"

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Sends the event straight to the window, with the local position worked out from where the window
// is now, which matters once a drag has moved it. A move sent with NoButton reports no held
// buttons, so the window has to remember the press itself.
void sendMouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, const QPoint &global)
{
    QMouseEvent event(type, window->mapFromGlobal(global), global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// The answer compositing() gives to the windows; a change shows in a mask once the window is next
// resized or shown.
bool g_compositing = true;
bool compositing()
{
    return g_compositing;
}

// Lists the points whose membership in the mask differs from inside, so an empty string means all
// are as expected. If only (0,30) is wrong the result is "0,30", and a failed comparison names the
// point.
QString pointList(const QRegion &mask, const QList<QPoint> &points, bool inside)
{
    QStringList wrong;
    for (const QPoint &point : points)
        if (mask.contains(point) != inside)
            wrong << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    return wrong.join(QLatin1Char(' '));
}
}

// The frameless base windows: flags, the stretched background and the left-button drag.
class TstVYBaseWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path inside m_dir, whose folder is removed together with the test object.
    QString m_redPicture;
    QString m_roundedPicture;   // 40x20, a white rounded rectangle of radius 8 on nothing

private slots:
    void initTestCase()
    {
        QImage red(2, 2, QImage::Format_ARGB32);
        red.fill(Qt::red);
        m_redPicture = m_dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(m_redPicture));

        QImage rounded(40, 20, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(0, 0, 40, 20), 8, 8);
        // Painting has to end before the image is saved.
        painter.end();
        m_roundedPicture = m_dir.filePath(QStringLiteral("rounded.png"));
        QVERIFY(rounded.save(m_roundedPicture));
        // Stays installed for the whole run; the tests change only the global behind it.
        setCompositingSource(&compositing);
    }

    // Runs before every test function and data row. A failed check returns early and the pop-up
    // test leaves the flag false, so the reset cannot be left to the tests.
    void init()
    {
        g_compositing = true;
    }

    // Without a compositing manager the transparent pixels of a translucent window
    // show black: a frame window is then cut to its stretched picture, at every size.
    // With one it keeps no mask (its edges stay smooth).
    void withoutCompositingTheWindowIsCutToItsPicture()
    {
        g_compositing = false;
        VYBaseDialog dialog(m_roundedPicture);
        dialog.setFixedSize(120, 60);
        dialog.grab();   // delivers the pending resize
        // The 40x20 picture is stretched three times, so its radius of 8 becomes 24. The point
        // (3,3) lies about 30 from the arc's centre at (24,24) and is therefore cut as well.
        const QList<QPoint> corners{{0, 0}, {119, 0}, {0, 59}, {119, 59}, {3, 3}};
        QCOMPARE(pointList(dialog.mask(), corners, false), QString());
        // Centre, edge middles and (24,1), where the top edge becomes straight, must be kept.
        QCOMPARE(pointList(dialog.mask(), {{60, 30}, {0, 30}, {60, 0}, {119, 30}, {24, 1}}, true), QString());

        // Doubling the size makes the radius 48. Points such as (239,60) lie outside the former
        // 120x60 mask, so the check fails unless the mask is rebuilt on resize.
        dialog.setFixedSize(240, 120);
        dialog.grab();
        QCOMPARE(pointList(dialog.mask(), {{239, 119}, {239, 0}, {4, 115}}, false), QString());
        QCOMPARE(pointList(dialog.mask(), {{120, 60}, {239, 60}, {120, 119}}, true), QString());

        // A window without a picture has no shape to keep.
        VYBaseWidget empty(QString(), nullptr);
        empty.setFixedSize(50, 50);
        empty.grab();
        // QWidget::mask() returns an empty region when no mask is set, here and in the last check
        // below.
        QVERIFY(empty.mask().isEmpty());

        // The same dialog still carries its mask from the previous size; the next resize must
        // remove it.
        g_compositing = true;
        dialog.setFixedSize(120, 60);
        dialog.grab();
        QVERIFY(dialog.mask().isEmpty());
    }

    // The strip pop-up: cut to its rounded body and the arrow above it.
    void withoutCompositingThePopupIsCutToItsBodyAndArrow()
    {
        g_compositing = false;
        QWidget strip;
        VYIssueModel model(QVariantMap{{QStringLiteral("tip"), QStringLiteral("Report a bug")}});
        VYIssueImage icon(&model, &strip);
        VYIssueCellWidget *bubble = icon.bubble();
        bubble->show();
        QVERIFY(QTest::qWaitForWindowExposed(bubble));
        const QRegion mask = bubble->mask();
        QCOMPARE(bubble->size(), QSize(152, 40));
        // The arrow's row is empty beside the arrow; the body's corners are cut.
        QCOMPARE(pointList(mask, {{0, 0}, {151, 0}, {0, 6}, {151, 6}, {0, 39}, {151, 39}, {60, 2}}, false), QString());
        // The body fills rows 6 to 39, so (76,23) is its middle and (0,23) the middle of its left
        // edge.
        QCOMPARE(pointList(mask, {{76, 23}, {0, 23}, {76, 6}, {76, 39}}, true), QString());
        // Only the arrow reaches into the top six rows, so the bounding box of the mask there
        // gives the arrow's width, at most 12 pixels.
        const QRect arrowRow = (mask & QRect(0, 0, 152, 6)).boundingRect();
        QVERIFY2(arrowRow.width() > 0 && arrowRow.width() <= 12, qPrintable(QString::number(arrowRow.width())));
    }

    void windowsAreFramelessTranslucentTopLevels()
    {
        // Braces are needed: with parentheses this line would declare a function instead of a
        // dialog.
        VYBaseDialog dialog{QString()};
        VYBaseWidget widget{QString(), nullptr};
        for (QWidget *window : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&widget)}) {
            QVERIFY(window->isWindow());
            QCOMPARE(window->windowFlags(), Qt::Window | Qt::FramelessWindowHint);
            QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
            QVERIFY(window->hasMouseTracking());
        }
        // An empty picture path creates no background label at all.
        QVERIFY(!dialog.backgroundLabel());
        QVERIFY(!widget.backgroundLabel());

        // With a parent the widget is an ordinary child, not a top-level window.
        QWidget parent;
        VYBaseWidget child(QString(), &parent);
        QVERIFY(!child.isWindow());
    }

    void backgroundIsStretchedOverTheWindowAndFollowsItsSize()
    {
        VYBaseDialog dialog(m_redPicture);
        dialog.setFixedSize(120, 60);
        const QImage shot = dialog.grab().toImage();   // delivers the pending resize
        QCOMPARE(dialog.backgroundLabel()->geometry(), QRect(0, 0, 120, 60));
        QCOMPARE(dialog.backgroundLabel()->styleSheet(), QStringLiteral("QLabel{background-color:rgba(0,0,0,2)}"));
        // Red in two opposite corners shows that the 2x2 picture covers the full 120x60.
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(119, 59), QColor(Qt::red));

        // Unlike an empty path, a path that fails to load still creates the label; its pixmap is
        // null, yet it follows the window's size.
        VYBaseWidget broken(QStringLiteral(":/no/such/picture.png"), nullptr);
        QVERIFY(broken.backgroundLabel());
        QVERIFY(broken.backgroundLabel()->pixmap(Qt::ReturnByValue).isNull());
        broken.setFixedSize(80, 30);
        broken.grab();
        QCOMPARE(broken.backgroundLabel()->geometry(), QRect(0, 0, 80, 30));

        // A picture that does not load leaves the old one.
        dialog.setBackground(QStringLiteral(":/no/such/picture.png"));
        QCOMPARE(dialog.grab().toImage().pixelColor(5, 5), QColor(Qt::red));
    }

    void dragFollowsTheLeftButtonOnly_data()
    {
        QTest::addColumn<int>("pressButton");
        // NoButton means that no release is sent before the moves.
        QTest::addColumn<int>("releaseButtonBeforeMove");
        QTest::addColumn<QPoint>("expectedShift");

        QTest::newRow("left press drags") << int(Qt::LeftButton) << int(Qt::NoButton) << QPoint(30, 15);
        QTest::newRow("no press, no drag") << int(Qt::NoButton) << int(Qt::NoButton) << QPoint(0, 0);
        QTest::newRow("right press, no drag") << int(Qt::RightButton) << int(Qt::NoButton) << QPoint(0, 0);
        QTest::newRow("middle press, no drag") << int(Qt::MiddleButton) << int(Qt::NoButton) << QPoint(0, 0);
        QTest::newRow("right release keeps the drag") << int(Qt::LeftButton) << int(Qt::RightButton) << QPoint(30, 15);
        QTest::newRow("left release ends the drag") << int(Qt::LeftButton) << int(Qt::LeftButton) << QPoint(0, 0);
    }

    void dragFollowsTheLeftButtonOnly()
    {
        QFETCH(int, pressButton);
        QFETCH(int, releaseButtonBeforeMove);
        QFETCH(QPoint, expectedShift);

        VYBaseDialog dialog{QString()};
        VYBaseWidget widget{QString(), nullptr};
        for (QWidget *window : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&widget)}) {
            window->setFixedSize(200, 100);
            window->move(100, 100);
            // Read back after the move instead of assuming (100,100), so the shift is measured
            // from where the window really is.
            const QPoint start = window->frameGeometry().topLeft();
            const QPoint press = start + QPoint(20, 20);
            if (pressButton != Qt::NoButton)
                sendMouse(window, QEvent::MouseButtonPress, Qt::MouseButton(pressButton), press);
            if (releaseButtonBeforeMove != Qt::NoButton)
                sendMouse(window, QEvent::MouseButtonRelease, Qt::MouseButton(releaseButtonBeforeMove), press);
            // The mouse may leave the window: the offset to the corner stays.
            sendMouse(window, QEvent::MouseMove, Qt::NoButton, press + QPoint(300, 200));
            // The shift counts from the press point: the first move takes the corner to start +
            // (300,200), this one back to start + (30,15).
            sendMouse(window, QEvent::MouseMove, Qt::NoButton, press + QPoint(30, 15));
            QCOMPARE(window->frameGeometry().topLeft() - start, expectedShift);
        }
    }
};

QTEST_MAIN(TstVYBaseWindows)
#include "tst_vybasewindows.moc"
