#include "IPC/VYIPCManager.h"
#include "VYIPCTestSupport.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include "Common/VYLog.h"

#include <QtTest>
#include <memory>

using namespace vyipctest;

namespace {
// Short periods: the "nothing more happens" check spans a few of them.
constexpr int kPeriodMs = 50;
constexpr int kEventLimitMs = 30000;
}

// No companion program in the application folder: the start fails, no heartbeat runs,
// yet records still go to the companion's queue.
class TstVYIPCNoStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_capture = std::make_unique<VYLogCapture>();
        QVERIFY(writeReportSettings(m_roots->applicationDir(), QStringLiteral("http://127.0.0.1:9/track")));
        VYIPCManager::s_heartbeatIntervalMs = kPeriodMs;
        VYIPCManager::s_watchdogIntervalMs = kPeriodMs;
        VYIPCManager::s_replyTimeoutMs = 0;   // a running watchdog would restart at its first check
    }

    void failedStartLeavesRecordsQueuedAndSendsNoHeartbeat()
    {
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "early");
        VYIPCManager::instance()->initExternalProcess();
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "late");
        const QString path = companionIn(m_roots->applicationDir());
        QTRY_VERIFY_WITH_TIMEOUT(m_capture->contains(QStringLiteral("start external fail ") + path, VYLogError),
                                 kEventLimitMs);

        const QString externalQueue =
            QStringLiteral("VYIPCExternal") + VYIPCManager::instance()->getStarterQueueName().mid(12);
        const QList<Message> messages = receiveUntil(
            externalQueue, [](const QList<Message> &received) { return received.size() == 2; }, kEventLimitMs);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).type, 1017);
        QCOMPARE(messages.at(0).payload, QByteArray("early"));
        QCOMPARE(messages.at(1).payload, QByteArray("late"));
        // Neither heartbeat nor watchdog runs: a few of their periods bring nothing.
        WatchdogChecks checks;
        QTest::qWait(5 * kPeriodMs);
        QCOMPARE(checks.count(), 0);
        QVERIFY(drainQueue(externalQueue).isEmpty());
        for (const VYLogCapture::Line &line : m_capture->lines())
            QVERIFY2(!line.text.contains("restart ExternalProcess"), line.text.constData());
    }

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_capture;
};

QTEST_GUILESS_MAIN(TstVYIPCNoStart)
#include "tst_vyipcnostart.moc"
