/*
 * Drives a real home window against a local HTTP server and reads the results from log lines,
 * tracked events and the state of the window's panels. Creating the window sends the index and
 * news requests, so a test sets the server's answers first and calls openWindow() afterwards.
 * Update prompts and animation results are triggered by emitting the update manager's signals by
 * hand. The server and the captures are shared by the tests: init() empties them and cleanup()
 * destroys the window. The retry intervals are static values, shortened once before the first
 * window exists.
 */
#include "System/VYAppInfo.h"
#include "Thread/VYUpdateMD5Thread.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeStartupChecks.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Home/VYNewsHomeWidget.h"
#include "Widget/Home/VYScrollView.h"
#include "Widget/Home/VYSelfUpdatePrompt.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestFiles.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {
// Retry k waits k units, so the five retries take at least 300 + 600 + 900 + 1200 + 1500 = 4500
// ms. Raising this value lengthens the whole run and eats into the 30-second limits.
constexpr int kUnitMs = 300;
constexpr int kNewsRetryMs = 200;

QString indexPath()
{
    // The host is only there to make a complete URL: path() drops it and leaves the form under
    // which the server files its requests.
    return QUrl(QStringLiteral("http://h/pcstarter/prod/starter/%1/%2/index.json")
                    .arg(VYAppInfo::instance()->getAppId())
                    .arg(VYAppInfo::instance()->getGameId()))
        .path();
}

QString newsPath()
{
    // Taken from the URL the launcher itself uses, without host or query, so the test follows if
    // that address changes.
    return QUrl(VYAppInfo::instance()->getNewsMenuUrl()).path();
}

// A launcher index that offers nothing (both releases are the launcher's own version)
// and switches the animation off.
QByteArray launcherIndex(int crashSwitch)
{
    const QByteArray release = "{'version': '1.4.2.0', 'installer': 'setup.bin', 'installerMD5': "
                               "'0123456789abcdef0123456789abcdef', 'installerSize': 10, "
                               "'changelog': {'en': 'notes'}, 'cdnList': []}";
    QByteArray text = "{'default': " + release + ", 'optional': " + release
        + ", 'crashInitSwitch': " + QByteArray::number(crashSwitch)
        + ", 'animateBgSwitch': 0, 'resourcesGray': {'grayUrl': '', 'graySwitch': 0}}";
    // The JSON is written with apostrophes to stay readable, and each one becomes a double quote
    // here. No value may therefore contain an apostrophe of its own.
    return text.replace('\'', '"');
}

// Two categories with one article each, and one banner whose picture is at bannerUrl.
QByteArray newsDocument(const QString &bannerUrl)
{
    // An article belongs to the category whose contentId equals its articleType: n1 goes under
    // News, e1 under Events. The banner's URL passes through the quote replacement too, so it must
    // not hold an apostrophe.
    QByteArray text = "{'picture': [{'pictureType': 8, 'imgUrl': '" + bannerUrl.toUtf8()
        + "', 'clickUrl': 'https://www.trevanis-ashmoor.example/a', 'gameId': 1}], "
          "'articleType': [{'contentLabel': 'News', 'contentId': 1}, {'contentLabel': 'Events', 'contentId': 2}], "
          "'article': [{'articleTitle': 'n1', 'startTime': '2026-12-01 10:00:00', 'articleId': 11, 'articleType': 1},"
          "{'articleTitle': 'e1', 'startTime': '2026-12-02 10:00:00', 'articleId': 21, 'articleType': 2}]}";
    return text.replace('\'', '"');
}

// The times at which the server read the first count requests for a path
// (receivedAtMs: taken before it answered, so a busy machine can only lengthen the
// gaps), or of those that came within timeoutMs.
QList<qint64> waitForRequests(const VYTestHttpServer &server, const QString &path, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() keeps the event loop turning, without which the window's timers and replies would
    // stand still. A count of 0 returns an empty list at once.
    while (server.requests(path).size() < count && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    QList<qint64> times;
    // More requests than asked for may have arrived by now; mid() cuts the list to the first
    // count.
    for (const VYTestHttpServer::Request &request : server.requests(path).mid(0, count))
        times.append(request.receivedAtMs);
    return times;
}

// The times (ms since the epoch) written in the log lines that hold text, in order.
QList<qint64> lineTimes(const VYLogCapture &log, const char *text)
{
    QList<qint64> times;
    for (const VYLogCapture::Line &line : log.lines()) {
        if (!line.text.contains(text))
            continue;
        // The stamp begins right after the first "][" of the line. Its format yyyy-MM-dd
        // hh:mm:ss:zzz is 10 + 1 + 8 + 1 + 3 = 23 characters long; a change to the log format
        // breaks this cut.
        const QByteArray stamp = line.text.mid(line.text.indexOf("][") + 2, 23);
        times.append(QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))
                         .toMSecsSinceEpoch());
    }
    return times;
}

