/*
 * Runs one real home window against a local server and drives its game panel by calling handlers,
 * emitting signals and clicking buttons, then reads back the page shown, the page recorded, the
 * activity status and the tracked events. Window, panel and singletons are built once in
 * initTestCase() and shared by the tests that follow, so state passes from one test to the next
 * unless init() or the test itself puts it back. Qt Test runs the slots in the order they are
 * declared, and some rely on that: the tests of a move that cannot start come before the one that
 * sets an install folder. Dialogs block their caller, so each answer is queued before the step
 * that opens the dialog.
 */
#include "File/VYFileUtil.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/Home/Game/VYCheckGameFiles.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/AlertDlg/VYCommonAlertManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/VYLineEdit.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYImageTextPushButton.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestFiles.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <memory>

// The game panel inside the real main window, against a local server that serves a
// small game: its page state machine, its retries, its cancel and its failure paths.
namespace {
// Used both to publish the game and to count requests in retryDelays(), so the two must stay the
// same path.
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
// Written into the recorded page before a step: if 9 is still there afterwards, the step recorded
// no page. It must therefore differ from the page values the tests expect.
constexpr int kUnrecorded = 9;

// Answers the next message box by closing it; its "title|text" goes to shown.
void readMessageBox(VYModalAnswerer &answerer, QString &shown)
{
    // The handler keeps a reference to shown, so callers declare the string before the answerer
    // and it outlives the queued answer.
    answerer.answerWith([&shown](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            shown = box->windowTitle() + '|' + box->text();
        // A modal of another kind is closed as well: shown then stays as it was and the caller's
        // comparison fails, instead of the test hanging in a dialog.
        modal->close();
    });
}

// Builds an entry that only has to be counted in the queue. The index keeps the destinations
// apart, so index 1 gives Data/file1.pak, while checksum and size are the same for each. Ownership
// goes to the caller, who hands it on to pushMode().
std::unique_ptr<VYGameFileMode> queuedFile(int index)
{
    auto entry = std::make_unique<VYGameFileMode>();
    entry->dest = QStringLiteral("Data/file%1.pak").arg(index);
    entry->md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    entry->size = 1000;
    return entry;
}
}

