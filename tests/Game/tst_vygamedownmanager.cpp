/*
 * Drives the shared VYGameDownManager by hand: a test clock stands in for time, ticks are called
 * directly, and log lines, tracking events and signals are captured for comparison. A tick joins
 * the sizes held by VYGameFileManager with the bytes reported to the manager and sends the panel
 * progress, speed, time left and size text. init() resets speed, progress, timer, log and events
 * before each case. The stored download time, the file queue, the folders and the dialogs live on
 * between cases, so some cases depend on the order of the slots or tidy up after themselves.
 */
#include "File/VYFilePreference.h"
#include "File/VYGameDownloadParams.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "System/VYSystem.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/Home/Log/VYLogDialog.h"
#include "Widget/VYUIManager.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLockProbe.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QUuid>
#include <QtTest>
#include <cerrno>
#include <memory>

namespace {
constexpr int kLevelI = 1;
constexpr int kLevelE = 3;
// On the loopback, so threads set going by a start ask no outside server. The closing slash is
// needed because "res/" is appended directly.
const QString kCdn = QStringLiteral("http://127.0.0.1:1/");
const QDateTime kT0(QDate(2024, 3, 1), QTime(12, 0, 0));

QString storedDownloadTime()
{
    // A failed read leaves the text empty, which toLongLong() in the callers turns into 0.
    QString text;
    VYGameDownloadParams::instance()->readParams(QStringLiteral("downloadTime"), text);
    return text;
}

void setSizes(qint64 total, qint64 done)
{
    VYGameFileManager::instance()->setLocalSize(total, done);
}

QStringList exeErrorMessages(const VYTrackCapture &capture)
{
    // Callers compare the whole list, so an unexpected further error fails a case just as a
    // missing one does.
    QStringList messages;
    for (const QJsonObject &event : capture.events(90001))
        messages << event.value(QStringLiteral("msg")).toString();
    return messages;
}
}

