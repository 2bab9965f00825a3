/*
 * Runs the launcher's home widget against a local HTTP server and checks that an update is held
 * back until the new version's file list has been read. The setup puts version 1.0.0 on disk and
 * in the preferences, publishes it and builds the widgets on top. The test then publishes 1.1.0 at
 * the same config path, starts a version check, and compares button, page, preference and files
 * before and after the list arrives. Both work on the same server, panel and install folder, so
 * the test depends on a completed setup.
 */
#include "File/VYFilePreference.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameRequestManager.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYTrackEventId.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// An installed game, and a new version whose file list answers late: Update waits
// for that list. Scanning the installed files against the old list would find them
// complete and record the new version over the old files.
namespace {
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
const QString kCdnPath = QStringLiteral("/cdn/");
const QString kChanged = QStringLiteral("Data/b.pak");
// The checks on the held button must all run inside this window; the later wait for the list
// allows 10 s on top, 13 s in all.
constexpr int kListDelayMs = 3000;

// Versions differ in one file: Data/b.pak is built from 7000 and 10 for minor 0, from 7001 and 11
// for minor 1. That file alone lets installedIs() tell them apart.
VYGameTreeBuilder gameOf(int minor, const QString &cdn)
{
    VYGameTreeBuilder game;
    game.addGeneratedFile(QStringLiteral("HLX.exe"), 3000, 1)
        .addGeneratedFile(QStringLiteral("Data/a.pak"), 5000, 2)
        .addGeneratedFile(kChanged, 7000 + minor, 10 + minor);
    game.setVersion(QStringLiteral("1.%1.0").arg(minor)).addCdn(cdn);
    return game;
}
}

class TstVYUpdateBeforeFileList : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the widgets go before the server, and the server
    // before the roots.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    std::unique_ptr<VYHomeWidget> m_home;
    // Borrowed through m_home, so it must not be used once m_home is reset.
    VYDownHomeWidget *m_panel = nullptr;
    QString m_installDir;

    QPushButton *gameButton() const { return m_panel->startupWidget()->gameButton(); }

    // Compares contents byte by byte, but only for files the game lists: extra files in the folder
    // go unnoticed.
    bool installedIs(const VYGameTreeBuilder &game) const
    {
        for (const VYGameTreeBuilder::File &file : game.files()) {
            if (vyReadFile(m_installDir + '/' + file.dest) != file.content)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());
        QVERIFY(vyPointLauncherHostsAt(*m_roots, m_server->url(QString())));
        VYPlatformFile::setFreeSpaceSource(&vyPlentyOfSpace);
        VYGameFileDataManager::setSystemLanguageSource(&vyEnglishOnly);
        VYCDNHelperTHread::s_trialMs = 300;
        VYGameDownManager::s_infoTimerIntervalMs = 200;
        VYGameFileDownloadThread::s_queueBusyWaitMs = 50;

        // Version 1.0.0 is installed.
        const VYGameTreeBuilder installed = gameOf(0, m_server->url(kCdnPath));
        m_installDir = m_roots->root() + QStringLiteral("/games/Trevanis");
        QVERIFY(installed.writeFiles(m_installDir));
        // Both preferences are written before the home widget is built, so it starts up with 1.0.0
        // already installed.
        QCOMPARE(VYFilePreference::instance()->update(QStringLiteral("installDirPath"), m_installDir), 0);
        QCOMPARE(VYFilePreference::instance()->update(QStringLiteral("currentVersion"), QStringLiteral("1.0.0")), 0);
        installed.publish(*m_server, kConfigPath);

        m_home.reset(new VYHomeWidget);
        m_panel = m_home->getHomeMainWidget()->getDownHomeWidget();
        QVERIFY(m_panel);
        // The old list must be loaded before the test begins, otherwise there would be nothing
        // stale to scan against.
        QTRY_VERIFY_WITH_TIMEOUT(VYGameFileDataManager::instance()->isFileListReady() && gameButton()->isEnabled(),
                                 10000);
        QCOMPARE(m_panel->shownPage(), int(VYPageStartGame));
    }

    // Update is held while the new list is on its way, a click that slips through
    // starts nothing, and once the list is in the update installs the new files.
    void updateWaitsForTheFileList()
    {
        const VYGameTreeBuilder next = gameOf(1, m_server->url(kCdnPath));
        next.publish(*m_server, kConfigPath);
        VYTestHttpServer::Behaviour late;
        late.headerDelayMs = kListDelayMs;
        // Only the list is delayed. The config still answers at once, so the page learns of 1.1.0
        // while its list is missing.
        m_server->setBehaviour(kCdnPath + next.resources(), late);
        QSignalSpy listRead(VYGameRequestManager::instance(), &VYGameRequestManager::gamePalcardAndShowRepairBtn);
        VYTrackCapture track;

        m_panel->checkGameVersion();
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->startupWidget()->isUpdateMode(), 5000);
        // Proves the list is still outstanding, so the checks below really see the hold.
        QCOMPARE(listRead.count(), 0);
        QVERIFY(!gameButton()->isEnabled());
        QCOMPARE(gameButton()->text(), QStringLiteral("正在检查更新"));
        QTest::mouseClick(gameButton(), Qt::LeftButton);
        // A click that reached the panel all the same (queued before the hold).
        emit m_panel->startupWidget()->onClickOpenGame(true);
        QCOMPARE(m_panel->shownPage(), int(VYPageStartUpdate));
        QCOMPARE(track.events(VYTrackEventId::StarterGameUpdateBegin).size(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(listRead.count(), 1, kListDelayMs + 10000);
        QVERIFY(gameButton()->isEnabled());
        QCOMPARE(gameButton()->text(), QStringLiteral("更新"));
        // Still the old version and files: the early click was dropped, not kept until the list
        // came.
        QCOMPARE(vyPreference("currentVersion"), QStringLiteral("1.0.0"));
        QVERIFY(installedIs(gameOf(0, m_server->url(kCdnPath))));

        QTest::mouseClick(gameButton(), Qt::LeftButton);
        // Waits for the recorded version, the page and the idle state together, so the files are
        // compared only after the update has settled.
        QTRY_VERIFY_WITH_TIMEOUT(vyPreference("currentVersion") == QStringLiteral("1.1.0")
                                     && m_panel->shownPage() == VYPageStartGame
                                     && VYUIManager::instance()->gameStatus() == VYGameIdle,
                                 30000);
        QVERIFY(installedIs(next));
    }

    void cleanupTestCase()
    {
        // Null when the setup failed before building the widgets; otherwise the download is
        // stopped while they still exist.
        if (m_home) {
            VYGameDownManager::instance()->stopDownload();
            m_home.reset();
        }
    }
};

QTEST_MAIN(TstVYUpdateBeforeFileList)
#include "tst_vyupdatebeforefilelist.moc"
