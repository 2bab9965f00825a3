#include "Platform/VYPlatformFile.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Log/VYLogDialog.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QtTest>

namespace {
qint64 g_freeBytes = -1;
qint64 fakeFreeSpace(const QString &)
{
    return g_freeBytes;
}
}

class TstVYUIManager : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

private slots:
    void pagesAreSwitchedOnlyOnceTheWindowIsRegistered()
    {
        VYUIManager *manager = VYUIManager::instance();
        QCOMPARE(manager->currentPage(), 0);
        QCOMPARE(manager->gameStatus(), 0);
        QCOMPARE(manager->gameCheckStatusFrom(), 0);
        QVERIFY(!manager->homeWidget());

        manager->showPage(3);
        QCOMPARE(manager->currentPage(), 0);

        VYHomeWidget home;
        QCOMPARE(home.windowTitle(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(manager->homeWidget(), &home);
        VYDownHomeWidget *panel = home.getHomeMainWidget()->getDownHomeWidget();

        manager->showPage(7);
        QCOMPARE(panel->shownPage(), 7);
        QCOMPARE(manager->currentPage(), 7);
        manager->setCurrentPage(3);
        QCOMPARE(manager->currentPage(), 3);
        QCOMPARE(panel->shownPage(), 7);

        home.releaseUI();
        QVERIFY(!home.getHomeMainWidget());
        manager->showPage(1);
        QCOMPARE(manager->currentPage(), 3);
        manager->setHomeWidget(nullptr);
    }

    void checkOriginIsLogged()
    {
        m_capture.clear();
        VYUIManager::instance()->setGameCheckStatusFrom(2);
        QCOMPARE(VYUIManager::instance()->gameCheckStatusFrom(), 2);
        QVERIFY(m_capture.contains(QStringLiteral("eCheckFrom:2"), 1));
    }

    void diskAlertShowsWhenSpaceRunsOutAtMostEveryTenSeconds()
    {
        VYTestClock clock(100000);
        VYPlatformFile::setFreeSpaceSource(&fakeFreeSpace);
        VYDiskAlert *alert = VYDiskAlert::instance();

        g_freeBytes = -1;                                   // unknown: nothing shown
        alert->checkShowWindow();
        QVERIFY(alert->isHidden());

        g_freeBytes = VYDiskAlert::kReserveBytes - 1;       // less than the reserve left
        clock.advance(5000);
        alert->checkShowWindow();                            // within 10001 ms of the last check
        QVERIFY(alert->isHidden());
        clock.advance(VYDiskAlert::kCheckIntervalMs);
        alert->checkShowWindow();
        QVERIFY(alert->isVisible());
        alert->hide();

        g_freeBytes = VYDiskAlert::kReserveBytes + 1;       // enough for nothing to download
        clock.advance(VYDiskAlert::kCheckIntervalMs);
        alert->checkShowWindow();
        QVERIFY(alert->isHidden());
        VYPlatformFile::setFreeSpaceSource(nullptr);
    }

    void installLogAddsLines()
    {
        m_capture.clear();
        VYLogDialog *dialog = VYLogDialog::instance();
        dialog->addLog(QString());
        dialog->addLog(QStringLiteral("file a done"));
        QCOMPARE(dialog->lines(), QStringList{QStringLiteral("file a done")});
        QCOMPARE(m_capture.count(QStringLiteral("file a done"), 2), 1);
    }
};

QTEST_MAIN(TstVYUIManager)
#include "tst_vyuimanager.moc"