QStringList crashSwitchEvents(const VYTrackCapture &tracks)
{
    QStringList events;
    for (const QJsonObject &event : tracks.events(10042)) {
        // Code and message are joined, as in "0|selfUpdate success", so one comparison checks
        // both. toString() gives an empty string for a JSON number, so the code has to be sent as
        // text.
        events.append(event.value(QStringLiteral("crash_switch_code")).toString() + QLatin1Char('|')
                      + event.value(QStringLiteral("crash_switch_msg")).toString());
    }
    return events;
}

// The check thread of the update prompt, held before its run until released.
QSemaphore g_md5Release;
// The semaphore starts empty and each run takes one permit, so a test decides when a check may
// proceed by calling release() once per thread.
class HeldMd5Thread : public VYUpdateMD5Thread
{
public:
    using VYUpdateMD5Thread::VYUpdateMD5Thread;

protected:
    void run() override
    {
        // Never for ever: a thread deleted while held shows as a failure, not a hang.
        g_md5Release.tryAcquire(1, 5000);
        VYUpdateMD5Thread::run();
    }
};
// Has the signature that setMd5ThreadFactory() takes, so the prompt creates held threads in place
// of its usual ones.
VYUpdateMD5Thread *newHeldMd5Thread(VYUpdateModel *model)
{
    return new HeldMd5Thread(model);
}
}

class TstVYHomeStartup : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYTestHttpServer m_server;
    VYLogCapture m_log;
    VYTrackCapture m_tracks;
    // Declared last and so destroyed first: should a window still be open at the end, it goes
    // before the server and the captures it works with.
    std::unique_ptr<VYHomeWidget> m_home;

    void openWindow() { m_home = std::make_unique<VYHomeWidget>(); }

