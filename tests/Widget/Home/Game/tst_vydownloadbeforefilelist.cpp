#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Report/VYTrackEventId.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYLineEdit.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYGamePanelE2E.h"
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

// Nothing installed yet, and the game's file list answers late: Download is held
// until the list is in, and a click made before then runs once it has arrived (it
// used to be dropped, leaving the user on the page with nothing started).
namespace {
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
const QString kCdnPath = QStringLiteral("/cdn/");
constexpr int kListDelayMs = 3000;

VYGameTreeBuilder gameOf(const QString &cdn)
{
    VYGameTreeBuilder game;
    game.addGeneratedFile(QStringLiteral("HLX.exe"), 3000, 1)
        .addGeneratedFile(QStringLiteral("Data/a.pak"), 5000, 2)
        .addGeneratedFile(QStringLiteral("Data/b.pak"), 7000, 3);
    game.setVersion(QStringLiteral("1.0.0")).addCdn(cdn);
    return game;
}
}

class TstVYDownloadBeforeFileList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    std::unique_ptr<VYHomeWidget> m_home;
    VYDownHomeWidget *m_panel = nullptr;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());
        QVERIFY(vyPointLauncherHostsAt(*m_roots, m_server->url(QString())));
        vyShortenGamePanelWaits();
    }

    // A folder was chosen before and nothing was installed into it; the user picks
    // another one and clicks Download while the list is on its way.
    void downloadWaitsForTheFileList()
    {
        const QString recordedDir = m_roots->root() + QStringLiteral("/games/First");
        const QString chosenDir = m_roots->root() + QStringLiteral("/games/Trevanis");
        QVERIFY(QDir().mkpath(recordedDir));
        QVERIFY(QDir().mkpath(chosenDir));
        const VYGameTreeBuilder game = gameOf(m_server->url(kCdnPath));
        game.publish(*m_server, kConfigPath);
        VYTestHttpServer::Behaviour late;
        late.headerDelayMs = kListDelayMs;
        m_server->setBehaviour(kCdnPath + game.resources(), late);
        QSignalSpy listRead(VYGameRequestManager::instance(), &VYGameRequestManager::gamePalcardAndShowRepairBtn);
        VYTrackCapture track;

        m_home.reset(new VYHomeWidget);
        m_panel = m_home->getHomeMainWidget()->getDownHomeWidget();
        QVERIFY(m_panel);
        VYStartDownloadGame *page = m_panel->startDownloadWidget();
        QTRY_COMPARE_WITH_TIMEOUT(page->latestVersionText(), QStringLiteral("最新版本：1.0.0"), 10000);
        QCOMPARE(m_panel->shownPage(), int(VYPageChooseFolder));
        QCOMPARE(listRead.count(), 0);
        QVERIFY(!page->downloadButton()->isEnabled());

        // The folder of this session, not yet stored (as a first choice leaves it).
        VYGameFileManager::instance()->setInstallDirectory(recordedDir);
        page->pathEdit()->setText(chosenDir);
        // A click that reached the panel all the same (queued before the hold).
        emit page->onClicked(chosenDir, false);
        QCOMPARE(m_panel->shownPage(), int(VYPageChooseFolder));
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownBegin).size(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(listRead.count(), 1, kListDelayMs + 10000);
        QVERIFY(page->downloadButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(vyPreference("currentVersion") == QStringLiteral("1.0.0")
                                     && vyStartPageReady(m_panel),
                                 30000);
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownBegin).size(), 1);
        QCOMPARE(vyPreference("installDirPath"), chosenDir);
        for (const VYGameTreeBuilder::File &file : game.files())
            QVERIFY2(vyReadFile(chosenDir + '/' + file.dest) == file.content, qPrintable(file.dest));
    }

    void cleanupTestCase()
    {
        if (m_home) {
            VYGameDownManager::instance()->stopDownload();
            m_home.reset();
        }
    }
};

QTEST_MAIN(TstVYDownloadBeforeFileList)
#include "tst_vydownloadbeforefilelist.moc"
