#include "VYIPCTestSupport.h"
#include "support/VYTestHttpServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace vyipctest;

namespace {
constexpr int kSilenceMs = 31000;
// Generous limits for events on a busy machine; never the thing measured.
constexpr int kEventLimitMs = 30000;
}

// The companion program on its own: this test plays the launcher's side of the queues.
class TstVYInstallExternal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_receiver.isListening());
        m_receiver.addFile(QStringLiteral("/track"), QByteArray());
        QVERIFY(installProgram(builtCompanion(), companion()));
    }

    void cleanupTestCase()
    {
        killAllStartedFrom(companion());
    }

    void unusableStartArgumentEndsTheCompanion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString uuid = QUuid::createUuid().toString();
        const QJsonObject valid = startArgumentObject(uuid, m_receiver.url(QStringLiteral("/track")));
        const auto withMember = [&valid](const char *key, const QString &value) {
            QJsonObject changed = valid;
            changed.insert(QLatin1String(key), value);
            return QStringList{encodeStartArgument(changed)};
        };
        QJsonObject withoutId = valid;
        withoutId.remove(QStringLiteral("report_id"));

        QTest::newRow("no argument") << QStringList();
        QTest::newRow("two arguments") << QStringList{encodeStartArgument(valid), QStringLiteral("x")};
        QTest::newRow("not Base64") << QStringList{QStringLiteral("%%not-base64%%")};
        QTest::newRow("not JSON") << QStringList{QString::fromLatin1(QByteArray("hello").toBase64())};
        QTest::newRow("member missing") << QStringList{encodeStartArgument(withoutId)};
        QTest::newRow("uuid with a path") << withMember("uuid", QStringLiteral("{../../tmp/x}"));
        QTest::newRow("plain http elsewhere") << withMember("report_url", QStringLiteral("http://example.com/track"));
        QTest::newRow("not a web address") << withMember("report_url", QStringLiteral("file:///etc/passwd"));
        QTest::newRow("launcher pid not a number") << withMember("launcher_pid", QStringLiteral("12ab"));
        QTest::newRow("launcher pid zero") << withMember("launcher_pid", QStringLiteral("0"));
    }

    void unusableStartArgumentEndsTheCompanion()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(companion(), arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(readFile(logPath()).contains("start argument"));
    }

    // The companion answers heartbeats, and keeps posting records when heartbeats stop
    // (a launcher whose link gave up still sends records); it leaves once the launcher
    // process is gone.
    void postsUntilTheLauncherIsGone()
    {
        QProcess launcher;   // stands in for the launcher process
        launcher.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(launcher.waitForStarted(5000));
        const QString uuid = QUuid::createUuid().toString();
        const QString externalQueue = QStringLiteral("VYIPCExternal") + uuid;
        const QString starterQueue = QStringLiteral("VYIPCStarter") + uuid;
        QProcess process;
        process.start(companion(), {encodeStartArgument(
                                       startArgumentObject(uuid, m_receiver.url(QStringLiteral("/track")), launcher.processId()))});
        QVERIFY(process.waitForStarted(5000));

        // Each heartbeat gets its own answer.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(sendMessage(externalQueue, 1018, "{\"code\": 0, \"msg\": \"heartbeat\"}"), int(VYShmqOk));
            const QList<Message> replies = receiveUntil(
                starterQueue, [](const QList<Message> &received) { return !received.isEmpty(); }, kEventLimitMs);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.first().type, 1018);
        }
        QVERIFY(drainQueue(starterQueue).isEmpty());

        // The silence is the thing under test, so it is a real wait: no heartbeat for
        // longer than the companion once stayed after the last one (30 s, a rule it no
        // longer has). The launcher lives, so its records still go out.
        QTest::qWait(kSilenceMs);
        QCOMPARE(process.state(), QProcess::Running);
        const QByteArray record("{\n    \"event_id\": 10006,\n    \"msg\": \"caf\xc3\xa9\"\n}\n");
        QCOMPARE(sendMessage(externalQueue, 4242, "not for posting"), int(VYShmqOk));
        QCOMPARE(sendMessage(externalQueue, 1017, record), int(VYShmqOk));
        QTRY_COMPARE_WITH_TIMEOUT(m_receiver.requestCount(), 1, kEventLimitMs);
        QCOMPARE(m_receiver.requests().at(0).body, record);
        QCOMPARE(m_receiver.requests().at(0).header("X-Report-Id"), QByteArray(kAppId));
        QCOMPARE(process.state(), QProcess::Running);

        launcher.kill();
        QVERIFY(launcher.waitForFinished(kEventLimitMs));
        QVERIFY(process.waitForFinished(kEventLimitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(m_receiver.requestCount(), 1);
        const QByteArray log = readFile(logPath());
        QVERIFY(log.contains("record posted, HTTP 200"));
        QVERIFY(log.contains("the launcher is gone"));
        QVERIFY(!log.contains(kReportKey));
    }

    // A launcher already gone when the companion starts ends it at once.
    void launcherGoneBeforeTheStartEndsTheCompanion()
    {
        const qint64 noSuchProcess = 2147483647;
        QProcess process;
        process.start(companion(), {encodeStartArgument(startArgumentObject(
                                       QUuid::createUuid().toString(), m_receiver.url(QStringLiteral("/track")), noSuchProcess))});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
    }

private:
    QString companion() const { return companionIn(m_folder.path()); }
    QString logPath() const { return m_folder.path() + QStringLiteral("/VYInstallExternal.log"); }

    QTemporaryDir m_folder;
    VYTestHttpServer m_receiver;
};

QTEST_GUILESS_MAIN(TstVYInstallExternal)
#include "tst_vyinstallexternal.moc"
