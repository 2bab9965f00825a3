#include "IPC/VYIPCManager.h"
#include "VYIPCTestSupport.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include "Common/VYLog.h"

#include <QtTest>
#include <memory>

using namespace vyipctest;

namespace {
// Just below the point where the 32-bit tick wraps around.
constexpr quint32 kStartTick = 0xFFFFF000u;
// Short periods: the "nothing more happens" checks span a few of them.
constexpr int kPeriodMs = 100;
// Generous limits for events on a busy machine; never the thing measured.
constexpr int kEventLimitMs = 30000;
}

// The watchdog against a stand-in companion that never answers: this test plays the
// companion's replies itself on the starter queue, and the launcher's tick is frozen.
// Each check of the watchdog is awaited, so every assertion follows a check that read
// the tick as the test set it.
class TstVYIPCRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_capture = std::make_unique<VYLogCapture>();
        m_clock = std::make_unique<VYTestClock>(kStartTick);
        QVERIFY(writeReportSettings(m_roots->applicationDir(), QStringLiteral("http://127.0.0.1:9/track")));
        QVERIFY(installProgram(QStringLiteral(VY_SILENT_COMPANION), companionIn(m_roots->applicationDir())));
        VYIPCManager::s_heartbeatIntervalMs = kPeriodMs;
        VYIPCManager::s_watchdogIntervalMs = kPeriodMs;
        VYIPCManager *link = VYIPCManager::instance();
        m_starterQueue = link->getStarterQueueName();
        m_externalQueue = QStringLiteral("VYIPCExternal") + m_starterQueue.mid(12);
        connect(link, &VYIPCManager::messageRead, this, [this](int type) { m_readTypes.append(type); },
                Qt::QueuedConnection);
    }

    void cleanupTestCase()
    {
        killAllStartedFrom(companionIn(m_roots->applicationDir()));
    }

    // A companion just started gets the whole time-out for its first reply, also
    // across the 32-bit tick wrap: not restarted at 3000 ms, restarted at 3100 ms.
    void newCompanionGetsTheWholeTimeout()
    {
        VYIPCManager::instance()->initExternalProcess();
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 1, kEventLimitMs);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QCOMPARE(restartLineCount(), 0);
        m_clock->advance(3000);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QCOMPARE(restartLineCount(), 0);
        QCOMPARE(startLines().size(), 1);
        m_clock->advance(100);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QCOMPARE(restartLineCount(), 1);
        QVERIFY(m_capture->contains(QStringLiteral("restart ExternalProcess count= 1"), VYLogInfo));
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 2, kEventLimitMs);
    }

    // A message other than a reply, read 1000 ms after the restart, leaves the time-out
    // where the restart put it; the next restart starts it again.
    void otherMessageTypesAreNoReply()
    {
        m_clock->advance(1000);
        QCOMPARE(sendMessage(m_starterQueue, 1017, "{}"), int(VYShmqOk));
        QTRY_VERIFY_WITH_TIMEOUT(m_readTypes.contains(1017), kEventLimitMs);
        m_clock->advance(2100);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QVERIFY(m_capture->contains(QStringLiteral("restart ExternalProcess count= 2"), VYLogInfo));
        m_clock->advance(3000);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QCOMPARE(restartLineCount(), 2);
        m_clock->advance(100);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QVERIFY(m_capture->contains(QStringLiteral("restart ExternalProcess count= 3"), VYLogInfo));
    }

    void givesUpAfterThreeRestartsAndStopsTheHeartbeat()
    {
        m_clock->advance(3100);
        QVERIFY(watchdogChecked(kEventLimitMs));
        QVERIFY(m_capture->contains(QStringLiteral("restart ExternalProcess reach max count 3"), VYLogError));
        QCOMPARE(restartLineCount(), 3);
        // Every restart killed the companion before starting the next: only the last runs.
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 4, kEventLimitMs);
        const qint64 lastPid = startLines().last().split(' ').value(0).toLongLong();
        QTRY_COMPARE_WITH_TIMEOUT(VYPlatformProcessList::pidsOfExecutable(companionIn(m_roots->applicationDir())),
                                  QVector<qint64>{lastPid}, kEventLimitMs);

        // Records are still handed to the queue, behind the heartbeats sent until now.
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "{\"event_id\": 10006}");
        const QList<Message> sent = messagesUpToRecord();
        QVERIFY(sent.size() > 1);
        for (int i = 0; i + 1 < sent.size(); ++i)
            QCOMPARE(sent.at(i).type, 1018);
        QCOMPARE(sent.last().type, 1017);
        QCOMPARE(sent.last().payload, QByteArray("{\"event_id\": 10006}"));

        // Neither heartbeat nor watchdog runs any more, whatever the tick says.
        WatchdogChecks checks;
        m_clock->advance(10000);
        QTest::qWait(5 * kPeriodMs);
        QCOMPARE(checks.count(), 0);
        QVERIFY(drainQueue(m_externalQueue).isEmpty());
        QCOMPARE(restartLineCount(), 3);
    }

private:
    // What the link put on the companion's queue, up to and with the first record.
    QList<Message> messagesUpToRecord() const
    {
        return receiveUntil(
            m_externalQueue,
            [](const QList<Message> &received) { return !received.isEmpty() && received.last().type == 1017; },
            kEventLimitMs);
    }

    // One line per start of the stand-in: "<pid> <start argument>".
    QList<QByteArray> startLines() const
    {
        const QByteArray content = readFile(m_roots->applicationDir() + QStringLiteral("/starts.txt"));
        return content.isEmpty() ? QList<QByteArray>() : content.trimmed().split('\n');
    }

    int restartLineCount() const
    {
        int count = 0;
        for (const VYLogCapture::Line &line : m_capture->lines())
            count += line.text.contains("restart ExternalProcess count= ") ? 1 : 0;
        return count;
    }

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_capture;
    std::unique_ptr<VYTestClock> m_clock;
    QString m_starterQueue;
    QString m_externalQueue;
    QList<int> m_readTypes;
};

QTEST_GUILESS_MAIN(TstVYIPCRestart)
#include "tst_vyipcrestart.moc"
