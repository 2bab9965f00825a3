/*
 * Checks that the UI manager, a single shared instance, forwards page changes to the home panel
 * only while a home window is registered, and that it keeps and logs the values set on it. Both
 * tests use that instance, so the first one can check its starting values only because it runs
 * first.
 */
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"

#include <QtTest>

class TstVYUIManager : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

private slots:
    void pagesAreSwitchedOnlyOnceTheWindowIsRegistered()
    {
        // The panel's configuration request is refused at once on this machine.
        QVERIFY(vyPointLauncherHostsAt(m_roots, QStringLiteral("http://127.0.0.1:1")));
        VYUIManager *manager = VYUIManager::instance();
        QCOMPARE(manager->currentPage(), 0);
        QCOMPARE(manager->gameStatus(), 0);
        QCOMPARE(manager->gameCheckStatusFrom(), 0);
        QVERIFY(!manager->homeWidget());

        // With no window registered the call is dropped: the page stays 0 instead of being kept
        // for later.
        manager->showPage(3);
        QCOMPARE(manager->currentPage(), 0);

        // Registers itself with the manager while it is constructed.
        VYHomeWidget home;
        QCOMPARE(home.windowTitle(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(manager->homeWidget(), &home);
        VYDownHomeWidget *panel = home.getHomeMainWidget()->getDownHomeWidget();

        // A code outside the table reaches the panel (which then shows no page) and is
        // recorded as given.
        manager->showPage(VYPageStartGame);
        QCOMPARE(panel->shownPage(), int(VYPageStartGame));
        manager->showPage(7);
        QCOMPARE(panel->shownPage(), -1);
        QCOMPARE(manager->currentPage(), 7);
        // Only records the number; the panel keeps showing no page, unlike after showPage().
        manager->setCurrentPage(3);
        QCOMPARE(manager->currentPage(), 3);
        QCOMPARE(panel->shownPage(), -1);

        // Unregistered while the window still exists, so the manager is not left with a pointer to
        // a destroyed widget. The status line comes later, from the event loop, hence the wait.
        manager->setHomeWidget(nullptr);
        QTRY_VERIFY(m_capture.contains(QStringLiteral("GameDownload status: 6")));
    }

    void checkOriginIsLogged()
    {
        m_capture.clear();
        VYUIManager::instance()->setGameCheckStatusFrom(2);
        QCOMPARE(VYUIManager::instance()->gameCheckStatusFrom(), 2);
        QVERIFY(m_capture.contains(QStringLiteral("eCheckFrom:2"), 1));
    }
};

QTEST_MAIN(TstVYUIManager)
#include "tst_vyuimanager.moc"
