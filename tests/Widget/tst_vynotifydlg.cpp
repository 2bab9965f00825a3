/*
 * Drives the toast with real timers and mouse events, and checks where it appears, how it fades
 * and what a click does to the main window. A toast comes either from the alert manager, and is
 * then looked up among the top-level windows, or straight from new. The tests hold it in a
 * QPointer, which turns null once the toast has been deleted, and that is how its end is seen.
 * Display time and fade step are static, so init() sets them back before each test.
 */
#include "Common/VYCommonUtil.h"
#include "Widget/AlertDlg/VYCommonAlertManager.h"
#include "Widget/AlertDlg/VYNotifyDlg.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
// Stands in for the desktop check, so that the toast meets a busy user whatever is on the screen.
bool userBusy()
{
    return true;
}

// The manager does not hand out the toast it makes, so it is searched for. The first match is
// returned, or null; a toast left from an earlier test would be found just as well.
VYNotifyDlg *findToast()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *toast = qobject_cast<VYNotifyDlg *>(widget))
            return toast;
    return nullptr;
}

// Sends a release without a press before it. sendEvent() delivers at once, so the effects can be
// checked as soon as this returns, and the event may live on the stack.
void releaseOn(QWidget *widget, Qt::MouseButton button)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 40), widget->mapToGlobal(QPoint(40, 40)), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
}

// The toast: placement, lifetime, fading and the click that brings the main window back.
class TstVYNotifyDlg : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    // The main window asks for its documents at once: only a closed local port answers.
    const bool m_hostsAreLocal = vyPointLauncherHostsAt(m_roots, QStringLiteral("http://127.0.0.1:1"));
    VYLogCapture m_capture;