private slots:
    void initTestCase()
    {
        // The server's port is known only at run time, so the launcher's hosts are set here,
        // before a window reads them.
        QVERIFY(vyPointLauncherHostsAt(m_roots, m_server.url(QString())));
        VYHomeStartupChecks::s_versionRetryUnitMs = kUnitMs;
        VYHomeStartupChecks::s_newsRetryMs = kNewsRetryMs;
        m_server.addFile(QStringLiteral("/banner.png"), vyPngBytes(QSize(454, 240), qRgb(0, 128, 128)));
    }

    void init()
    {
        // A failure status set by an earlier test would otherwise carry over and hide the file
        // added next.
        m_server.clearBehaviour(indexPath());
        // An index that does not parse is logged and not asked for again, so tests about news,
        // prompts or animation are not disturbed by index retries or by an update on offer.
        m_server.addFile(indexPath(), "not an index");
        m_server.clearRequests();
        m_log.clear();
        m_tracks.clear();
    }

    void cleanup()
    {
        // Destroying the window here also ends its pending retries, which could otherwise add
        // requests and events to the next test's counts.
        m_home.reset();
        VYUIManager::instance()->setHomeWidget(nullptr);
        // Null brings back the prompt's own threads; a factory left in place would make later
        // checks wait for a permit nobody gives.
        VYSelfUpdatePrompt::setMd5ThreadFactory(nullptr);
    }

    void indexRequestGivesUpAfterFiveRetries()
    {
        VYTestHttpServer::Behaviour failing;
        failing.status = 500;
        m_server.setBehaviour(indexPath(), failing);
        openWindow();
        // Six failures are the first attempt and its five retries.
        QTRY_COMPARE_WITH_TIMEOUT(lineTimes(m_log, "failed to download RemoteVersion errCode:500").size(), 6, 30000);
        // When each attempt began (it takes the next address) and when each failure
        // was handled, as the log lines say: a retry's pause is the time between the two.
        const QList<qint64> attempts = lineTimes(m_log, "SelfUpdateResUrl:");
        const QList<qint64> failures = lineTimes(m_log, "failed to download RemoteVersion errCode:500");
        QCOMPARE(failures.size(), 6);
        QCOMPARE(attempts.size(), 6);
        QCOMPARE(m_server.requests(indexPath()).size(), 6);
        // Retry k starts no sooner than k units after the failure before it (how much
        // later depends on the machine's load, so only the lower bound is asserted).
        for (int k = 1; k <= 5; ++k) {
            // Attempt k is the one that follows failure k - 1. For k = 2 that is the third attempt
            // minus the second failure, which must be at least 600 ms.
            const qint64 pause = attempts.at(k) - failures.at(k - 1);
            QVERIFY2(pause >= k * kUnitMs,
                     qPrintable(QStringLiteral("retry %1 after %2 ms").arg(k).arg(pause)));
        }
        QTRY_COMPARE(crashSwitchEvents(m_tracks).size(), 1);
        // A sixth retry would follow after 6 units, 1800 ms. Waiting 7 units, 2100 ms, is long
        // enough to see it if it came.
        QTest::qWait(7 * kUnitMs);
        QCOMPARE(m_server.requests(indexPath()).size(), 6);
        const QStringList events = crashSwitchEvents(m_tracks);
        QCOMPARE(events.size(), 1);
        // The report has crash switch 0, as no index arrived to set another value, and carries the
        // HTTP reason text of the last failure.
        QVERIFY2(events.first().startsWith(QStringLiteral("0|selfUpdate failed:"))
                     && events.first().contains(QStringLiteral("Internal Server Error")),
                 qPrintable(events.first()));
        // The logged count is the number of retries made before that attempt, so the first failure
        // says 0 and the last 5, each exactly once.
        for (int tryCount = 0; tryCount <= 5; ++tryCount) {
            QCOMPARE(m_log.count(QStringLiteral("failed to download RemoteVersion errCode:500,tryCount:%1").arg(tryCount)),
                     1);
        }
        QCOMPARE(m_home->getStartupChecks()->tryCount(), 5);
    }

    void indexArrivesAfterFailures_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("crashSwitch");
        // Two failures mean that attempts 1 and 2 get status 500 and the third receives the index,
        // with a logged count of 2.
        QTest::newRow("third attempt") << 2 << 0;
        QTest::newRow("first attempt, crash monitor on") << 0 << 1;
    }

    void indexArrivesAfterFailures()
    {
        QFETCH(int, failures);
        QFETCH(int, crashSwitch);
        // The index is in place from the start; while the failing behaviour is set, it takes
        // precedence over the file.
        m_server.addFile(indexPath(), launcherIndex(crashSwitch));
        VYTestHttpServer::Behaviour failing;
        failing.status = 500;
        if (failures > 0)
            m_server.setBehaviour(indexPath(), failing);
        openWindow();
        // After the second failure the launcher pauses for two units, 600 ms, which leaves time to
        // lift the failure before the third attempt. With no failures the call returns
        // immediately.
        QCOMPARE(waitForRequests(m_server, indexPath(), failures, 30000).size(), failures);
        m_server.clearBehaviour(indexPath());

        // On success the event's code is the index's crashInitSwitch, so the two rows expect 0 and
        // 1.
        QTRY_COMPARE(crashSwitchEvents(m_tracks),
                     QStringList{QStringLiteral("%1|selfUpdate success").arg(crashSwitch)});
        QVERIFY(m_log.contains(QStringLiteral("succeed in checkInstaller, ver:1.4.2.0 ,crashSwitch:%1,tryCount:%2")
                                   .arg(crashSwitch)
                                   .arg(failures)));
        // Six units exceed the longest pause, five, so a retry still scheduled after the success
        // would show up as an extra request.
        QTest::qWait(6 * kUnitMs);
        QCOMPARE(m_server.requests(indexPath()).size(), failures + 1);
        QCOMPARE(crashSwitchEvents(m_tracks).size(), 1);
    }

    void unparsableIndexIsOnlyLogged()
    {
        m_server.addFile(indexPath(), "not an index");
        openWindow();
        QTRY_VERIFY(m_log.contains(QStringLiteral("failed to parse RemoteVersion : not an index")));
        // The first retry would come after one unit; three units of silence show that none was
        // scheduled.
        QTest::qWait(3 * kUnitMs);
        QCOMPARE(m_server.requests(indexPath()).size(), 1);
        // Neither success nor failure is reported: an answer that arrived but cannot be parsed
        // does not count as a failed download.
        QVERIFY(crashSwitchEvents(m_tracks).isEmpty());
    }

    void newsIsRetriedUntilItParses()
    {
        m_server.addFile(newsPath(), "no news today");
        openWindow();
        // Two requests give one gap. With a retry time of 200 ms it must be at least 200 * 95 /
        // 100 = 190 ms.
        const QList<qint64> times = waitForRequests(m_server, newsPath(), 2, 30000);
        QCOMPARE(times.size(), 2);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(times.at(1) - times.at(0) >= kNewsRetryMs * 95 / 100,
                 qPrintable(QString::number(times.at(1) - times.at(0))));
        QTRY_COMPARE(m_tracks.events(10008).size(), 2);
        const QJsonObject failure = m_tracks.events(10008).first();
        // The default of -1 keeps a missing code from passing as 0.
        QCOMPARE(failure.value(QStringLiteral("code")).toInt(-1), 0);
        QCOMPARE(failure.value(QStringLiteral("msg")).toString(), QStringLiteral("no news today"));
        QVERIFY(m_log.contains(QStringLiteral("retry NewsData")));
        QVERIFY(m_tracks.events(10007).isEmpty());

        // The window is still retrying, so exchanging the file is enough: the next retry picks up
        // the valid document.
        m_server.addFile(newsPath(), newsDocument(m_server.url(QStringLiteral("/banner.png"))));
        VYHomeMainWidget *column = m_home->getHomeMainWidget();
        QTRY_COMPARE(m_tracks.events(10007).size(), 1);
        QCOMPARE(column->getGameHomeWidget()->tabButtons().size(), 2);
        // The banner's picture is a separate download that ends after the news has been parsed, so
        // the page has to be waited for, unlike the tabs.
        QTRY_COMPARE(column->getNewsHomeWidget()->scrollView()->pageCount(), 1);
        const int requests = m_server.requests(newsPath()).size();
        // Two retry intervals without a new request show that the retries stop once a document has
        // parsed.
        QTest::qWait(2 * kNewsRetryMs);
        QCOMPARE(m_server.requests(newsPath()).size(), requests);

        // A later check whose answer does not parse: the panels are cleared before the
        // parse and the tabs filled again from the document kept; no banner is loaded.
        m_server.addFile(newsPath(), "no news today");
        m_home->checkNewsResourceData();
        QTRY_COMPARE(m_tracks.events(10008).size(), 3);
        QCOMPARE(column->getGameHomeWidget()->tabButtons().size(), 2);
        QCOMPARE(column->getNewsHomeWidget()->scrollView()->pageCount(), 0);
    }

    void updatePromptOpensTheDialogAfterTheCheck_data()
    {
        QTest::addColumn<bool>("optional");
        QTest::newRow("optional") << true;
        QTest::newRow("forced") << false;
    }

    void updatePromptOpensTheDialogAfterTheCheck()
    {
        QFETCH(bool, optional);
        openWindow();
        // The answers must be queued before the signal is emitted, because the dialog is modal and
        // the test function cannot go on while it is open.
        VYModalAnswerer answerer;
        // What each dialog showed: its kind, whether it can be closed, title and notes.
        QStringList seen;
        answerer.answerWith([&seen, optional](QWidget *modal) {
            // A modal of another kind leaves the first part empty, so the comparison fails with a
            // readable text instead of a null pointer.
            QStringList shown{qobject_cast<VYPlacardDialog *>(modal) ? QStringLiteral("update dialog") : QString()};
            QAbstractButton *close = VYModalAnswerer::button(modal, "closeButton");
            // A missing close button and a hidden one both count as forced.
            shown << (close && close->isVisible() ? QStringLiteral("closable") : QStringLiteral("forced"));
            for (const QLabel *label : modal->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("启动器版本更新"))
                    shown << label->text();
            }
            if (const auto *notes = modal->findChild<QTextEdit *>(QStringLiteral("notesText")))
                shown << notes->toPlainText();
            seen << shown.join(QLatin1Char('|'));
            // The forced dialog offers no close button to press, so it is ended through done();
            // otherwise it would stay open and block the test.
            if (optional)
                VYModalAnswerer::actionFor(VYModalAnswerer::CloseButton)(modal);
            else
                qobject_cast<QDialog *>(modal)->done(QDialog::Rejected);
        });
        emit VYUpdateManager::instance()->updateSelf(optional, QStringLiteral("notes"));
        // The signal only starts the check thread. Its result comes back through the event loop,
        // which has not run yet, so nothing may have been shown at this point.
        QVERIFY(m_tracks.events(10009).isEmpty());
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first(), QStringLiteral("update dialog|%1|启动器版本更新|notes")
                                   .arg(optional ? QStringLiteral("closable") : QStringLiteral("forced")));
        const QList<QJsonObject> shown = m_tracks.events(10009);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().value(QStringLiteral("code")).toInt(-1), 0);
        QCOMPARE(shown.first().value(QStringLiteral("msg")).toString(),
                 optional ? QStringLiteral("optional") : QStringLiteral("default"));
        QVERIFY(shown.first().contains(QStringLiteral("starter_targetVersion")));
        QVERIFY(m_log.contains(QStringLiteral("updateSelf bDirectInstall:0")));
    }

    void secondPromptReplacesTheFirstCheck_data()
    {
        QTest::addColumn<bool>("firstFinished");
        QTest::newRow("first check still running") << false;
        QTest::newRow("first result not yet delivered") << true;
    }

    void secondPromptReplacesTheFirstCheck()
    {
        QFETCH(bool, firstFinished);
        // Must be set before the signal, since the prompt creates its thread while the signal is
        // being handled.
        VYSelfUpdatePrompt::setMd5ThreadFactory(&newHeldMd5Thread);
        openWindow();
        VYModalAnswerer answerer;
        int dialogs = 0;
        // A second answer, so that a second dialog would be counted, not left open.
        for (int i = 0; i < 2; ++i) {
            answerer.answerWith([&dialogs](QWidget *modal) {
                ++dialogs;
                qobject_cast<QDialog *>(modal)->done(QDialog::Rejected);
            });
        }
        VYUpdateManager *manager = VYUpdateManager::instance();
        VYSelfUpdatePrompt *prompt = m_home->getUpdatePrompt();

        emit manager->updateSelf(true, QStringLiteral("first"));
        // A QPointer turns null when the thread object is deleted, which is how the test later
        // sees that the replaced thread was disposed of.
        QPointer<VYUpdateMD5Thread> first = prompt->md5Thread();
        QVERIFY(first);
        if (firstFinished) {
            // The thread may finish, but wait() runs no event loop, so its result stays queued for
            // the GUI thread. The second prompt then arrives with that result still undelivered.
            g_md5Release.release();
            QVERIFY(first->wait(5000));
        }
        emit manager->updateSelf(false, QStringLiteral("second"));
        QVERIFY(prompt->md5Thread() != first);
        if (!firstFinished) {
            // Replaced while it runs: kept until its run has ended.
            QTest::qWait(50);
            // Deleting a QThread that is still running aborts the program, so the prompt has to
            // hold on to the replaced one.
            QVERIFY(first);
            QVERIFY(first->isRunning());
            g_md5Release.release();
        }
        // This permit is for the second thread. Either row releases two in all, one per thread, so
        // none is left over for the next row.
        g_md5Release.release();

        QTRY_COMPARE(dialogs, 1);
        QTRY_VERIFY(!first);
        // Time for a late dialog from the replaced check to appear; the queued second answer would
        // close and count it.
        QTest::qWait(100);
        QCOMPARE(dialogs, 1);
        const QList<QJsonObject> shown = m_tracks.events(10009);
        QCOMPARE(shown.size(), 1);
        // "default" belongs to the second signal, sent with optional false; the first would have
        // reported "optional".
        QCOMPARE(shown.first().value(QStringLiteral("msg")).toString(), QStringLiteral("default"));
    }

    void animationResultReachesThePlayer()
    {
        openWindow();
        VYAnimateBgPlayer *player = m_home->getAnimateBgPlayer();
        VYUpdateManager *manager = VYUpdateManager::instance();
        const QString folder = m_roots.root() + QStringLiteral("/frames");
        // The player obeys the switch in the index as well as the download result, so the switch
        // has to be on first.
        QCOMPARE(manager->addRemoteVersionData(QStringLiteral("{\"animateBgSwitch\": 1}")), 0);

        // 25 * 4 gives the 100 frames expected below and 1000 / 25 the interval of 40 ms. The
        // folder is never created here, as only the player's settings are read. They are checked
        // without waiting, so the signal must be handled directly.
        emit manager->didDownloadAnimationRes(true, folder, 25, 4);
        QVERIFY(player->isOn());
        QCOMPARE(player->animatePath(), folder);
        QCOMPARE(player->frameCount(), 100);
        QCOMPARE(player->timerInterval(), 40);

        // A failed download turns a playing animation off, even with the same folder and numbers.
        emit manager->didDownloadAnimationRes(false, folder, 25, 4);
        QVERIFY(!player->isOn());

        // The launcher index switches the animation off: a download that succeeded
        // does not switch it on.
        QCOMPARE(manager->addRemoteVersionData(QStringLiteral("{\"animateBgSwitch\": 0}")), 0);
        emit manager->didDownloadAnimationRes(true, folder, 25, 4);
        QVERIFY(!player->isOn());
    }
};

// QTEST_MAIN supplies the application object the widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstVYHomeStartup)
#include "tst_vyhomestartup.moc"
