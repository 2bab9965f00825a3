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
}

// The watchdog against a stand-in companion that never answers: this test plays the
// companion's replies itself on the starter queue, and the launcher's tick is frozen.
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
        m_starterQueue = VYIPCManager::instance()->getStarterQueueName();
        m_externalQueue = QStringLiteral("VYIPCExternal") + m_starterQueue.mid(12);
    }

    void cleanupTestCase()
    {
        killAllStartedFrom(companionIn(m_roots->applicationDir()));
    }

    // A companion just started gets the whole time-out for its first reply, also
    // across the 32-bit tick wrap: not restarted at 2900 ms, restarted at 3100 ms.
    void newCompanionGetsTheWholeTimeout()
    {
        VYIPCManager::instance()->initExternalProcess();
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 1, 5000);
        QTest::qWait(1300);   // at least one watchdog tick
        QCOMPARE(restartLineCount(), 0);
        m_clock->advance(2900);
        QTest::qWait(1300);
        QCOMPARE(restartLineCount(), 0);
        QCOMPARE(startLines().size(), 1);
        m_clock->advance(200);
        QTRY_VERIFY_WITH_TIMEOUT(m_capture->contains(QStringLiteral("restart ExternalProcess count= 1"), VYLogInfo), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 2, 5000);
    }

    // Each restart starts the time-out again; a message other than a reply does not.
    void otherMessageTypesAreNoReply()
    {
        QCOMPARE(sendMessage(m_starterQueue, 1017, "{}"), int(VYShmqOk));
        m_clock->advance(2900);
        QTest::qWait(1300);
        QCOMPARE(restartLineCount(), 1);
        m_clock->advance(200);
        QTRY_VERIFY_WITH_TIMEOUT(m_capture->contains(QStringLiteral("restart ExternalProcess count= 2"), VYLogInfo), 3000);
        m_clock->advance(3100);
        QTRY_VERIFY_WITH_TIMEOUT(m_capture->contains(QStringLiteral("restart ExternalProcess count= 3"), VYLogInfo), 3000);
    }

    void givesUpAfterThreeRestartsAndStopsTheHeartbeat()
    {
        m_clock->advance(3100);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_capture->contains(QStringLiteral("restart ExternalProcess reach max count 3"), VYLogError), 3000);
        QCOMPARE(restartLineCount(), 3);
        // Every restart killed the companion before starting the next: only the last runs.
        QTRY_COMPARE_WITH_TIMEOUT(startLines().size(), 4, 5000);
        const qint64 lastPid = startLines().last().split(' ').value(0).toLongLong();
        QTRY_COMPARE_WITH_TIMEOUT(VYPlatformProcessList::pidsOfExecutable(companionIn(m_roots->applicationDir())),
                                  QVector<qint64>{lastPid}, 5000);

        QTest::qWait(600);
        QVERIFY(drainQueue(m_externalQueue).size() > 0);   // heartbeats sent until now
        QTest::qWait(1500);
        QVERIFY(drainQueue(m_externalQueue).isEmpty());
        m_clock->advance(10000);
        QTest::qWait(1200);
        QCOMPARE(restartLineCount(), 3);

        // Records are still handed to the queue.
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "{\"event_id\": 10006}");
        const Message record = receiveMessage(m_externalQueue, 1000);
        QCOMPARE(record.result, int(VYShmqOk));
        QCOMPARE(record.type, 1017);
        QCOMPARE(record.payload, QByteArray("{\"event_id\": 10006}"));
    }

private:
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
};

QTEST_GUILESS_MAIN(TstVYIPCRestart)
#include "tst_vyipcrestart.moc"
