/*
 * Runs the update dialog against the self-update manager, with a test HTTP server as the download
 * source and with events, log lines and exits recorded. initTestCase() loads one release that the
 * tests share, so a test that alters it has to put it back. init() empties the records and moves
 * the clock on; cleanup() cancels the download and removes the cached installer. Tests click
 * buttons or emit the manager's signals themselves, then compare the bar's state, the events and
 * the requests. The server never answers for the installer, so results of a finished download are
 * staged with a file in the cache.
 */
#include "Model/VYUpdateModel.h"
#include "Report/VYTrackEventId.h"
#include "System/VYAppExit.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/AlertDlg/VYErrorDialog.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/VYDownloadBottomWidget.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYProgressLineBar.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"
#include "support/VYInstallerFixture.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestFiles.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
// Served as the version of both releases and expected back in the self-update events.
const char *const kVersion = "9.0.0.0";

// The time lets a test tell an exit made during the click from the delayed one.
struct ExitCall
{
    int code;
    qint64 atMs;
};
QList<ExitCall> g_exits;
QElapsedTimer g_exitClock;

// Takes the place of the real exit. It returns, so the code after an exit call runs on and a
// second exit can be recorded too.
void recordExit(int code)
{
    g_exits.append({code, g_exitClock.elapsed()});
}

// An installer that writes the arguments it was started with beside itself.
const QByteArray kScriptInstaller("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");

// The selected release names these bytes as its installer while the object lives.
class InstallerNamed
{
public:
    explicit InstallerNamed(const QByteArray &bytes)
        : m_release(VYUpdateManager::instance()->selectedRelease())
        , m_saved(m_release->installerMD5)
    {
        // The digest as 32 lower-case hex digits, written straight into the manager's own release
        // object, where the dialog's checks will find it.
        m_release->installerMD5 =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    ~InstallerNamed() { m_release->installerMD5 = m_saved; }

private:
    // Declared before m_saved, whose initial value is read through it; members are initialised in
    // the order of declaration.
    VYUpdateModel *m_release;
    QString m_saved;
};
}