class TstVYGameDownManager : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    // Begins at tick count 1000 and date kT0. Cases about speed and throttling move the tick
    // count; cases about the stored download time set the date.
    VYTestClock m_clock{1000, kT0};
    VYLogCapture m_log;
    VYTrackCapture m_tracks;
    // Fetched in initTestCase() once the stored time and the file list are in place; the test does
    // not own it.
    VYGameDownManager *m_manager = nullptr;

    // One tick, with the values it sent the panel.
    QList<QVariant> tick()
    {
        QSignalSpy spy(m_manager, &VYGameDownManager::updateDownloadUISpeed);
        m_manager->onDownloadInfoTimer();
        // Anything but exactly one signal gives an empty list, whose value(n) is an invalid
        // QVariant, so the caller's comparison fails. The order is progress, speed, time left,
        // sizes.
        return spy.size() == 1 ? spy.first() : QList<QVariant>();
    }

    // A speed of bytesPerSecond, measured over one second of a new window.
    void giveSpeed(qint64 bytesPerSecond)
    {
        m_manager->resetSpeed();
        // The first argument feeds the speed and the second the progress, so a speed can be given
        // here without moving the progress.
        m_manager->addProgressDownloadSize(bytesPerSecond, 0);
        m_clock.advance(1000);
        tick();
    }

    void startWithChosenCdn(bool bContinue)
    {
        // With the address set beforehand, the start reaches VYGameDownloading within the call, as
        // startDownloadEvents() checks.
        VYGameFileDataManager::instance()->setCdnUrl(kCdn);
        m_manager->startDownload(bContinue);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        VYGameDownManager::s_infoTimerIntervalMs = 3600 * 1000;   // ticks run by hand unless a test shortens it
        // The base of the sums in the first case, stored before the manager is first fetched.
        QCOMPARE(VYGameDownloadParams::instance()->updateParams(QStringLiteral("downloadTime"), QStringLiteral("5000")), 0);
        VYGameTreeBuilder tree;
        tree.addCdn(kCdn).setVersion(QStringLiteral("2.3.4"));
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(QString::fromUtf8(tree.configJson())), 0);
        m_manager = VYGameDownManager::instance();
        // The 30 s window that speedIsAveragedOverTheWindow() counts on. It has to be checked
        // here, because init() clears the log before the first case.
        QVERIFY(m_log.contains(QStringLiteral("speedTimeInmsec:30000"), kLevelI));
    }

    void init()
    {
        m_manager->enableDownload(false);
        m_manager->stopDownloadInfoTimer();
        m_manager->resetSpeed();
        m_manager->resetProgress();
        // Cleared after the calls above, since they can log lines of their own, such as "stop
        // timer".
        m_log.clear();
        m_tracks.clear();
    }

    // Runs first: the stored total is loaded only while the one in memory is 0.
    void downloadTimeIsStoredWhileDownloadingAndOnStop()
    {
        m_clock.setNow(kT0);
        startWithChosenCdn(false);
        // The 60 calls reach 120 s and leave the stored 5000 alone, although they pass true. The
        // 61st call, at 122 s, stores the whole time at once.
        for (int call = 1; call <= 60; ++call) {
            m_clock.setNow(kT0.addSecs(2 * call));
            m_manager->flushDownloadTime(true);
        }
        QCOMPARE(storedDownloadTime(), QStringLiteral("5000"));
        m_clock.setNow(kT0.addSecs(122));
        m_manager->flushDownloadTime(false);
        QCOMPARE(storedDownloadTime(), QString::number(5000 + 122000));

        // Stopping stores without waiting for more calls: 5 s after the last store the total grows
        // from 127000 to 132000.
        m_clock.setNow(kT0.addSecs(127));
        m_manager->stopDownload();
        QCOMPARE(storedDownloadTime(), QString::number(5000 + 127000));
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));

        // Stopped: only a forced call (a tick in which bytes still arrived) stores.
        m_clock.setNow(kT0.addSecs(130));
        m_manager->flushDownloadTime(false);
        QCOMPARE(storedDownloadTime(), QString::number(5000 + 127000));
        m_manager->flushDownloadTime(true);
        QCOMPARE(storedDownloadTime(), QString::number(5000 + 130000));

        // An hour of pause is not download time.
        const QDateTime resumed = kT0.addSecs(130 + 3600);
        // The start measures from the resumed time, so the total becomes 5000 + 130000 + 122000 =
        // 257000, without the 3600 s between.
        m_clock.setNow(resumed);
        startWithChosenCdn(true);
        for (int call = 1; call <= 61; ++call) {
            m_clock.setNow(resumed.addSecs(2 * call));
            m_manager->flushDownloadTime(false);
        }
        QCOMPARE(storedDownloadTime(), QString::number(5000 + 130000 + 122000));
        m_manager->stopDownload();
    }

    void downloadTimeWriteFailureKeepsTheTotalInMemory()
    {
        m_clock.setNow(kT0);
        // Brings the stored total up to date at kT0, whatever the case before left, so that before
        // is a fixed base.
        m_manager->flushDownloadTime(true);
        const qint64 before = storedDownloadTime().toLongLong();
        m_clock.setNow(kT0.addSecs(2));
        {
            // With a limit of 0 bytes the record cannot be written. The block lifts the limit
            // again before the results are read.
            VYFileSizeLimit full(0);
            QVERIFY(full.isActive());
            m_manager->stopDownload();
        }
        QCOMPARE(storedDownloadTime().toLongLong(), before);
        QCOMPARE(exeErrorMessages(m_tracks), QStringList{QStringLiteral("update game download time error")});

        m_clock.setNow(kT0.addSecs(5));
        m_manager->flushDownloadTime(true);
        // The 2 s that could not be stored at the stop are not lost: they are written now with the
        // 3 s after them.
        QCOMPARE(storedDownloadTime().toLongLong(), before + 5000);
    }

    void speedIsAveragedOverTheWindow()
    {
        // While a download is enabled, ticks share one window. Units are 1024 bytes: 100000 B in 2
        // s is 50000 B/s, or 48.83K, and 400000 B over the full 30 s is 13333 B/s, or 13.02K.
        m_manager->enableDownload(true);
        m_manager->resetSpeed();
        m_manager->addProgressDownloadSize(100000, 0);
        m_clock.advance(2000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("48.83K"));   // 100000 B in 2 s
        m_manager->addProgressDownloadSize(300000, 0);
        m_clock.advance(2000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("97.66K"));   // 400000 B in 4 s
        m_clock.advance(26000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("13.02K"));   // the whole 30 s window
        QCOMPARE(tick().value(1).toString(), QStringLiteral("13.02K"));   // new window of age 0 keeps it
        m_clock.advance(2000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("0K"));

        // Without an active download every tick starts a new window.
        m_manager->enableDownload(false);
        m_manager->resetSpeed();
        m_manager->addProgressDownloadSize(100000, 0);
        m_clock.advance(1000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("97.66K"));
        // Only these bytes count: 300000 B in 1 s is 292.97K. A window running on would show
        // 400000 B in 2 s, or 195.31K.
        m_manager->addProgressDownloadSize(300000, 0);
        m_clock.advance(1000);
        QCOMPARE(tick().value(1).toString(), QStringLiteral("292.97K"));
    }

    void timeLeft_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("speed");
        QTest::addColumn<QString>("leftTime");
        QTest::newRow("nothing done") << qint64(1000000) << qint64(0) << qint64(100000) << "00:00:10";
        // 999999 bytes at 100000 a second take just under 10 s and are shown as 10.
        QTest::newRow("one byte done rounds up") << qint64(1000000) << qint64(1) << qint64(100000) << "00:00:10";
        QTest::newRow("a tenth done rounds up") << qint64(1000000) << qint64(100000) << qint64(100000) << "00:00:10";
        QTest::newRow("one hour") << qint64(360000000) << qint64(0) << qint64(100000) << "01:00:00";
        // A speed of 0 allows no estimate, so dashes are shown in place of a time.
        QTest::newRow("no speed") << qint64(1000000) << qint64(0) << qint64(0) << "--:--:--";
        QTest::newRow("all done") << qint64(1000000) << qint64(1000000) << qint64(100000) << "00:00:00";
    }

    void timeLeft()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, done);
        QFETCH(qint64, speed);
        QFETCH(QString, leftTime);
        setSizes(total, done);
        giveSpeed(speed);
        // The tick inside giveSpeed() measured the speed. This one comes at the same clock time,
        // and a new window of age 0 keeps that speed, so the time left is worked out from it.
        QCOMPARE(tick().value(2).toString(), leftTime);
    }

    void progressAndSizes_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("progressBytes");
        QTest::addColumn<float>("progress");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("half") << qint64(1000000) << qint64(0) << qint64(500000) << 50.0f << "488.28K/976.56K";
        // The finished files' sizes decide about 100, not the bytes received. Until those reach
        // the total, progress stops at 99.99 and the size text follows it: 999900 / 1024 =
        // 976.46K.
        QTest::newRow("bytes reach total while files remain")
            << qint64(1000000) << qint64(999999) << qint64(1000000) << 99.99f << "976.46K/976.56K";
        QTest::newRow("bytes beyond total while files remain")
            << qint64(1000000) << qint64(0) << qint64(1500000) << 99.99f << "976.46K/976.56K";
        QTest::newRow("all done") << qint64(1000000) << qint64(1000000) << qint64(300000) << 100.0f << "976.56K/976.56K";
        QTest::newRow("done beyond total") << qint64(1000000) << qint64(1200000) << qint64(0) << 100.0f
                                           << "976.56K/976.56K";
        // A total of 0 counts as complete, not as a division by zero.
        QTest::newRow("nothing to download") << qint64(0) << qint64(0) << qint64(0) << 100.0f << "0K/0K";
        // Negative bytes are shown as 0, and the raw -50 goes to the log.
        QTest::newRow("bytes went negative") << qint64(1000000) << qint64(0) << qint64(-50) << 0.0f << "0K/976.56K";
    }

    void progressAndSizes()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, done);
        QFETCH(qint64, progressBytes);
        QFETCH(float, progress);
        QFETCH(QString, sizeText);
        setSizes(total, done);
        m_manager->addProgressDownloadSize(10, progressBytes);
        m_manager->addProgressDownloadSize(0, 12345);   // an empty chunk counts nothing
        const QList<QVariant> values = tick();
        QCOMPARE(values.value(0).toFloat(), progress);
        QCOMPARE(values.value(3).toString(), sizeText);
        // Compares two truth values: the line must be there in the negative row and absent in
        // every other.
        QCOMPARE(m_log.contains(QStringLiteral("**********totaldownloadSize:-50"), kLevelI), progressBytes == -50);
    }

    void checkedFileSizesShowScanProgress()
    {
        QSignalSpy spy(m_manager, &VYGameDownManager::updateDownloadUISpeed);
        // Neither call sends anything, and the 100 bytes that come without a total are not
        // counted: with them the first size below would be 244.24K, not 244.14K.
        m_manager->addCheckedFileSize(0, 1000000);
        m_manager->addCheckedFileSize(100, 0);
        QCOMPARE(spy.size(), 0);
        m_manager->addCheckedFileSize(250000, 1000000);
        m_manager->addCheckedFileSize(750000, 1000000);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0), (QList<QVariant>{25.0f, "0K", "--:--:--", "244.14K/976.56K"}));
        // The sum reaches the total, yet progress is held at 99.999 while the size text already
        // shows everything.
        QCOMPARE(spy.at(1), (QList<QVariant>{99.999f, "0K", "--:--:--", "976.56K/976.56K"}));
    }

    // A receiver connected directly may call the manager back: every scan signal is
    // emitted after the manager's mutex is released.
    void scanSignalsAreSentWithoutTheLock()
    {
        VYLockProbe probe;
        int blocked = 0;
        int received = 0;
        const auto checkLockFree = [&]() {
            ++received;
            // Runs inside the emit, on the emitting thread, because the connection is direct. A
            // mutex still held there would keep isNeedDownloadGame() from returning in time.
            // Blocked calls are counted and judged once the signals are done.
            if (!probe.runsWithin([this]() { m_manager->isNeedDownloadGame(); }))
                ++blocked;
        };
        const QMetaObject::Connection progress =
            connect(m_manager, &VYGameDownManager::updateCheckFilesProgressSignal, this, checkLockFree,
                    Qt::DirectConnection);
        const QMetaObject::Connection sizes = connect(m_manager, &VYGameDownManager::updateDownloadUISpeed, this,
                                                      checkLockFree, Qt::DirectConnection);
        m_manager->setCheckProgress(0, 0.0f);
        m_manager->addCheckProgress(4, true);
        m_manager->addCheckedFileSize(10, 100);
        // The lambda refers to locals of this case, but its receiver, the test object, lives on.
        // Left connected, it would use them after they are gone.
        disconnect(progress);
        disconnect(sizes);
        QVERIFY(received >= 3);
        QCOMPARE(blocked, 0);
    }

    void checkProgressIsThrottled()
    {
        QSignalSpy spy(m_manager, &VYGameDownManager::updateCheckFilesProgressSignal);
        // Puts any emit of an earlier case far enough back that throttling cannot swallow the
        // first one here.
        m_clock.advance(10000);
        // A count of -3 is taken as 0: the first file below gives 1 of 20, or 5. This emit does
        // not start the 500 ms wait either, as that file is reported at once.
        m_manager->setCheckProgress(-3, 12.5f);
        QCOMPARE(spy.takeFirst().value(0).toFloat(), 12.5f);

        for (int call = 0; call < 12; ++call) {   // one file every 100 ms
            m_manager->addCheckProgress(20, false);
            m_clock.advance(100);
        }
        QList<float> values;
        for (const QList<QVariant> &emitted : spy)
            values << emitted.value(0).toFloat();
        QCOMPARE(values, (QList<float>{5.0f, 30.0f, 55.0f}));   // files 1, 6 and 11, 500 ms apart

        spy.clear();
        m_manager->addCheckProgress(20, true);   // 200 ms after the last emit: once
        QCOMPARE(spy.size(), 1);
        // The forced emit shows the 12 files of the loop out of 20, which is 60.
        QCOMPARE(spy.at(0).value(0).toFloat(), 60.0f);
        m_clock.advance(500);
        m_manager->addCheckProgress(20, true);   // 500 ms passed as well: twice
        QCOMPARE(spy.size(), 3);

        spy.clear();
        m_manager->addCheckProgress(0, false);   // no total: counted, nothing sent
        QCOMPARE(spy.size(), 0);
    }

    void checkTimesAndVerdict()
    {
        // The count passes the top of 32 bits between start and end: 0xFFFFFF00 + 0x200 wraps to
        // 0x100, and the unsigned difference is still 0x200.
        m_clock.setTick(0xFFFFFF00u);
        m_manager->markCheckStart();
        m_clock.advance(0x200);
        m_manager->markCheckEnd();
        QCOMPARE(m_manager->checkStartTick(), 0xFFFFFF00u);
        QCOMPARE(m_manager->checkDuration(), 0x200);

        m_manager->setNeedDownloadGame(true);
        QVERIFY(m_manager->isNeedDownloadGame());
        // Resetting the progress also takes back the verdict that a download is needed.
        m_manager->resetProgress();
        QVERIFY(!m_manager->isNeedDownloadGame());
        // Moves the count away from the wrap again for the cases after this one.
        m_clock.setTick(1000);
    }

    void startDownloadEvents_data()
    {
        QTest::addColumn<bool>("bContinue");
        QTest::addColumn<int>("checkFrom");
        QTest::addColumn<int>("eventId");
        QTest::newRow("resume repair") << true << int(VYCheckRepair) << 10054;
        QTest::newRow("resume") << true << int(VYCheckUpdate) << 10023;
        QTest::newRow("begin repair") << false << int(VYCheckRepair) << 10051;
        // 0 is no event id here but means that nothing may be sent.
        QTest::newRow("begin") << false << int(VYCheckNewFolder) << 0;
    }

    void startDownloadEvents()
    {
        QFETCH(bool, bContinue);
        QFETCH(int, checkFrom);
        QFETCH(int, eventId);
        // The kind of check comes from here and not from an argument; together with bContinue it
        // selects the event.
        VYUIManager::instance()->setGameCheckStatusFrom(checkFrom);
        startWithChosenCdn(bContinue);
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameDownloading));
        QVERIFY(m_log.contains(QStringLiteral("start to download GameFiles:%1res/,gameStatus:%2,bContinueDownload:%3")
                                   .arg(kCdn)
                                   .arg(checkFrom)
                                   .arg(int(bContinue)),
                               kLevelI));
        QList<int> sent;
        for (const VYTrackCapture::Record &record : m_tracks.records())
            sent << record.object().value(QStringLiteral("event_id")).toInt();
        // Compares all events sent, so one too many fails as well.
        QCOMPARE(sent, eventId ? QList<int>{eventId} : QList<int>{});
        if (eventId == 10023)
            QCOMPARE(m_tracks.events(10023).first().value(QStringLiteral("game_targetversion")).toString(),
                     QStringLiteral("2.3.4"));
        m_manager->stopDownload();
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
    }

    void tickRunsUntilStoppedAndDoneFollowsTheLastTick()
    {
        VYGameDownManager::s_infoTimerIntervalMs = 20;
        // Leaves 2000 bytes open, which the two files finished below fill exactly.
        setSizes(3000, 1000);
        m_clock.setNow(kT0);
        const qint64 storedBefore = storedDownloadTime().toLongLong();
        startWithChosenCdn(false);
        // The second start finds the timer running and only logs that.
        startWithChosenCdn(false);
        QVERIFY(m_log.contains(QStringLiteral("timer is running"), kLevelI));

        QStringList order;
        QString storedWhenDone;
        connect(m_manager, &VYGameDownManager::updateDownloadUISpeed, this,
                [&order](float progress, const QString &, const QString &leftTime, const QString &) {
                    order << QStringLiteral("tick %1 %2").arg(progress).arg(leftTime);
                });
        connect(m_manager, &VYGameDownManager::downloadFilesDone, this, [&order, &storedWhenDone] {
            order << QStringLiteral("done");
            storedWhenDone = storedDownloadTime();
        });
        QSignalSpy ticks(m_manager, &VYGameDownManager::updateDownloadUISpeed);
        QVERIFY(ticks.wait(5000));
        // Checks only the first entry, since the 20 ms timer may have ticked again by now. Without
        // a speed the time left is dashes.
        QCOMPARE(order.first(), QStringLiteral("tick 0 --:--:--"));

        m_clock.setNow(kT0.addSecs(7));
        order.clear();
        // A negative size is neither added nor logged as finished: bad.pak is missing from the
        // lines below, and the sum ends at 3000.
        m_manager->addDownloadFinishedFileSize(-1, QStringLiteral("Data/bad.pak"));
        m_manager->addDownloadFinishedFileSize(1000, QStringLiteral("Data/a.pak"));
        QVERIFY(order.isEmpty());
        m_manager->addDownloadFinishedFileSize(1000, QStringLiteral("Data/b.pak"));
        // No event loop runs since order was cleared, so this tick comes from the last call and
        // not from the timer. It precedes done, so the panel shows 100 first.
        QCOMPARE(order, (QStringList{QStringLiteral("tick 100 00:00:00"), QStringLiteral("done")}));
        QVERIFY(m_log.contains(QStringLiteral("game download finsihed [3000:3000]"), kLevelI));
        // Compares the dialog's whole list, so no earlier case may have left lines in it.
        QCOMPARE(VYLogDialog::instance()->lines(),
                 (QStringList{QStringLiteral("Data/a.pak download finished"), QStringLiteral("Data/b.pak download finished")}));
        // The panel reads the stored time when it hears that all is done.
        QCOMPARE(storedWhenDone.toLongLong(), storedBefore + 7000);

        // The trial's "nothing left" report only repeats the done test.
        order.clear();
        m_manager->addDownloadFinishedFileSize(0, QString());
        QCOMPARE(order, (QStringList{QStringLiteral("tick 100 00:00:00"), QStringLiteral("done")}));
        QCOMPARE(VYLogDialog::instance()->lines().size(), 2);

        m_manager->stopDownloadInfoTimer();
        QVERIFY(m_log.contains(QStringLiteral("stop timer"), kLevelI));
        // Cleared after the stop; the 100 ms below are time for five more ticks if the timer still
        // ran.
        ticks.clear();
        QTest::qWait(100);
        QCOMPARE(ticks.size(), 0);
        m_manager->stopDownload();
        // The lambdas write to locals of this case, so they must be disconnected before it
        // returns.
        disconnect(m_manager, nullptr, this, nullptr);
        VYGameDownManager::s_infoTimerIntervalMs = 3600 * 1000;
    }

    void cdnResultWithoutAddressStartsNothing()
    {
        const QString empty;
        m_manager->onCdnChosen(nullptr);
        // A null pointer and an empty address are handled alike, each with one event and one log
        // line, and neither leaves the "isFirstTime:1" of a start.
        m_manager->onCdnChosen(&empty);
        QCOMPARE(exeErrorMessages(m_tracks), (QStringList{QStringLiteral("check cdn error, null of url"), QStringLiteral("check cdn error, null of url")}));
        QCOMPARE(m_log.count(QStringLiteral("*******notice: cdn address is null!!!"), kLevelE), 2);
        QVERIFY(!m_log.contains(QStringLiteral("isFirstTime:1")));

        const QString chosen = QStringLiteral("http://127.0.0.1:2/");
        m_manager->onCdnChosen(&chosen);
        QCOMPARE(VYGameFileDataManager::instance()->getDownloadBaseUrl(), chosen + QStringLiteral("res/"));
        QVERIFY(m_log.contains(QStringLiteral("isFirstTime:1"), kLevelI));
        // The queue is empty, so the start goes through without a file to fetch.
        QVERIFY(m_log.contains(QStringLiteral("thread: model files nums:0"), kLevelI));
    }

    void installFolderIsStoredWhenThreadsAreCreated()
    {
        const QString folder = m_roots.root() + QStringLiteral("/game");
        VYGameFileManager::instance()->setInstallDirectory(folder);
        {
            VYFileSizeLimit full(0);
            QVERIFY(full.isActive());
            // The failed write is reported, and nothing keeps the second call below from storing
            // the folder once writing works.
            m_manager->createDownloadThread();
        }
        QCOMPARE(exeErrorMessages(m_tracks), QStringList{QStringLiteral("write game install dir fail")});

        m_manager->createDownloadThread();
        QString stored;
        QCOMPARE(VYFilePreference::instance()->read(QStringLiteral("installDirPath"), stored), 0);
        QCOMPARE(stored, folder);
    }

    // A thread that met a full disk stops the whole download and raises the low-disk
    // notice; the other threads' reports of the same disk change nothing more.
    void fullDiskStopsTheDownload()
    {
        startWithChosenCdn(false);
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameDownloading));
        QVERIFY(VYDiskAlert::instance()->isHidden());

        m_manager->onDiskFull();
        // Plays the report of a second thread. The counts of 1 below show that it neither stops
        // nor logs again.
        m_manager->onDiskFull();

        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
        QCOMPARE(m_log.count(QStringLiteral("stop download Game"), kLevelI), 1);
        QCOMPARE(m_log.count(QStringLiteral("disk is full, download stopped"), kLevelE), 1);
        QVERIFY(VYDiskAlert::instance()->isVisible());
        // The alert is shared, and this case expects it hidden at its start, so it is put away
        // again.
        VYDiskAlert::instance()->hide();
    }

    // An install folder that holds the download cache folder (a cache folder kept from
    // another install folder): the download is refused before anything runs.
    void downloadIntoTheCacheFolderIsRefused()
    {
        VYGameFileManager::instance()->setInstallDirectory(m_roots.root() + QStringLiteral("/game"));
        const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
        QVERIFY(VYSystem::instance()->setGameCachedDirectoryPath(installDir + QStringLiteral("/Mods/Trevanis")));
        // The download folder is derived from the cache path by replacing its last part, which
        // puts it inside the install folder here.
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), installDir + QStringLiteral("/Mods/G4"));
        VYUIManager::instance()->setGameStatus(VYGameIdle);
        m_tracks.clear();

        startWithChosenCdn(false);
        // Changed back before the checks: a failed one returns at once and would leave the
        // overlapping path to the later cases.
        QVERIFY(VYSystem::instance()->setGameCachedDirectoryPath(installDir));

        QCOMPARE(exeErrorMessages(m_tracks), QStringList{QStringLiteral("install dir overlaps game cache dir")});
        QCOMPARE(m_log.count(QStringLiteral("start to download GameFiles refused"), kLevelE), 1);
        // Neither line may appear: the refusal comes before the CDN check as well as before the
        // start.
        QVERIFY(!m_log.contains(QStringLiteral("isFirstTime:1")) && !m_log.contains(QStringLiteral("start check cdn")));
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
    }

    void redirectWithoutFileListIsReported()
    {
        m_manager->onInstallPathRedirected();
        QCOMPARE(exeErrorMessages(m_tracks), QStringList{QStringLiteral("redirect path error, check local file error")});
    }

    // Each start tops the threads up to min(files, 4), numbered from 0; no thread twice.
    void downloadThreadsAreToppedUpToTheQueue()
    {
        const auto queueFiles = [](int count) {
            for (int i = 0; i < count; ++i) {
                auto entry = std::make_unique<VYGameFileMode>();
                // A new UUID for each entry keeps the destinations distinct over the repeated
                // calls.
                entry->dest = QStringLiteral("/topup/%1.bin").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
                entry->md5 = QStringLiteral("00112233445566778899aabbccddeeff");
                entry->size = 1;
                VYGameFileDataManager::instance()->pushMode(std::move(entry));
            }
        };
        const auto threadsAfterStart = [this] {
            m_log.clear();
            m_manager->createDownloadThread();
            // Disabled again right away, so the threads do not work off the queue whose length the
            // next start goes by.
            m_manager->enableDownload(false);
            QStringList names;
            for (const VYLogCapture::Line &line : m_log.lines()) {
                const int at = line.text.indexOf("thread:VY-Game-Down-");
                // The prefix is 20 characters long and the thread's number follows it. One digit
                // is enough, as there are at most four threads, 0 to 3.
                if (at >= 0)
                    names << QString::fromUtf8(line.text.mid(at + 20, 1));
            }
            return names;
        };
        queueFiles(2);
        QCOMPARE(threadsAfterStart(), QStringList({"0", "1"}));
        QCOMPARE(threadsAfterStart(), QStringList({"0", "1"}));
        queueFiles(4);
        QCOMPARE(threadsAfterStart(), QStringList({"0", "1", "2", "3"}));
        // The queue has grown from 2 over 6 to 10 files; the limit of 4 holds from the second
        // batch on.
        queueFiles(4);
        QCOMPARE(threadsAfterStart(), QStringList({"0", "1", "2", "3"}));
        // Empties the shared queue, so that givenUpFileIsNamedInTheLog() starts with its own file
        // alone.
        VYGameFileDataManager::instance()->clearModes();
    }

    // A file whose copy in the download cache cannot be opened (a folder stands there)
    // is given up by its thread and named in the installation log, with the copy's
    // path and the reason, for the user to repair it.
    void givenUpFileIsNamedInTheLog()
    {
        const QString dest = QStringLiteral("Data/blocked.pak");
        const QString cachePath = VYSystem::instance()->getGameDirectoryPath() + QLatin1Char('/') + dest;
        // Makes a folder at the very path of the file's copy, so opening it fails with EISDIR.
        QVERIFY(QDir().mkpath(cachePath));
        auto entry = std::make_unique<VYGameFileMode>();
        entry->dest = dest;
        entry->md5 = QStringLiteral("00112233445566778899aabbccddeeff");
        entry->size = 1;
        VYGameFileDataManager::instance()->pushMode(std::move(entry));

        startWithChosenCdn(false);
        const QString line =
            QStringLiteral("Data/blocked.pak download failed, cannot open %1: %2").arg(cachePath, qt_error_string(EISDIR));
        // The thread gives up in its own time, so the check is repeated while events run. It looks
        // for the line among others, since earlier cases left theirs in the dialog.
        QTRY_VERIFY2(VYLogDialog::instance()->lines().contains(line),
                     qPrintable(VYLogDialog::instance()->lines().join(QLatin1Char('\n'))));
        m_manager->stopDownload();
        // The file given up does not go back into the queue.
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
    }
};

// Unlike the guiless tests, this one shows a real alert, and widgets need a QApplication.
QTEST_MAIN(TstVYGameDownManager)
#include "tst_vygamedownmanager.moc"