private slots:
    void initTestCase()
    {
        // The launcher's own font files, as the toast is shown to users.
        QVERIFY(QFile::link(QStringLiteral(VY_BIN_DIR "/font"), m_roots.applicationDir() + QStringLiteral("/font")));
    }

    void init()
    {
        VYNotifyDlg::showDurationMs = 5000;
        VYNotifyDlg::fadeStepMs = 100;
        m_capture.clear();
    }

    void busyDesktopDeletesTheToastUnshown()
    {
        VYCommonUtil::setUserBusySource(&userBusy);
        VYCommonAlertManager::instance()->showNotify(QStringLiteral("Done"), QStringLiteral("Game"));
        QPointer<VYNotifyDlg> toast = findToast();
        QVERIFY(toast);
        QVERIFY(!toast->isVisible());
        // The toast still exists when showNotify() returns and goes in a later turn of the event
        // loop, so its end is waited for.
        QTRY_VERIFY(!toast);
        QVERIFY(m_capture.contains(QStringLiteral("full screen window exists, can not show VYNotifyDlg"), 1));
        // The source outlives this test; left in place, it would keep the next toasts from
        // showing.
        VYCommonUtil::setUserBusySource(nullptr);
    }

    void toastSitsBottomRightThenFadesAndGoes()
    {
        VYNotifyDlg::showDurationMs = 500;
        VYNotifyDlg::fadeStepMs = 50;
        QElapsedTimer clock;
        // Started before the toast is made, so the measured times can't come out shorter than the
        // toast's own.
        clock.start();
        VYCommonAlertManager::instance()->showNotify(QStringLiteral("Installed"), QStringLiteral("Trevanis"));
        QPointer<VYNotifyDlg> toast = findToast();
        QVERIFY(toast && toast->isVisible());
        QCOMPARE(toast->size(), QSize(456, 120));
        QVERIFY(toast->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(toast->windowFlags().testFlag(Qt::Tool));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is the last column inside the area. With an area 1920 px wide starting at
        // 0 it is 1919, so x is 1919 - 24 - 456 = 1439.
        QCOMPARE(toast->pos(), QPoint(area.right() - 24 - 456, area.bottom() - 24 - 120));
        QCOMPARE(toast->opacity(), 1.0);

        // A slow machine may miss the whole fade between two polls, so the pointer is tested
        // before the opacity.
        QTRY_VERIFY_WITH_TIMEOUT(!toast || toast->opacity() < 1.0, 5000);
        const qint64 fadeStarted = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!toast, 5000);
        const qint64 gone = clock.elapsed();
        // Timers fire late, never early: full opacity for the whole display time,
        // then ten steps that leave something visible before the eleventh closes.
        QVERIFY2(fadeStarted >= 500, qPrintable(QString::number(fadeStarted)));
        // 500 + 10 * 50 = 1000 ms at the least.
        QVERIFY2(gone >= 500 + 10 * 50, qPrintable(QString::number(gone)));
        QVERIFY(m_capture.contains(QStringLiteral("fade out and close"), 1));
    }

    // The English titles of the finished installation, repair and update show whole
    // in the 456 px toast: a title too wide at 22 px takes a smaller size.
    void englishTitlesShowWhole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("fullSize");
        QTest::newRow("installed") << QStringLiteral("Game Installed") << true;
        QTest::newRow("repaired") << QStringLiteral("Game Repair completed") << false;
        QTest::newRow("updated") << QStringLiteral("Game update completed") << false;
    }

    void englishTitlesShowWhole()
    {
        QFETCH(QString, title);
        QFETCH(bool, fullSize);
        auto *created = new VYNotifyDlg(title, QStringLiteral("Trevanis Ashmoor"));
        QPointer<VYNotifyDlg> toast = created;
        toast->show();
        // The label's width and position are final only once the window has been laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(toast));
        QLabel *label = nullptr;
        for (QLabel *candidate : toast->findChildren<QLabel *>())
            if (candidate->text() == title)
                label = candidate;
        QVERIFY(label);
        // Measured in the label's own font, after any reduction, so the check holds for whichever
        // size was chosen.
        const int needed = QFontMetrics(label->font()).boundingRect(title).width();
        QVERIFY2(label->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(needed)));
        QVERIFY(label->geometry().right() < toast->findChild<QPushButton *>(QStringLiteral("closeButton"))->x());
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize() == 22, fullSize);
        // The lower limit for a reduced title.
        QVERIFY(label->font().pixelSize() >= 18);
        toast->close();
        QTRY_VERIFY(!toast);
    }

    void closeButtonDuringTheFadeClosesAtOnce()
    {
        VYNotifyDlg::showDurationMs = 10;
        // With a step of 1000 ms the fade itself can't end the toast within the 500 ms allowed
        // below, so the click must have done it.
        VYNotifyDlg::fadeStepMs = 1000;
        auto *created = new VYNotifyDlg(QStringLiteral("T"), QStringLiteral("M"));
        QPointer<VYNotifyDlg> toast = created;
        toast->show();
        QTRY_VERIFY(toast->opacity() < 1.0);
        QTest::mouseClick(toast->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!toast, 500);
    }

    void clickWithoutMainWindowLeavesTheToast()
    {
        QVERIFY(!VYUIManager::instance()->homeWidget());
        auto *created = new VYNotifyDlg(QStringLiteral("T"), QStringLiteral("M"));
        QPointer<VYNotifyDlg> toast = created;
        toast->show();
        releaseOn(toast, Qt::LeftButton);
        // Runs deletions already asked for; a toast that had called deleteLater() on the click
        // would be gone before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toast && toast->isVisible());
        QVERIFY(m_capture.contains(QStringLiteral("clicked VYNotifyDlg"), 1));
        toast->close();
    }

    void clickBringsTheMainWindowBack_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<int>("button");
        QTest::newRow("minimised, left button") << true << int(Qt::LeftButton);
        QTest::newRow("hidden in the tray, right button") << false << int(Qt::RightButton);
    }

    void clickBringsTheMainWindowBack()
    {
        QFETCH(bool, minimised);
        QFETCH(int, button);

        VYHomeWidget home;
        if (minimised) {
            home.showMinimized();
        } else {
            // The tray case: hidden and turned into a tool window. The click has to undo both, as
            // the flag check below shows.
            home.setWindowFlags(home.windowFlags() | Qt::Tool);
            home.hide();
        }
        auto *created = new VYNotifyDlg(QStringLiteral("T"), QStringLiteral("M"));
        QPointer<VYNotifyDlg> toast = created;
        toast->show();
        releaseOn(toast, Qt::MouseButton(button));

        QVERIFY(home.isVisible());
        QVERIFY(!home.isMinimized());
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));
        QVERIFY(m_capture.contains(minimised ? QStringLiteral("showNormal") : QStringLiteral("show"), 1));
        QTRY_VERIFY(!toast);
        // The window ends with this function, so the manager must not keep a pointer to it for the
        // next row or test.
        VYUIManager::instance()->setHomeWidget(nullptr);
    }
};

QTEST_MAIN(TstVYNotifyDlg)
#include "tst_vynotifydlg.moc"