// The update dialog against the self-update manager: what each button and result
// does, the events it sends, the forced prompt's ways out, and the game notice that
// has nothing to do with the update.
class TstVYPlacardDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_track;
    std::unique_ptr<VYLogCapture> m_log;
    // Time for the manager's limit on quick restarts, moved by hand. Waits in the tests and
    // g_exitClock run in real time and are not affected by it.
    std::unique_ptr<VYTestClock> m_clock;
    std::unique_ptr<VYTestHttpServer> m_server;
    // Built on the server, so declared after it: members are destroyed in reverse order, and the
    // fixture goes first.
    std::unique_ptr<VYInstallerFixture> m_installer;

    static VYUpdateManager *manager() { return VYUpdateManager::instance(); }
    static VYDownloadBottomWidget *bar(QWidget *dialog) { return dialog->findChild<VYDownloadBottomWidget *>(); }
    static QString cachePath() { return manager()->getInstallerCachePath(); }

    // One release as the index describes it. Its single CDN entry points at the test server, and
    // the size is that of the served bytes, so just the MD5 is left to the caller.
    QJsonObject release(const QString &md5) const
    {
        const QJsonArray cdnList{QJsonObject{{"url", m_server->url(QStringLiteral("/a/"))}, {"P", 1}, {"K1", 1}, {"K2", 1}}};
        return QJsonObject{{"version", kVersion},
                           {"installer", QLatin1String(VYInstallerFixture::kInstaller)},
                           {"installerMD5", md5},
                           {"installerSize", m_installer->bytes.size()},
                           {"changelog", QJsonObject{{"en", "notes"}}},
                           {"cdnList", cdnList}};
    }

    // Both releases name the served installer; the default one is newer than the
    // launcher, so the forced-release check offers it.
    bool fillReleases(const QString &md5)
    {
        const QJsonObject index{{"default", release(md5)},
                                {"optional", release(md5)},
                                {"crashInitSwitch", 0},
                                {"animateBgSwitch", 0},
                                {"resourcesGray", QJsonObject{{"grayUrl", ""}, {"graySwitch", 0}}}};
        return manager()->addRemoteVersionData(QString::fromUtf8(QJsonDocument(index).toJson())) == 0;
    }

    QString installerPath() const { return VYInstallerFixture::pathOn(QStringLiteral("a")); }

    // The self-update events in the order sent; one that names another version than
    // the release's is negated (10016 names none).
    QList<int> updateEvents() const
    {
        // Keeps the ids from StarterUpdate to StarterUpdateReopen, so other reports do not disturb
        // the comparisons. A 10012 with a wrong version is listed as -10012, which makes a plain
        // comparison of ids check the version too.
        QList<int> ids;
        for (const VYTrackCapture::Record &record : m_track->records()) {
            const QJsonObject event = record.object();
            const int id = event.value("event_id").toInt();
            if (id < VYTrackEventId::StarterUpdate || id > VYTrackEventId::StarterUpdateReopen)
                continue;
            ids << id;
            if (id != VYTrackEventId::StarterUpdateReopen && event.value("starter_targetVersion").toString() != expectedVersion())
                ids.last() = -ids.last();
        }
        return ids;
    }

    static QString expectedVersion() { return QString::fromLatin1(kVersion); }

    // Clicks the button and confirms the error dialog it opens: true when that was the
    // installation error.
    static bool clickAndConfirmInstallError(QWidget *dialog, const char *button)
    {
        bool installError = false;
        // Armed before the click, because the click does not return until the error dialog it
        // opens has been closed. If some other dialog comes up, the cast gives null and the result
        // stays false.
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *modal) {
            auto *error = qobject_cast<VYErrorDialog *>(modal);
            installError = error && error->isInstall();
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        click(dialog, button);
        return installError;
    }

    // A failed check leaves this helper alone and not the test that called it, though the test is
    // still marked as failed. The visibility check keeps a test from pressing a button that the
    // user could not see in this state.
    static void click(QWidget *dialog, const char *name)
    {
        auto *button = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QVERIFY2(button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // Registers the resource from which englishTexts() loads its translation.
        Q_INIT_RESOURCE(lanague);
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        // The launcher's fonts, so that no font error joins the reports.
        QVERIFY(QDir().mkpath(m_roots->applicationDir()));
        QVERIFY(QFile::link(QStringLiteral(VY_BIN_DIR "/font"), m_roots->applicationDir() + QStringLiteral("/font")));
        m_track.reset(new VYTrackCapture);
        m_log.reset(new VYLogCapture);
        m_clock.reset(new VYTestClock(100000));
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());
        m_installer.reset(new VYInstallerFixture(m_server.get(), {QStringLiteral("a")}, 4096));
        // A started download hangs on its first request until it is cancelled.
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        m_server->setBehaviour(installerPath(), silent);
        VYUpdateManager::s_tickMs = 20;
        // Every test below relies on the manager holding the release just served.
        QVERIFY(fillReleases(m_installer->md5));
        QCOMPARE(manager()->getSelectedVersion(), QString::fromLatin1(kVersion));
        QCOMPARE(manager()->getSelectedInstallerSize(), qint64(m_installer->bytes.size()));
        QVERIFY(!cachePath().isEmpty());
        g_exitClock.start();
        // From here on an exit is recorded instead of ending the test program; cleanupTestCase()
        // takes the function out again.
        VYAppExit::setExitFunction(&recordExit);
    }

    void init()
    {
        // More than the second within which a new start is refused, so a download started by one
        // test can't block the start in the next.
        m_clock->advance(5000);
        m_track->clear();
        m_log->clear();
        g_exits.clear();
        m_server->clearRequests();
    }

    void cleanup()
    {
        // Cancelled first and waited for, then the file removed: a download still running could
        // write the file anew and leave it to the next test.
        manager()->cancelDownload();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnectionCount(), 0, 10000);
        QFile::remove(cachePath());
    }

    void cleanupTestCase()
    {
        VYAppExit::setExitFunction(nullptr);
    }

    // The two prompts differ in their way out: an optional one has the close button and no exit
    // button, a forced one the reverse. The game notice can be closed and has higher notes, as its
    // bar shows nothing.
    void layoutPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<int>("notesHeight");
        QTest::addColumn<bool>("withExit");

        QTest::newRow("optional prompt") << 1 << true << 276 << false;
        QTest::newRow("forced prompt") << 1 << false << 276 << true;
        QTest::newRow("game notice") << 4 << true << 328 << false;
    }

    void layoutPerMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, closable);
        QFETCH(int, notesHeight);
        QFETCH(bool, withExit);

        VYPlacardDialog dialog(mode, closable);
        QCOMPARE(dialog.size(), QSize(648, 464));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The window type is made of several bits and shares some with other types, so it is
        // compared as a whole under the mask.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
        // Without permission to close, the button is not made at all, rather than hidden.
        QCOMPARE(close != nullptr, closable);
        if (close)
            QCOMPARE(close->geometry(), QRect(590, 30, 24, 24));
        QCOMPARE(bar(&dialog)->state(), mode);
        QCOMPARE(bar(&dialog)->exitButton() != nullptr, withExit);
        auto *notes = dialog.findChild<QTextEdit *>();
        QVERIFY(notes->isReadOnly());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(notes->height(), notesHeight);

        // In every state of the bar the notes, the bar's parts and the window's edge
        // keep apart.
        for (int state : {1, 2, 3, 0, 4}) {
            // A game notice is tried in its own state alone.
            if (mode == 4 && state != 4)
                continue;
            bar(&dialog)->setState(state);
            // A change of state leaves layout work in the event queue. It is carried out here,
            // otherwise the old positions would be measured.
            QCoreApplication::sendPostedEvents();
            dialog.layout()->activate();
            // States 2, 3 and 0 take 34 px from a prompt's notes: 276 becomes 242. In states 1 and
            // 4 the notes have their full height.
            QCOMPARE(notes->height(), state == 1 || state == 4 ? notesHeight : 242);
            // The first row below the notes, so a part that starts exactly there does not overlap
            // them. Notes from y = 100 with a height of 276 end at row 375, and this gives 376.
            const int notesBottom = notes->mapTo(&dialog, QPoint(0, notes->height())).y();
            for (QWidget *part : bar(&dialog)->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible())
                    continue;
                const QRect placed(part->mapTo(&dialog, QPoint(0, 0)), part->size());
                QVERIFY2(placed.top() >= notesBottom, part->metaObject()->className());
                // bottom() is the last row inside the part. In the 464 px window it may be 443 at
                // most, which leaves the lowest 20 rows free.
                QVERIFY2(placed.bottom() < dialog.height() - 20, qPrintable(QString::number(placed.bottom())));
            }
        }
    }

    // A change log cannot pull in files through markup; the first paragraph gets the
    // 10-px line distance, the others keep theirs.
    void contentIsPlainText()
    {
        VYPlacardDialog dialog(1, true);
        const QString content = QStringLiteral("<img src=\"file:///etc/hostname\"><b>Fixes</b>\nsecond\nthird");
        dialog.setContent(content);
        dialog.setTitle(QStringLiteral("启动器版本更新"));
        auto *notes = dialog.findChild<QTextEdit *>();
        QCOMPARE(notes->toPlainText(), content);
        // toHtml() writes a typed "<" as an entity, so the tag could appear here only if it had
        // become a real image.
        QVERIFY(!notes->toHtml().contains(QLatin1String("<img")));
        QTextBlock block = notes->document()->firstBlock();
        QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(block.blockFormat().lineHeight(), 10.0);
        block = block.next();
        QCOMPARE(block.text(), QStringLiteral("second"));
        QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));

        QLabel *title = nullptr;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text() == QStringLiteral("启动器版本更新"))
                title = label;
        QVERIFY(title);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(51, 51, 51));
    }

    // Mode 4 is deaf to the update manager and closing it has no side effect.
    void gameNoticeIsOnlyANotice()
    {
        VYPlacardDialog notice(4, true);
        notice.setTitle(QStringLiteral("游戏版本更新"));
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        VYDownloadBottomWidget *bottom = bar(&notice);
        for (QWidget *part : bottom->findChildren<QWidget *>())
            QVERIFY2(!part->isVisible(), part->metaObject()->className());

        // Emitted by hand in place of a download; a connected bar would move to 50.
        emit manager()->didDownladoSize(50.0f, QStringLiteral("1/2"), QStringLiteral("00:00:01"), QStringLiteral("1K"));
        QCOMPARE(bottom->progressBar()->value(), 0.0);
        VYModalAnswerer answerer;
        // Set as a trap: an error dialog would use up this answer. The wait after the signal gives
        // one the time to open.
        answerer.answer(VYModalAnswerer::CloseButton);
        emit manager()->didFinished();
        QTest::qWait(50);
        QCOMPARE(answerer.pending(), 1);   // no error dialog came up
        QCOMPARE(bottom->state(), 4);

        QSignalSpy offers(manager(), &VYUpdateManager::updateSelf);
        click(&notice, "closeButton");
        QVERIFY(!notice.isVisible());
        QCOMPARE(offers.count(), 0);
        QVERIFY(updateEvents().isEmpty());
    }

    // Close on an optional prompt: 10010, the download is cancelled and the forced
    // release is offered.
    void closeCancelsAndOffersTheForcedRelease()
    {
        VYPlacardDialog dialog(1, true);
        dialog.show();
        QSignalSpy offers(manager(), &VYUpdateManager::updateSelf);
        click(&dialog, "startButton");
        // The request has to reach the server before the prompt is closed, or the missing
        // connection afterwards would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 1, 10000);
        QCOMPARE(m_server->openConnectionCount(), 1);

        click(&dialog, "closeButton");
        QVERIFY(!dialog.isVisible());
        // 10012 comes from the start button, 10010 from closing.
        QCOMPARE(updateEvents(), (QList<int>{10012, 10010}));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnectionCount(), 0, 10000);
        QCOMPARE(offers.count(), 1);
        QCOMPARE(offers.first().first().toBool(), false);
    }

    // Escape rejects a closable prompt and nothing else: the download goes on, no event.
    void escapeOnAClosablePromptOnlyCloses()
    {
        VYPlacardDialog dialog(1, true);
        QSignalSpy offers(manager(), &VYUpdateManager::updateSelf);
        QSignalSpy ticks(manager(), &VYUpdateManager::didDownladoSize);
        VYModalAnswerer answerer;
        // Both the start and Escape happen inside exec(), so the download is already asked for
        // when the dialog is rejected.
        answerer.answerWith([&](QWidget *modal) {
            click(modal, "startButton");
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(updateEvents(), QList<int>{10012});
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 1, 10000);
        const int ticksAtClose = ticks.count();
        // Reports of progress that came before the close do not count: at least three more must
        // follow to show that the download lives on without its dialog.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > ticksAtClose + 2, 10000);
        QCOMPARE(m_server->openConnectionCount(), 1);
        QCOMPARE(offers.count(), 0);
    }

    // A forced prompt has no close button and Escape leaves it alone.
    void forcedPromptStaysOnEscape()
    {
        VYPlacardDialog dialog(1, false);
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("closeButton")));
        bool visibleAfterEscape = false;
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *modal) {
            QTest::keyClick(modal, Qt::Key_Escape);
            QTest::qWait(20);
            visibleAfterEscape = modal->isVisible();
            // Ends the dialog with a result that neither accepting nor rejecting gives, so exec()
            // returning 7 shows that it was not Escape that closed it.
            static_cast<QDialog *>(modal)->done(7);
        });
        QCOMPARE(dialog.exec(), 7);
        QVERIFY(visibleAfterEscape);
        QVERIFY(updateEvents().isEmpty());
    }

    // Confirm alone leads to the exit; closing the alert counts as Cancel.
    void forcedPromptExit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Exit confirmed") << int(VYModalAnswerer::Confirm) << true;
        QTest::newRow("Cancel") << int(VYModalAnswerer::Cancel) << false;
        QTest::newRow("alert closed") << int(VYModalAnswerer::CloseButton) << false;
    }

    // Exit asks first; confirmed, it sends 10011, hides the prompt and quits at once
    // (no main window) and again after the delay.
    void forcedPromptExit()
    {
        QFETCH(int, answer);
        QFETCH(bool, confirmed);

        VYPlacardDialog dialog(1, false);
        dialog.show();
        QCOMPARE(bar(&dialog)->exitButton()->text(), QStringLiteral("退出"));
        QString alertText;
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *alert) {
            // Joins the alert's texts with a bar after each, so the search for the title together
            // with its bar needs a label that ends there and is not met by the longer question.
            for (QLabel *label : alert->findChildren<QLabel *>())
                alertText += label->text() + QLatin1Char('|');
            VYModalAnswerer::actionFor(VYModalAnswerer::Answer(answer))(alert);
        });
        // Taken before the click, so the delay worked out below is never shorter than the real
        // one.
        const qint64 clickedAt = g_exitClock.elapsed();
        click(&dialog, "exitButton");
        QVERIFY(alertText.contains(QStringLiteral("退出|")));
        QVERIFY(alertText.contains(QStringLiteral("是否退出启动器？")));
        if (!confirmed) {
            QVERIFY(dialog.isVisible());
            QTest::qWait(200);
            QVERIFY(g_exits.isEmpty());
            QVERIFY(updateEvents().isEmpty());
            return;
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(updateEvents(), QList<int>{10011});
        // The first exit has been made by the time the click returns; the second is waited for and
        // must come at least 900 ms after the click.
        QCOMPARE(g_exits.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(g_exits.size(), 2, 10000);
        QCOMPARE(g_exits.at(0).code, 0);
        QCOMPARE(g_exits.at(1).code, 0);
        QVERIFY2(g_exits.at(1).atMs - clickedAt >= 900, qPrintable(QString::number(g_exits.at(1).atMs - clickedAt)));
        QVERIFY(m_log->contains(QStringLiteral("timeout :ready to delay exit application")));
    }

    // A start within a second of the last accepted one is refused: 10012 all the same,
    // the bar paused, no download.
    void continueRightAfterPauseStartsNothing()
    {
        VYPlacardDialog dialog(1, true);
        dialog.show();
        VYDownloadBottomWidget *bottom = bar(&dialog);
        click(&dialog, "startButton");
        QCOMPARE(bottom->state(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 1, 10000);

        m_clock->advance(400);
        click(&dialog, "startButton");   // pause
        QCOMPARE(bottom->state(), 3);
        // Pausing gives up the connection, so going on later needs a new request.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnectionCount(), 0, 10000);
        m_clock->advance(500);
        click(&dialog, "startButton");   // continue, 900 ms after the start
        QCOMPARE(bottom->state(), 3);
        QCOMPARE(bottom->startButton()->text(), QStringLiteral("继续"));
        // One event for the start and one for the refused continue; the pause sends none.
        QCOMPARE(updateEvents(), (QList<int>{10012, 10012}));
        // Real time, for a request that might still be on its way to the server.
        QTest::qWait(300);
        QCOMPARE(m_server->requests(installerPath()).size(), 1);

        // The second runs from the accepted start at 0 ms, not from the refused click at 900 ms:
        // 400 + 500 + 101 = 1001. Had the refusal begun a new second, this click would come after
        // 101 ms and be refused as well.
        m_clock->advance(101);
        click(&dialog, "startButton");   // 1001 ms after the start
        QCOMPARE(bottom->state(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 2, 10000);
    }

    // Stages the end of a download: the served bytes lie in the cache, the bar is set to its
    // downloading state and the signal is emitted by hand. The file is checked in the background,
    // so state 0, with the restart button, is waited for. The unused answer shows that no error
    // dialog opened, and 10015 is the one event.
    void finishedWithAGoodInstaller()
    {
        QVERIFY(vyWriteTestFile(cachePath(), m_installer->bytes));
        VYPlacardDialog dialog(1, false);
        dialog.show();
        bar(&dialog)->setState(2);
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::CloseButton);
        emit manager()->didFinished();
        QTRY_COMPARE_WITH_TIMEOUT(bar(&dialog)->state(), 0, 10000);
        QCOMPARE(answerer.pending(), 1);
        QCOMPARE(updateEvents(), QList<int>{10015});
    }

    // The finished download's installer is checked on a thread of its own (here one
    // that would read for hours): the window keeps answering, Start waits for the
    // answer instead of downloading, and closing the prompt ends the check.
    void installerCheckLeavesTheWindowFree()
    {
        // 2 to the power of 36, or 68719476736 bytes. The cast comes before the shift because the
        // value does not fit in a 32-bit int.
        constexpr qint64 kHugeInstaller = qint64(1) << 36;
        VYUpdateModel *release = manager()->selectedRelease();
        const qint64 listedSize = release->installerSize;
        // The listed size is made equal to the file's, so that comparing sizes can't settle the
        // check early.
        release->installerSize = kHugeInstaller;
        QVERIFY(VYHostileFile::place(cachePath(), VYHostileFile::Oversized, kHugeInstaller));
        {
            const VYHangWatchdog guard("the check of a finished download");
            VYModalAnswerer answerer;
            answerer.answer(VYModalAnswerer::CloseButton);
            auto dialog = std::make_unique<VYPlacardDialog>(1, true);
            dialog->show();
            bar(dialog.get())->setState(2);
            emit manager()->didFinished();
            click(dialog.get(), "startButton"); // pause
            QCOMPARE(bar(dialog.get())->state(), 3);
            // Takes the clock past the limit on quick restarts. If no download follows the click,
            // the check under way is the reason and not that limit.
            m_clock->advance(5000);
            click(dialog.get(), "startButton"); // continue
            QCOMPARE(bar(dialog.get())->state(), 2);
            QTest::qWait(300);
            // No trial began to read the installer, none asked for it.
            QVERIFY(!m_log->contains(QStringLiteral("cachePath ") + cachePath()));
            QCOMPARE(m_server->requestCount(), 0);
            QCOMPARE(answerer.pending(), 1);
            // Destroys the prompt in the middle of the check while the watchdog still guards, so
            // an end that waited for the whole file to be read would be noticed.
            dialog.reset();
        }
        // The release is shared with the tests that follow, which need its true size.
        release->installerSize = listedSize;
        QCOMPARE(QFileInfo(cachePath()).size(), kHugeInstaller);
        // The one event is that of the continue click: a check cut short reports neither success
        // nor failure.
        QCOMPARE(updateEvents(), QList<int>{10012});
    }

    // A bad installer: the error dialog over a shrunken prompt; Confirm deletes the
    // file, reports it and downloads again from zero at the old place and size.
    void badInstallerRetried()
    {
        // Neither the size nor the MD5 of the served installer, so the check has to fail.
        QVERIFY(vyWriteTestFile(cachePath(), "not the installer"));
        VYPlacardDialog dialog(1, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Noted while the prompt is on the screen, to compare with its place and size after it has
        // been shrunk and restored.
        const QRect geometry = dialog.geometry();
        bar(&dialog)->setState(2);

        bool installError = false;
        bool goneOnConfirm = false;
        QSize sizeMeanwhile;
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *modal) {
            auto *error = qobject_cast<VYErrorDialog *>(modal);
            installError = error && error->isInstall();
            sizeMeanwhile = dialog.size();
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
            // Looked at here: the retried download soon makes the file anew.
            goneOnConfirm = !QFile::exists(cachePath());
        });
        emit manager()->didFinished();
        // The check runs on its own thread, so the error dialog opens some time after the signal;
        // the lambda sets the flag when it does.
        QTRY_VERIFY_WITH_TIMEOUT(installError, 10000);
        QCOMPARE(sizeMeanwhile, QSize(1, 1));
        QCOMPARE(dialog.geometry(), geometry);
        QVERIFY(goneOnConfirm);
        QVERIFY(m_log->contains(QStringLiteral("succeed in delete file:") + cachePath()));
        // First the failure, then the new start that Confirm brings about.
        QCOMPARE(updateEvents(), (QList<int>{10014, 10012}));
        const QJsonObject fail = m_track->events(VYTrackEventId::StarterUpdateFail).first();
        QCOMPARE(fail.value("code").toInt(), -1);
        QCOMPARE(fail.value("msg").toString(), QStringLiteral("md5_error"));
        QCOMPARE(bar(&dialog)->state(), 2);
        // The count starts at zero, so nothing of the bad file is taken over.
        QVERIFY(bar(&dialog)->progressBar()->rightText().startsWith(QLatin1String("0K/")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 1, 10000);
    }

    // Closing the error dialog instead closes the prompt and offers the forced release.
    void badInstallerNotRetried()
    {
        QVERIFY(vyWriteTestFile(cachePath(), "not the installer"));
        VYPlacardDialog dialog(1, true);
        dialog.show();
        bar(&dialog)->setState(2);
        QSignalSpy offers(manager(), &VYUpdateManager::updateSelf);
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::CloseButton);
        emit manager()->didFinished();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 10000);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(offers.count(), 1);
        QCOMPARE(offers.first().first().toBool(), false);
        // Unlike after Confirm, the bad file stays where it is and no failure is reported.
        QVERIFY(QFile::exists(cachePath()));
        QVERIFY(updateEvents().isEmpty());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // A valid cached installer: the first "更新" starts it with "install" (after giving
    // it the execute bit) and the launcher quits; nothing is downloaded.
    void directInstallStartsTheInstaller()
    {
        QVERIFY(vyWriteTestFile(cachePath(), kScriptInstaller));
        // Written without the execute bit, so the script can run only if the launcher adds it.
        QVERIFY(QFile::setPermissions(cachePath(), QFile::ReadOwner | QFile::WriteOwner));
        VYPlacardDialog dialog(1, true);
        dialog.setDirectInstall(true);
        // From here the release carries the script's MD5, so the check before the start accepts
        // the file. The old value returns at the end of the test.
        const InstallerNamed named(kScriptInstaller);
        dialog.show();
        click(&dialog, "startButton");
        // 10012 for the click, then 10016 for the installer that was started.
        QCOMPARE(updateEvents(), (QList<int>{10012, 10016}));
        QCOMPARE(g_exits.size(), 1);
        QCOMPARE(g_exits.first().code, 0);
        // The script writes under another name and renames the file when done, so once this name
        // exists the content is complete.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cachePath() + QStringLiteral(".args")), 10000);
        // The script puts a bar after each argument, so this shows exactly one argument,
        // "install".
        QCOMPARE(vyReadTestFile(cachePath() + QStringLiteral(".args")), QByteArray("install|"));
        // cleanup() removes the installer alone, and a file left here would spoil the later check
        // that nothing was started.
        QFile::remove(cachePath() + QStringLiteral(".args"));
        QCOMPARE(m_server->requestCount(), 0);
    }

    // The state afterwards is the one the step began from: 1 with the start button, 0 with the
    // restart button.
    void installerThatCannotStart_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("stateAfter");
        QTest::newRow("direct install") << true << 1;
        QTest::newRow("restart button") << false << 0;
    }

    // The installer error shows, the launcher keeps running and the prompt offers the
    // same step again.
    void installerThatCannotStart()
    {
        QFETCH(bool, direct);
        QFETCH(int, stateAfter);
        QVERIFY(vyWriteTestFile(cachePath(), QByteArray("\x01\x02 neither a script nor a program")));
        VYPlacardDialog dialog(1, false);
        dialog.setDirectInstall(direct);
        // The MD5 is taken from the file itself, so the check passes and the failure comes from
        // the attempt to start it.
        const InstallerNamed named(vyReadTestFile(cachePath()));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect geometry = dialog.geometry();
        if (!direct)
            bar(&dialog)->setState(0);

        const bool installError = clickAndConfirmInstallError(&dialog, direct ? "startButton" : "restartButton");
        QVERIFY(installError);
        QVERIFY(g_exits.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.geometry(), geometry);
        QCOMPARE(bar(&dialog)->state(), stateAfter);
        // 10016 belongs to a start that worked; a failed one is reported as ExeError with the path
        // and the reason.
        QVERIFY(m_track->events(VYTrackEventId::StarterUpdateReopen).isEmpty());
        const QList<QJsonObject> errors = m_track->events(VYTrackEventId::ExeError);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().value("msg").toString(), cachePath() + QStringLiteral(", failed to start"));
        // The file passed its check, so it is kept, and confirming the error does not delete it as
        // it would after an MD5 error.
        QVERIFY(QFile::exists(cachePath()));
    }

    // Two ways to start the installer, each with two ways in which the file can change.
    void installerChangedAfterItsCheck_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("link");
        QTest::newRow("direct install, one byte changed") << true << false;
        QTest::newRow("direct install, link to the installer") << true << true;
        QTest::newRow("restart, one byte changed") << false << false;
        QTest::newRow("restart, link to the installer") << false << true;
    }

    // The cached installer checked before the prompt (or after its download) changes
    // before the start: a byte of it, or a link put in its place. Nothing is started
    // or made executable; the installation error deletes what lies there (the link,
    // not its target), reports it and downloads again.
    void installerChangedAfterItsCheck()
    {
        QFETCH(bool, direct);
        QFETCH(bool, link);
        const QString target = m_roots->root() + QStringLiteral("/elsewhere/setup.bin");
        if (link) {
            QVERIFY(vyWriteTestFile(target, kScriptInstaller));
            // The target has no execute bit either, so the check at the end can tell whether one
            // was added through the link.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(QFile::link(target, cachePath()));
        } else {
            QByteArray changed = kScriptInstaller;
            // The last byte is the newline, so this replaces the closing quote before it. The
            // length stays the same, and only the content tells the two files apart.
            changed[changed.size() - 2] = '#';
            QVERIFY(vyWriteTestFile(cachePath(), changed));
        }
        VYPlacardDialog dialog(1, true);
        dialog.setDirectInstall(direct);
        // The MD5 of the unchanged script. Read through the link the bytes would match it, so in
        // the link rows the refusal has to come from the link itself.
        const InstallerNamed named(kScriptInstaller);
        dialog.show();
        if (!direct)
            bar(&dialog)->setState(0);

        const bool installError = clickAndConfirmInstallError(&dialog, direct ? "startButton" : "restartButton");

        QVERIFY(installError);
        QVERIFY(g_exits.isEmpty());
        QVERIFY(m_track->events(VYTrackEventId::StarterUpdateReopen).isEmpty());
        // The start button sends 10012 before the check, the restart button does not. After that
        // both go the same way: 10014 for the failure and 10012 for the new download.
        QCOMPARE(updateEvents(), direct ? (QList<int>{10012, 10014, 10012}) : (QList<int>{10014, 10012}));
        QCOMPARE(m_track->events(VYTrackEventId::StarterUpdateFail).first().value("msg").toString(),
                 QStringLiteral("md5_error"));
        // Deleted; the download that follows may have begun a new, empty file there.
        QVERIFY(m_log->contains(QStringLiteral("succeed in delete file:") + cachePath()));
        QVERIFY(!QFileInfo(cachePath()).isSymLink());
        QVERIFY(vyReadTestFile(cachePath()).isEmpty());
        if (link) {
            // Removing the link must leave its target as it was, in content and in permissions.
            QCOMPARE(vyReadTestFile(target), kScriptInstaller);
            QVERIFY(!(QFileInfo(target).permissions() & QFile::ExeOwner));
        }
        QCOMPARE(bar(&dialog)->state(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(installerPath()).size(), 1, 10000);
        // The script writes beside the path it was started by, so both the cache path and the
        // link's target are looked at.
        QVERIFY(!QFile::exists(cachePath() + QStringLiteral(".args")));
        QVERIFY(!QFile::exists(target + QStringLiteral(".args")));
    }

    // The translator is loaded but not installed, so the other tests keep seeing the Chinese
    // source texts. A text is found by its context and its exact source string; when either has
    // changed, translate() returns an empty string and the comparison fails.
    void englishTexts()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/vy/lanague/lanague_en.qm")));
        QCOMPARE(english.translate("VYPlacardDialog", "退出"), QStringLiteral("Exit"));
        QCOMPARE(english.translate("VYPlacardDialog", "是否退出启动器？"), QStringLiteral("Close the launcher?"));
        QCOMPARE(english.translate("VYStartupGame", "游戏版本更新"), QStringLiteral("Game version update"));
    }
};

QTEST_MAIN(TstVYPlacardDialog)
#include "tst_vyplacarddialog.moc"
