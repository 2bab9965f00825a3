#include "IPC/VYIPCManager.h"
#include "VYIPCTestSupport.h"
#include "support/VYTestHttpServer.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include "Common/VYLog.h"
#include "Platform/VYPlatformProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

using namespace vyipctest;

namespace {
// The watchdog reads a frozen tick that the test moves: the companion, built with the
// sanitizers, may start and answer slowly on a busy machine without being restarted.
constexpr int kPeriodMs = 100;
// Generous limits for events on a busy machine; never the thing measured.
constexpr int kEventLimitMs = 30000;
}

namespace {
QByteArray trackingRecord(int eventId, int textRepeats)
{
    QJsonObject record;
    record.insert(QStringLiteral("event_id"), eventId);
    record.insert(QStringLiteral("event_name"), QStringLiteral("starter_init_begin"));
    record.insert(QStringLiteral("msg"), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e ").repeated(textRepeats));
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}
}

// The link against the real companion program, started from a temporary application folder.
class TstVYIPCLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_capture = std::make_unique<VYLogCapture>();
        m_clock = std::make_unique<VYTestClock>();
        VYIPCManager::s_heartbeatIntervalMs = kPeriodMs;
        VYIPCManager::s_watchdogIntervalMs = kPeriodMs;
        QVERIFY(m_receiver.isListening());
        m_receiver.addFile(QStringLiteral("/track"), QByteArray());
        QVERIFY(writeReportSettings(m_roots->applicationDir(), m_receiver.url(QStringLiteral("/track"))));
        QVERIFY(installProgram(builtCompanion(), ownCompanion()));
        QVERIFY(installProgram(builtCompanion(), otherCompanion()));
    }

    void cleanupTestCase()
    {
        for (const std::unique_ptr<QProcess> &process : m_leftovers) {
            process->kill();
            process->waitForFinished(5000);
        }
        killAllStartedFrom(ownCompanion());
        killAllStartedFrom(otherCompanion());
    }

    // A leftover that is gone by the time it is ended (another hand was quicker) is
    // logged as a failed kill, not as killed.
    void failedKillIsLoggedAsFailed()
    {
        qint64 pid = 0;
        const QJsonObject argument =
            startArgumentObject(QUuid::createUuid().toString(), m_receiver.url(QStringLiteral("/old")));
        QVERIFY(VYPlatformProcess::startDetached(ownCompanion(), {encodeStartArgument(argument)}, &pid));
        QTRY_VERIFY_WITH_TIMEOUT(VYPlatformProcessList::pidsOfExecutable(ownCompanion()).contains(pid), kEventLimitMs);
        VYIPCManager::s_beforeKillForTest.store(&endAndReap);
        VYIPCManager::instance()->killExternalProcess();
        VYIPCManager::s_beforeKillForTest.store(nullptr);
        const QString path = VYPlatformProcessList::canonicalExecutablePath(ownCompanion());
        QVERIFY(m_capture->contains(QStringLiteral("fail to kill process :%1, code:%2").arg(path).arg(ESRCH), VYLogInfo));
        QVERIFY(!m_capture->contains(QStringLiteral("need to kill process :") + path, VYLogInfo));
    }

    void leftoverFromThisPathIsKilledOneFromAnotherPathSurvives()
    {
        // A record pushed this early creates the link; it waits in the queue for the companion.
        VYIPCManager::instance()->sendExternalMsg(1017, 0, m_earlyRecord);
        QProcess *same = startLeftover(ownCompanion());
        QProcess *other = startLeftover(otherCompanion());
        QVERIFY(same && other);
        VYIPCManager::instance()->killExternalProcess();
        QVERIFY(same->waitForFinished(5000));
        QCOMPARE(same->exitStatus(), QProcess::CrashExit);
        QVERIFY(!other->waitForFinished(300));
        const QString killedPath = VYPlatformProcessList::canonicalExecutablePath(ownCompanion());
        QVERIFY(m_capture->contains(QStringLiteral("need to kill process :") + killedPath, VYLogInfo));
    }

    // The running leftover's file was replaced (as by an update): it is still this
    // installation's companion and is killed before the new one starts.
    void startUpKillsLeftoverAndStartsCompanionWithItsArgument()
    {
        QProcess *leftover = startLeftover(ownCompanion());
        QVERIFY(leftover);
        QVERIFY(installProgram(builtCompanion(), ownCompanion()));
        VYIPCManager::instance()->initExternalProcess();
        QVERIFY(leftover->waitForFinished(5000));
        QCOMPARE(m_leftovers.at(1)->state(), QProcess::Running);   // the other path's leftover
        QTRY_COMPARE_WITH_TIMEOUT(VYPlatformProcessList::pidsOfExecutable(ownCompanion()).size(), 1, kEventLimitMs);
        m_companionPid = VYPlatformProcessList::pidsOfExecutable(ownCompanion()).value(0);

        const QString starterQueue = VYIPCManager::instance()->getStarterQueueName();
        QVERIFY(starterQueue.startsWith(QLatin1String("VYIPCStarter")));
        const QString uuid = starterQueue.mid(12);
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(uuid)
                    .hasMatch());
        const QList<QByteArray> commandLine = commandLineOf(m_companionPid);
        QCOMPARE(commandLine.size(), 2);
        const QJsonObject expected = startArgumentObject(uuid, m_receiver.url(QStringLiteral("/track")));
        QCOMPARE(QByteArray::fromBase64(commandLine.at(1)), QJsonDocument(expected).toJson(QJsonDocument::Indented));
    }

    void recordsReachTheReceiverByteForByte()
    {
        const QByteArray record = trackingRecord(10006, 600);
        QVERIFY(record.size() > 8000 && record.size() <= VYShmq::kMaxPayloadBytes);
        VYIPCManager::instance()->sendExternalMsg(1017, 0, record);
        QTRY_COMPARE_WITH_TIMEOUT(m_receiver.requestCount(), 2, kEventLimitMs);
        // Records read in one poll are posted side by side, so they may arrive in either order.
        QList<QByteArray> bodies;
        for (const VYTestHttpServer::Request &request : m_receiver.requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path, QByteArray("/track"));
            QCOMPARE(request.header("X-Report-Id"), QByteArray(kAppId));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            bodies.append(request.body);
        }
        QList<QByteArray> expectedBodies{m_earlyRecord, record};
        std::sort(bodies.begin(), bodies.end());
        std::sort(expectedBodies.begin(), expectedBodies.end());
        QCOMPARE(bodies, expectedBodies);
    }

    // Twice the reply time-out passes on the launcher's clock, in steps each followed by
    // replies read after it and a watchdog check: the answering companion stays.
    void answeringCompanionIsNeverRestarted()
    {
        int replies = 0;
        connect(VYIPCManager::instance(), &VYIPCManager::messageRead, this,
                [&replies](int type) { replies += type == 1018 ? 1 : 0; }, Qt::QueuedConnection);
        const quint32 step = VYIPCManager::s_replyTimeoutMs / 2;
        for (int i = 0; i < 4; ++i) {
            m_clock->advance(step);
            QCoreApplication::processEvents();
            // The second reply from now was read after the move.
            const int before = replies;
            QTRY_VERIFY_WITH_TIMEOUT(replies >= before + 2, kEventLimitMs);
            QVERIFY(watchdogChecked(kEventLimitMs));
        }
        disconnect(VYIPCManager::instance(), &VYIPCManager::messageRead, this, nullptr);
        for (const VYLogCapture::Line &line : m_capture->lines())
            QVERIFY2(!line.text.contains("restart ExternalProcess"), line.text.constData());
        QCOMPARE(VYPlatformProcessList::pidsOfExecutable(ownCompanion()), QVector<qint64>{m_companionPid});
        const QByteArray companionLog = readFile(m_roots->applicationDir() + QStringLiteral("/VYInstallExternal.log"));
        QVERIFY(companionLog.contains("record posted, HTTP 200"));
        QVERIFY(!companionLog.contains(kReportKey));
    }