class TstVYDownHomeWidget : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    std::unique_ptr<VYHomeWidget> m_home;
    // Borrowed from m_home, which must be alive whenever this is used; it is not valid after
    // cleanupTestCase() has reset the window.
    VYDownHomeWidget *m_panel = nullptr;
    std::unique_ptr<VYTestClock> m_clock;

    int shownPage() const { return m_panel->shownPage(); }

    // Brings the singletons back to rest: the download stops before its queue is emptied, and the
    // status is set last so that it ends as idle whatever the two calls before it leave behind.
    void resetActivity()
    {
        VYGameDownManager::instance()->stopDownload();
        VYGameFileDataManager::instance()->clearModes();
        VYUIManager::instance()->setGameStatus(VYGameIdle);
    }

    // Sets the byte counts the panel decides by without announcing them: the blocker holds back
    // the file manager's signals until this returns, so no listener reacts and changes the page
    // under test. The total comes first, then the bytes present.
    void setSizes(qint64 total, qint64 local)
    {
        const QSignalBlocker quiet(VYGameFileManager::instance());
        VYGameFileManager::instance()->setLocalSize(total, local);
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());
        // The hosts, the replaced sources and the published game must all be in place before the
        // home window is built, because building it leads to the configuration request whose reply
        // is awaited below.
        QVERIFY(vyPointLauncherHostsAt(*m_roots, m_server->url(QString())));
        VYPlatformFile::setFreeSpaceSource(&vyPlentyOfSpace);
        VYGameFileDataManager::setSystemLanguageSource(&vyEnglishOnly);
        VYDownHomeWidget::s_noticeRetryMs = 50;

        // The two files make 3000 + 5000 = 8000 bytes, the same total the cancel rows and
        // folderOfRecord() give to setSizes().
        VYGameTreeBuilder game;
        game.addGeneratedFile(QStringLiteral("HLX.exe"), 3000, 1).addGeneratedFile(QStringLiteral("Data/a.pak"), 5000, 2);
        game.setVersion(QStringLiteral("1.0.0")).addCdn(m_server->url(QStringLiteral("/cdn/")));
        game.publish(*m_server, kConfigPath);

        // A CDN is known, so a started download waits for files instead of running a
        // trial over an empty queue.
        VYGameFileDataManager::instance()->setCdnUrl(m_server->url(QStringLiteral("/cdn/")));
        // The clock exists before the window does and moves only when told to. init() takes it
        // 5000 further before each test, and folderOfRecord() takes the same step between its two
        // clicks.
        m_clock.reset(new VYTestClock(100000));
        m_home.reset(new VYHomeWidget);
        m_panel = m_home->getHomeMainWidget()->getDownHomeWidget();
        QVERIFY(m_panel);
        // No game installed: the install-folder page; the reply (code 1) keeps it and
        // fills in the version once the file list is in.
        QCOMPARE(shownPage(), int(VYPageChooseFolder));
        // The page was checked straight after construction, before the event loop could deliver a
        // reply. This wait then lets the reply and the file list come in, so later tests start
        // with the total known.
        QTRY_VERIFY_WITH_TIMEOUT(VYGameFileManager::instance()->getRemoteTotalSize() == game.totalSize(), 10000);
        QCOMPARE(m_panel->startDownloadWidget()->latestVersionText(), QStringLiteral("最新版本：1.0.0"));
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageChooseFolder));
    }

    // Qt Test calls this before each test and also before each data row, so no row inherits a
    // queue or a running download. Page, sizes and install folder are not reset here; a test that
    // changes them has to allow for the ones after it.
    void init()
    {
        resetActivity();
        m_clock->advance(5000);
    }

    // Each code against the page shown before it: the page shown after, the page
    // recorded, and whether a download was started.
    void styleTable_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("downloads");
        const int none = -1;
        // Code 0 leads to the start page from the start, update and check pages. On the download
        // and install pages it changes nothing and records nothing, so a reply that comes in there
        // does not take the user away.
        QTest::newRow("0 on start page") << 0 << int(VYPageStartGame) << int(VYPageStartGame) << int(VYPageStartGame) << false;
        QTest::newRow("0 on update page") << 0 << int(VYPageStartUpdate) << int(VYPageStartGame) << int(VYPageStartGame) << false;
        QTest::newRow("0 on check page") << 0 << int(VYPageCheck) << int(VYPageStartGame) << int(VYPageStartGame) << false;
        QTest::newRow("0 on download page") << 0 << int(VYPageDownload) << int(VYPageDownload) << kUnrecorded << false;
        QTest::newRow("0 on install page") << 0 << int(VYPageChooseFolder) << int(VYPageChooseFolder) << kUnrecorded << false;
        QTest::newRow("unknown code as 0") << 42 << none << int(VYPageStartGame) << int(VYPageStartGame) << false;
        QTest::newRow("1 on start page") << 1 << int(VYPageStartGame) << int(VYPageChooseFolder) << int(VYPageChooseFolder) << false;
        QTest::newRow("1 while checking on download page") << 1 << int(VYPageDownload) << int(VYPageDownload) << kUnrecorded << false;
        // Codes 2 and 3 both show the download page and start a download; they differ only in the
        // record, which code 3 leaves at 9.
        QTest::newRow("2") << 2 << int(VYPageCheck) << int(VYPageDownload) << int(VYPageDownload) << true;
        QTest::newRow("3 records nothing") << 3 << int(VYPageCheck) << int(VYPageDownload) << kUnrecorded << true;
        QTest::newRow("4 on start page") << 4 << int(VYPageStartGame) << int(VYPageStartUpdate) << int(VYPageStartUpdate) << false;
        // No scan has filled the queue yet: no download starts (it would end at once
        // and record the new version over a missing game).
        QTest::newRow("4 on install page") << 4 << int(VYPageChooseFolder) << int(VYPageChooseFolder) << int(VYPageChooseFolder) << false;
        // Shown and recorded page differ here: the download page stays in view while the
        // install-folder page is recorded. The two columns are separate for cases like this one.
        QTest::newRow("4 on download page") << 4 << int(VYPageDownload) << int(VYPageDownload) << int(VYPageChooseFolder) << false;
        QTest::newRow("5") << 5 << int(VYPageStartUpdate) << int(VYPageDownload) << int(VYPageDownload) << true;
        QTest::newRow("6 keeps the page") << 6 << int(VYPageStartGame) << int(VYPageStartGame) << kUnrecorded << false;
        QTest::newRow("7 keeps the page") << 7 << int(VYPageChooseFolder) << int(VYPageChooseFolder) << kUnrecorded << false;
    }

    void styleTable()
    {
        QFETCH(int, style);
        QFETCH(int, before);
        QFETCH(int, shown);
        QFETCH(int, recorded);
        QFETCH(bool, downloads);
        // Makes a retry wait far longer than the run: the first step of 5 units is 5,000,000 ms,
        // so a retry asked for by a row cannot send a request in the middle of a later test.
        VYDownHomeWidget::s_retryUnitMs = 1000000;
        // The startup widget serves both the start and the update page, so its mode has to agree
        // with the page the row begins on.
        m_panel->startupWidget()->setUpdateMode(before == VYPageStartUpdate);
        m_panel->showPage(before);
        // Has to come after the page is set up, so that the value read at the end can only come
        // from the handler called next.
        VYUIManager::instance()->setCurrentPage(kUnrecorded);

        m_panel->hanlderGameCheckStyle(VYGameRequestManager::VYSytle(style));
        QCOMPARE(shownPage(), shown);
        QCOMPARE(VYUIManager::instance()->currentPage(), recorded);
        // init() left the status idle, so a status of downloading was caused by this row.
        QCOMPARE(VYUIManager::instance()->gameStatus() == VYGameDownloading, downloads);
    }

    // Failed requests wait 5 s more each time up to 60 s; configuration and gray
    // configuration count apart, and nothing resets them.
    void retryDelays()
    {
        VYDownHomeWidget::s_retryUnitMs = 1000000;
        // The counters outlive a test, and earlier rows may already have raised them, so both are
        // read first and growth is measured from there.
        const int grayBefore = m_panel->grayRetryDelay();
        const int configBefore = m_panel->versionRetryDelay();
        QList<int> delays;
        // Thirteen failures go one past the limit: from 0, the twelfth reaches 12 × 5 = 60 and the
        // thirteenth stays at 60.
        for (int failure = 0; failure < 13; ++failure) {
            m_panel->hanlderGameCheckStyle(VYGameRequestManager::VYSytleRequestFailed);
            delays << m_panel->versionRetryDelay() - configBefore;
        }
        // The full sequence only comes out from a fresh counter. From a higher start the limit is
        // met sooner, and just the final 60 is checked.
        if (configBefore == 0)
            QCOMPARE(delays, (QList<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 60}));
        QCOMPARE(m_panel->versionRetryDelay(), 60);
        m_panel->hanlderGameCheckStyle(VYGameRequestManager::VYSytleGrayRequestFailed);
        QCOMPARE(m_panel->grayRetryDelay(), grayBefore + 5);

        // The delay is the wait before the next configuration request.
        VYDownHomeWidget::s_retryUnitMs = 10;
        // With the unit at 10 ms the capped delay is 60 × 10 = 600 ms. After 300 ms no request may
        // have gone out, and then exactly one more must follow. Waits begun earlier used the large
        // unit and cannot supply it.
        const int requests = m_server->requests(kConfigPath).size();
        m_panel->hanlderGameCheckStyle(VYGameRequestManager::VYSytleRequestFailed);
        QTest::qWait(300);
        QCOMPARE(m_server->requests(kConfigPath).size(), requests);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kConfigPath).size(), requests + 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), int(VYPageChooseFolder), 5000);
    }

    // Cancel: the page shown follows what is queued and present, is recorded as
    // shown, and the folder can be changed only while nothing was downloaded.
    void cancelTable_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("queued");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<int>("event");
        // The start page needs both an empty queue and all bytes present, here 8000 of 8000. The
        // row with nothing queued but only 3000 of 8000 bytes shows that an empty queue is not
        // enough. Origin 2 is the one reported as a cancelled repair; 0, 1 and 3 are reported as a
        // cancelled game download.
        QTest::newRow("all there") << 0 << 0 << 8000LL << 8000LL << int(VYPageStartGame) << false
                                   << int(VYTrackEventId::StarterGameDownCancel);
        QTest::newRow("nothing downloaded") << 0 << 2 << 0LL << 8000LL << int(VYPageChooseFolder) << true
                                            << int(VYTrackEventId::StarterGameDownCancel);
        QTest::newRow("some downloaded") << 1 << 2 << 3000LL << 8000LL << int(VYPageChooseFolder) << false
                                         << int(VYTrackEventId::StarterGameDownCancel);
        QTest::newRow("nothing queued, bytes missing") << 3 << 0 << 3000LL << 8000LL << int(VYPageChooseFolder) << false
                                                       << int(VYTrackEventId::StarterGameDownCancel);
        QTest::newRow("repair download") << 2 << 2 << 3000LL << 8000LL << int(VYPageChooseFolder) << false
                                         << int(VYTrackEventId::StarterFixDownCancel);
    }

    void cancelTable()
    {
        QFETCH(int, origin);
        QFETCH(int, queued);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, shown);
        QFETCH(bool, selectable);
        QFETCH(int, event);
        for (int index = 0; index < queued; ++index)
            VYGameFileDataManager::instance()->pushMode(queuedFile(index));
        // Also proves that the queue was empty before the row filled it.
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), queued);
        setSizes(total, done);
        VYUIManager::instance()->setGameCheckStatusFrom(origin);
        m_panel->startupWidget()->setUpdateMode(false);
        VYUIManager::instance()->showPage(VYPageDownload);
        m_panel->downloadWidget()->setTipText(QString());
        VYTrackCapture track;

        QTest::mouseClick(m_panel->downloadWidget()->cancelButton(), Qt::LeftButton);
        QCOMPARE(shownPage(), shown);
        QCOMPARE(VYUIManager::instance()->currentPage(), shown);
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
        // The folder choice belongs to the install-folder page, so for the row that ends on the
        // start page the selectable column is not checked.
        if (shown == VYPageChooseFolder)
            QCOMPARE(m_panel->startDownloadWidget()->isFolderSelectable(), selectable);
        const QList<QJsonObject> events = track.events(event);
        QCOMPARE(events.size(), 1);
        // The target version goes with a cancelled game download, but must be absent from a
        // cancelled repair.
        QCOMPARE(events.first().contains(QStringLiteral("game_targetversion")), event != VYTrackEventId::StarterFixDownCancel);
        // init() does not restore these, and the window is shared with the rows and tests that
        // follow.
        setSizes(0, 0);
        m_panel->startDownloadWidget()->setFolderSelectable(true);
    }

    // A move that cannot start leaves a usable page, activity 0, the failure notice
    // and no recorded version.
    void moveThatCannotStart()
    {
        // Precondition of this test: no install folder has been set yet. folderOfRecord() sets one
        // and does not clear it, so it has to stay after this test.
        QVERIFY(VYGameFileManager::instance()->getInstallDirectory().isEmpty());
        VYUIManager::instance()->showPage(VYPageDownload);
        // Puts the panel in the state of a move in progress, with buttons off, a tip showing and
        // the status at moving, so that the checks below prove the failure path undoes each of
        // these.
        m_panel->downloadWidget()->setButtonsEnabled(false);
        m_panel->downloadWidget()->setTipText(QStringLiteral("正在解压文件，请勿关闭"));
        VYUIManager::instance()->setGameStatus(VYGameMoving);

        QString notice;
        VYModalAnswerer answerer;
        answerer.answerWith([&notice](QWidget *modal) {
            if (auto *alert = qobject_cast<VYCommonAlert *>(modal))
                notice = alert->text();
            VYModalAnswerer::actionFor(VYModalAnswerer::Cancel)(modal);
        });
        m_panel->startMoveCacheFiles();
        // Checked without waiting: the notice must have been opened and answered inside the call
        // above.
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(notice, QStringLiteral("文件解压失败，请点击【修复】按钮进行检查和修复缺失的文件。"));
        QCOMPARE(shownPage(), int(VYPageChooseFolder));
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageChooseFolder));
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
        QVERIFY(m_panel->downloadWidget()->cancelButton()->isEnabled());
        QVERIFY(!m_panel->downloadWidget()->isTipShowing());
        QVERIFY(vyPreference("currentVersion").isEmpty());
        QVERIFY(m_panel->isChecking());
    }

    // The failure notice waits for an alert that is open instead of being dropped.
    void failureNoticeWaitsForOpenAlert()
    {
        QStringList shownTexts;
        auto readText = [&shownTexts](QWidget *modal) {
            if (auto *alert = qobject_cast<VYCommonAlert *>(modal))
                shownTexts << alert->text();
        };
        VYModalAnswerer answerer;
        // Answers are used in the order they are queued. This one belongs to the alert opened
        // below and makes the move fail while that alert is still open; the next one is kept for
        // the failure notice that follows.
        answerer.answerWith([this, readText](QWidget *modal) {
            readText(modal);
            m_panel->startMoveCacheFiles();   // fails at once, while this alert is open
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        answerer.answerWith([readText](QWidget *modal) {
            readText(modal);
            VYModalAnswerer::actionFor(VYModalAnswerer::Cancel)(modal);
        });
        // Blocks until the first alert is confirmed, which gives the 1. The notice may come later
        // from the event loop, hence the timed wait for the second answer; the order of the texts
        // proves it was not shown first.
        QCOMPARE(VYCommonAlertManager::instance()->showDiskAlertDlg(QStringLiteral("t"), QStringLiteral("other"), false), 1);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 5000);
        QCOMPARE(shownTexts, (QStringList{QStringLiteral("other"),
                                          QStringLiteral("文件解压失败，请点击【修复】按钮进行检查和修复缺失的文件。")}));
    }

    // While nothing is installed or downloaded, a new folder replaces the folder of
    // record and the download cache moves beside it; once bytes are there it stays.
    void folderOfRecord()
    {
        const QString first = m_roots->root() + QStringLiteral("/first/Trevanis");
        const QString second = m_roots->root() + QStringLiteral("/second/Trevanis");
        const QString third = m_roots->root() + QStringLiteral("/third/Trevanis");
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second) && QDir().mkpath(third));
        // The files answer late: the download started below fetches nothing.
        VYTestHttpServer::Behaviour late;
        // Five seconds without headers leave time to see the download page and stop the download
        // before a file arrives. The behaviour stays set on the server for the later tests.
        late.headerDelayMs = 5000;
        m_server->setBehaviour(QStringLiteral("/cdn/res/HLX.exe"), late);
        m_server->setBehaviour(QStringLiteral("/cdn/res/Data/a.pak"), late);
        // Both the install folder and the cache start from the first folder, so a change in either
        // can be put down to the click.
        VYGameFileManager::instance()->setInstallDirectory(first);
        VYSystem::instance()->setGameCachedDirectoryPath(first);
        VYUIManager::instance()->showPage(VYPageChooseFolder);
        VYStartDownloadGame *page = m_panel->startDownloadWidget();

        page->pathEdit()->setText(second);
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QCOMPARE(VYGameFileManager::instance()->getInstallDirectory(), second);
        // The cache sits next to the chosen folder, not in it: choosing /second/Trevanis gives
        // /second/G4.
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), m_roots->root() + QStringLiteral("/second/G4"));
        // The new folder is scanned before anything downloads into it.
        QCOMPARE(shownPage(), int(VYPageCheck));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), int(VYPageDownload), 10000);
        resetActivity();

        // Now 3000 of 8000 bytes count as present, which alone must make the panel keep the second
        // folder although the third is typed in.
        setSizes(8000, 3000);
        VYUIManager::instance()->showPage(VYPageChooseFolder);
        m_clock->advance(5000);
        page->pathEdit()->setText(third);
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QCOMPARE(VYGameFileManager::instance()->getInstallDirectory(), second);
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), m_roots->root() + QStringLiteral("/second/G4"));
        QVERIFY(vyPreference("currentVersion").isEmpty());
        resetActivity();
        setSizes(0, 0);
    }

    // Enter with no game in the folder: the error box and 10018 with an empty path.
    void startWithoutGame()
    {
        VYTrackCapture track;
        QString shown;
        VYModalAnswerer answerer;
        readMessageBox(answerer, shown);
        m_panel->startupWidget()->setUpdateMode(false);
        m_panel->startupWidget()->enableGameBtn(true, QString());
        VYUIManager::instance()->showPage(VYPageStartGame);
        // The error box blocks inside the click, so its text and the events can be compared as
        // soon as the click returns.
        QTest::mouseClick(m_panel->startupWidget()->gameButton(), Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("错误|游戏不存在"));
        QCOMPARE(track.events(VYTrackEventId::StarterGameOpenBegin).size(), 1);
        const QList<QJsonObject> failures = track.events(VYTrackEventId::StarterGameOpenFail);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().value(QStringLiteral("msg")).toString(), QStringLiteral(" not exist"));
        QCOMPARE(failures.first().value(QStringLiteral("code")).toInt(), -1);
        QCOMPARE(shownPage(), int(VYPageStartGame));
    }

    // The page's placard signal opens an empty game notice; closing it sends nothing.
    void placardSignalOpensAnEmptyNotice()
    {
        VYTrackCapture track;
        // Both strings start as a word the notice would not show, so an empty result proves that
        // the handler ran and found the notice, not that nothing opened.
        QString shownTexts = QStringLiteral("unread");
        QString text = QStringLiteral("unread");
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *modal) {
            if (auto *notice = qobject_cast<VYPlacardDialog *>(modal)) {
                shownTexts.clear();
                // Hidden labels may hold text the user does not see, so only visible ones count.
                for (QLabel *label : notice->findChildren<QLabel *>())
                    if (label->isVisible())
                        shownTexts += label->text();
                text = notice->findChild<QTextEdit *>()->toPlainText();
            }
            VYModalAnswerer::actionFor(VYModalAnswerer::CloseButton)(modal);
        });
        emit m_panel->startupWidget()->onClickOpenPlacard();
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(shownTexts, QString());
        QCOMPARE(text, QString());
        QVERIFY(track.events(VYTrackEventId::StarterUpdateClose).isEmpty());
    }

    // A download cache folder that cannot be made when the download starts is shown
    // to the user, and the install-folder page comes back for another folder.
    void cacheFolderRefusedAtDownloadIsShown()
    {
        const QString cache = VYSystem::instance()->getGameDirectoryPath();
        QVERIFY(!cache.isEmpty());
        // A plain file at the folder's own path makes creating the folder fail on any platform,
        // without depending on access rights.
        VYFileUtil::removeDirTree(cache);
        QVERIFY(vyWriteTestFile(cache, "a file where the download cache goes"));
        QString shown;
        VYModalAnswerer answerer;
        readMessageBox(answerer, shown);
        m_panel->hanlderGameCheckStyle(VYGameRequestManager::VYSytleDownloadAfterCheck);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 5000);
        QCOMPARE(shown, QStringLiteral("error|路径无效"));
        QCOMPARE(shownPage(), int(VYPageChooseFolder));
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageChooseFolder));
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
        QVERIFY(m_panel->isChecking());
        // Frees the path again, since the next test moves the download cache; the remove also
        // confirms that the file was still in place.
        QVERIFY(QFile::remove(cache));
    }

    // A scan that found nothing to download shows the start page while the download
    // cache moves into the install folder: until the move has done its work neither
    // the game, a repair, a scan nor a download starts.
    void nothingStartsWhileTheMoveRuns()
    {
        // Shared between the test and the move thread, hence atomic. Being static they need no
        // capture and stay alive if a failed check leaves the test while the thread still reads
        // them.
        static std::atomic<bool> moving{false};
        static std::atomic<bool> released{false};
        // Tells the test that the move has begun and then holds it there in steps of 10 ms. The
        // limit of 30000 ms lets the thread go on even if a failed check keeps the test from
        // releasing it.
        VYGameFileMoveThread::s_whileMovingForTest = [] {
            moving = true;
            for (int waited = 0; waited < 30000 && !released; waited += 10)
                QThread::msleep(10);
        };
        VYUIManager::instance()->setGameCheckStatusFrom(kUnrecorded); // no toast afterwards
        m_home->showRepairBtn(true);
        VYStartupGame *start = m_panel->startupWidget();
        VYUIManager::instance()->showPage(VYPageStartGame);
        start->enableGameBtn(true, QString());
        VYTrackCapture track;

        m_panel->handlerGameFileCheckResult(false);
        QCOMPARE(shownPage(), int(VYPageStartGame));
        // The refusals below mean something only while the move is held, so the test first waits
        // for the thread to reach the hook.
        QTRY_VERIFY_WITH_TIMEOUT(moving.load(), 10000);
        QVERIFY(!start->gameButton()->isEnabled());
        emit VYGameRequestManager::instance()->resumeStartupBtnStatus(true); // a late configuration reply
        QVERIFY(!start->gameButton()->isEnabled());
        // Sent directly, past the disabled button, so it is the receiver of the signal that has to
        // refuse the start.
        emit start->onClickOpenGame(false);
        QVERIFY(track.events(VYTrackEventId::StarterGameOpenBegin).isEmpty());

        QString notice;
        VYModalAnswerer answerer;
        answerer.answerWith([&notice](QWidget *modal) {
            if (auto *alert = qobject_cast<VYCommonAlert *>(modal))
                notice = alert->text();
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        QTest::mouseClick(m_home->getTopBar()->repairButtonWidget(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(notice, QStringLiteral("正在更新游戏客户端，请等待操作完成后重试。"));
        QVERIFY(track.events(VYTrackEventId::StarterFixConfirm).isEmpty());
        // Scan and download are asked for at the managers themselves, not through the page: the
        // scan answers -1, the download leaves the status at moving, and no check thread is alive.
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(true, VYCheckRepair), -1);
        VYGameDownManager::instance()->startDownload(false);
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameMoving));
        QCOMPARE(VYGameFileCheckThread::liveCount(), 0);

        // Once the move is let go, the status must return to idle, and by then the game button has
        // to be enabled again, as it is checked with no further wait.
        released = true;
        QTRY_COMPARE_WITH_TIMEOUT(VYUIManager::instance()->gameStatus(), int(VYGameIdle), 10000);
        QVERIFY(start->gameButton()->isEnabled());
        QCOMPARE(shownPage(), int(VYPageStartGame));
        // The hook is static and would hold up later moves as well; it is taken out after the
        // status shows that this move has ended.
        VYGameFileMoveThread::s_whileMovingForTest = nullptr;
    }

    // Stops any activity before the window goes, then destroys the window while clock, server and
    // test folders still exist. Left to the members' own order, the clock, declared last, would be
    // destroyed before it.
    void cleanupTestCase()
    {
        resetActivity();
        m_home.reset();
    }
};

QTEST_MAIN(TstVYDownHomeWidget)
#include "tst_vydownhomewidget.moc"
