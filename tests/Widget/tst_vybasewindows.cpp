#include "Widget/VYBaseDialog.h"
#include "Widget/VYBaseWidget.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void sendMouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, const QPoint &global)
{
    QMouseEvent event(type, window->mapFromGlobal(global), global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}
}

// The frameless base windows: flags, the stretched background and the left-button drag.
class TstVYBaseWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_redPicture;

private slots:
    void initTestCase()
    {
        QImage red(2, 2, QImage::Format_ARGB32);
        red.fill(Qt::red);
        m_redPicture = m_dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(m_redPicture));
    }

    void windowsAreFramelessTranslucentTopLevels()
    {
        VYBaseDialog dialog{QString()};
        VYBaseWidget widget{QString(), nullptr};
        for (QWidget *window : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&widget)}) {
            QVERIFY(window->isWindow());
            QCOMPARE(window->windowFlags(), Qt::Window | Qt::FramelessWindowHint);
            QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
            QVERIFY(window->hasMouseTracking());
        }
        QVERIFY(!dialog.backgroundLabel());
        QVERIFY(!widget.backgroundLabel());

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
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(119, 59), QColor(Qt::red));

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
            const QPoint start = window->frameGeometry().topLeft();
            const QPoint press = start + QPoint(20, 20);
            if (pressButton != Qt::NoButton)
                sendMouse(window, QEvent::MouseButtonPress, Qt::MouseButton(pressButton), press);
            if (releaseButtonBeforeMove != Qt::NoButton)
                sendMouse(window, QEvent::MouseButtonRelease, Qt::MouseButton(releaseButtonBeforeMove), press);
            // The mouse may leave the window: the offset to the corner stays.
            sendMouse(window, QEvent::MouseMove, Qt::NoButton, press + QPoint(300, 200));
            sendMouse(window, QEvent::MouseMove, Qt::NoButton, press + QPoint(30, 15));
            QCOMPARE(window->frameGeometry().topLeft() - start, expectedShift);
        }
    }
};

QTEST_MAIN(TstVYBaseWindows)
#include "tst_vybasewindows.moc"