private:
    // Ends the process and waits until it is reaped (by the detached start's waiter).
    static void endAndReap(qint64 pid)
    {
        ::kill(pid_t(pid), SIGKILL);
        for (int waited = 0; waited < kEventLimitMs && ::kill(pid_t(pid), 0) == 0; waited += 10)
            QThread::msleep(10);
    }

    QString ownCompanion() const { return companionIn(m_roots->applicationDir()); }
    QString otherCompanion() const { return companionIn(m_roots->root() + QStringLiteral("/other")); }

    // A companion of an earlier run, still running; null when it did not stay up.
    QProcess *startLeftover(const QString &program)
    {
        m_leftovers.push_back(std::make_unique<QProcess>());
        QProcess *process = m_leftovers.back().get();
        const QJsonObject argument =
            startArgumentObject(QUuid::createUuid().toString(), m_receiver.url(QStringLiteral("/old")));
        process->start(program, {encodeStartArgument(argument)});
        if (!process->waitForStarted(5000) || process->waitForFinished(300))
            return nullptr;
        return process;
    }

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_capture;
    std::unique_ptr<VYTestClock> m_clock;
    VYTestHttpServer m_receiver;
    std::vector<std::unique_ptr<QProcess>> m_leftovers;
    const QByteArray m_earlyRecord = trackingRecord(90001, 3);
    qint64 m_companionPid = 0;
};

QTEST_GUILESS_MAIN(TstVYIPCLink)
#include "tst_vyipclink.moc"
