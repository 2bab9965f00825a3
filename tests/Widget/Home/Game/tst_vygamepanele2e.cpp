#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Network/VYClientDownload.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYTrackEventId.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYClickThrottle.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYUIManager.h"
#include "support/VYGamePanelE2E.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The game panel end to end, as a user drives the real main window on the real
// window system: choose a folder, install with a pause, start the demo game and see
// the window go to the tray and come back, update, repair, and a move that fails.
namespace {
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
const QString kCdnPath = QStringLiteral("/cdn/");
const QString kChanged = QStringLiteral("Data/Maps/level1.pak");
const QString kFlipped = QStringLiteral("Data/Sounds/music.bank");
const QString kLocked = QStringLiteral("Locked/pack.pak");

// The game of a version: the demo game as "HLX.exe" and a few data files; each
// version changes kChanged, the third one kLocked too.
VYGameTreeBuilder gameOf(int minor, const QString &cdn)
{
    VYGameTreeBuilder game;
    game.addFile(QStringLiteral("HLX.exe"), vyReadFile(QStringLiteral(VY_BIN_DIR "/democdn/HLX.exe")))
        .addGeneratedFile(kChanged, 300000 + minor, 10 + minor)
        .addGeneratedFile(QStringLiteral("Data/Maps/level2.pak"), 400000, 2)
        .addGeneratedFile(kFlipped, 350000, 3)
        .addGeneratedFile(QStringLiteral("Data/Textures/ui.tex"), 250000, 4)
        .addGeneratedFile(kLocked, 120000 + (minor >= 2 ? 7 : 0), minor >= 2 ? 50 : 5);
    game.setVersion(QStringLiteral("1.%1.0").arg(minor)).addCdn(cdn);
    return game;
}
}

class TstVYGamePanelE2E : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    std::unique_ptr<VYHomeWidget> m_home;
    VYDownHomeWidget *m_panel = nullptr;
    QString m_installDir;

    QString installed(const QString &dest) const { return m_installDir + '/' + dest; }

    void publish(const VYGameTreeBuilder &game, bool trickle)
    {
        game.publish(*m_server, kConfigPath);
        VYTestHttpServer::Behaviour slow;
        slow.chunkBytes = 8192;
        slow.chunkIntervalMs = 50;
        for (const VYGameTreeBuilder::File &file : game.files()) {
            const QString path = kCdnPath + game.resourcesBasePath() + file.dest;
            if (trickle)
                m_server->setBehaviour(path, slow);
            else
                m_server->clearBehaviour(path);
        }
    }

    QStringList fetchedFiles(const VYGameTreeBuilder &game) const
    {
        QStringList dests;
        const QByteArray prefix = (kCdnPath + game.resourcesBasePath()).toUtf8();
        for (const VYTestHttpServer::Request &request : m_server->requests()) {
            if (request.path.startsWith(prefix))
                dests << QString::fromUtf8(request.path.mid(prefix.size()));
        }
        dests.removeDuplicates();
        dests.sort();
        return dests;
    }

    void verifyInstalled(const VYGameTreeBuilder &game)
    {
        for (const VYGameTreeBuilder::File &file : game.files())
            QVERIFY2(vyReadFile(installed(file.dest)) == file.content, qPrintable(file.dest));
    }

    bool startPageReady() const { return vyStartPageReady(m_panel); }

    // The panel's configuration check again (as its retry runs it), until the update
    // page shows and the new file list is in.
    void checkForNewVersion()
    {
        QSignalSpy listRead(VYGameRequestManager::instance(), &VYGameRequestManager::gamePalcardAndShowRepairBtn);
        m_panel->checkGameVersion();
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->startupWidget()->isUpdateMode() && listRead.count() == 1, 10000);
    }

    // Clicks button once the panel's click rule has passed on the frozen tick.
    static void clickLater(VYTestClock &clock, QAbstractButton *button)
    {
        clock.advance(VYClickThrottle::kIntervalMs + 1);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs the real window system: ctest runs it as the _xcb test");
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(vyPointLauncherHostsAt(*m_roots, m_server->url(QString())));
        vyShortenGamePanelWaits();
        m_installDir = m_roots->root() + QStringLiteral("/games/Trevanis Ashmoor");
        QVERIFY(QDir().mkpath(m_installDir));

        publish(gameOf(0, m_server->url(kCdnPath)), true);
        m_home.reset(new VYHomeWidget);
        m_home->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_home.get()));
        m_panel = m_home->getHomeMainWidget()->getDownHomeWidget();
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->startDownloadWidget()->latestVersionText(),
                                  QStringLiteral("最新版本：1.0.0"), 10000);
        QVERIFY(m_panel->startDownloadWidget()->isVisible());
    }

    // Choose a folder with the picker, install with a pause and a resume, reach the
    // start page; start the demo game: the window hides while it runs and comes
    // back, enabled, when it has exited.
    void installAndStart()
    {
        VYTrackCapture track;
        // The click rule reads the tick; it stands still from before the install to
        // after the game has ended, when no transfer runs.
        VYTestClock clock(VYTestClock::TickOnly(), VYPlatformClock::tickCount());
        const VYGameTreeBuilder game = gameOf(0, m_server->url(kCdnPath));
        VYStartDownloadGame *page = m_panel->startDownloadWidget();
        VYModalAnswerer answerer;
        vyAnswerFolderPicker(answerer, m_installDir);
        QTest::mouseClick(page->openFolderButton(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(page->folderText(), m_installDir);

        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->downloadWidget()->isVisible(), 15000);
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageDownload));
        QTRY_VERIFY_WITH_TIMEOUT(VYUIManager::instance()->gameStatus() == VYGameDownloading
                                     && m_panel->downloadWidget()->pauseButton()->isVisible(),
                                 10000);
        clickLater(clock, m_panel->downloadWidget()->pauseButton());
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
        QVERIFY(m_panel->downloadWidget()->resumeButton()->isVisible());
        clickLater(clock, m_panel->downloadWidget()->resumeButton());
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameDownloading));

        QTRY_VERIFY_WITH_TIMEOUT(startPageReady(), 60000);
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageStartGame));
        QCOMPARE(vyPreference("currentVersion"), QStringLiteral("1.0.0"));
        QCOMPARE(vyPreference("installDirPath"), m_installDir);
        verifyInstalled(game);
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownSuspend).size(), 1);
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownSuccess).size(), 1);
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownSucc).size(), 1);

        QPushButton *start = m_panel->startupWidget()->gameButton();
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(track.events(VYTrackEventId::StarterGameOpenSucc).size(), 1);
        QVERIFY(!start->isEnabled());
        QVERIFY(vyWindowAwayWhileGameRuns(m_home.get()));
        QVERIFY(start->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("进入游戏"));
    }

    // A new version on the CDN: the update page, the update fetches only the changed
    // file and records the new version.
    void update()
    {
        const VYGameTreeBuilder game = gameOf(1, m_server->url(kCdnPath));
        publish(game, false);
        m_server->clearRequests();
        checkForNewVersion();
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageStartUpdate));
        QTest::mouseClick(m_panel->startupWidget()->gameButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(startPageReady() && vyPreference("currentVersion") == QStringLiteral("1.1.0"), 60000);
        QVERIFY(!m_panel->startupWidget()->isUpdateMode());
        verifyInstalled(game);
        QCOMPARE(fetchedFiles(game), QStringList{kChanged});
    }

    // One byte flipped: the repair button, the question confirmed, only that file
    // fetched, and the closing notice.
    void repair()
    {
        const VYGameTreeBuilder game = gameOf(1, m_server->url(kCdnPath));
        QByteArray bytes = vyReadFile(installed(kFlipped));
        bytes[1000] = char(bytes[1000] ^ 0x5a);
        QFile file(installed(kFlipped));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        file.close();
        m_server->clearRequests();

        QPushButton *repairButton = m_home->getTopBar()->repairButtonWidget();
        QVERIFY(repairButton->isVisible());
        QStringList texts;
        VYModalAnswerer answerer;
        auto confirm = [&texts](QWidget *modal) {
            if (auto *alert = qobject_cast<VYCommonAlert *>(modal))
                texts << alert->text();
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        };
        answerer.answerWith(confirm);
        answerer.answerWith(confirm);
        QTest::mouseClick(repairButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(startPageReady(), 10000);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.last(), QStringLiteral("游戏修复完成，请开始游戏。"));
        verifyInstalled(game);
        QCOMPARE(fetchedFiles(game), QStringList{kFlipped});
    }

    // An update whose file cannot be placed (a folder of the user's stands where it
    // goes): a usable page, the failure notice, and the old version still recorded.
    void failedMove()
    {
        const VYGameTreeBuilder game = gameOf(2, m_server->url(kCdnPath));
        publish(game, false);
        QVERIFY(QFile::remove(installed(kLocked)));
        QVERIFY(QDir().mkpath(installed(kLocked) + QStringLiteral("/saves")));
        checkForNewVersion();

        QString notice;
        VYModalAnswerer answerer;
        answerer.answerWith([&notice](QWidget *modal) {
            if (auto *alert = qobject_cast<VYCommonAlert *>(modal))
                notice = alert->text();
            VYModalAnswerer::actionFor(VYModalAnswerer::Cancel)(modal);
        });
        QTest::mouseClick(m_panel->startupWidget()->gameButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 60000);
        QCOMPARE(notice, QStringLiteral("文件解压失败，请点击【修复】按钮进行检查和修复缺失的文件。"));
        QCOMPARE(vyPreference("currentVersion"), QStringLiteral("1.1.0"));
        QTRY_VERIFY_WITH_TIMEOUT(startPageReady(), 5000);
        QVERIFY(m_panel->startupWidget()->isUpdateMode());
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageStartUpdate));
        QVERIFY(QFileInfo(installed(kLocked) + QStringLiteral("/saves")).isDir());
    }

    void cleanupTestCase()
    {
        if (m_home) {
            VYGameDownManager::instance()->stopDownload();
            m_home.reset();
        }
    }
};

QTEST_MAIN(TstVYGamePanelE2E)
#include "tst_vygamepanele2e.moc"
