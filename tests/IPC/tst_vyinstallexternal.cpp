#include "VYIPCTestSupport.h"
#include "support/VYTestHttpServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace vyipctest;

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

    void answersHeartbeatsPostsRecordsAndLeavesWhenTheLauncherIsGone()
    {
        const QString uuid = QUuid::createUuid().toString();
        const QString externalQueue = QStringLiteral("VYIPCExternal") + uuid;
        const QString starterQueue = QStringLiteral("VYIPCStarter") + uuid;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VY_EXTERNAL_IDLE_EXIT_MS"), QStringLiteral("1500"));
        process.setProcessEnvironment(environment);
        process.start(companion(), {encodeStartArgument(startArgumentObject(uuid, m_receiver.url(QStringLiteral("/track"))))});
        QVERIFY(process.waitForStarted(5000));

        // Heartbeats for twice the idle limit keep it running; each is answered.
        int replies = 0;
        const int heartbeats = 10;
        for (int i = 0; i < heartbeats; ++i) {
            QCOMPARE(sendMessage(externalQueue, 1018, "{\"code\": 0, \"msg\": \"heartbeat\"}"), int(VYShmqOk));
            QTest::qWait(300);
            replies += drainQueue(starterQueue).size();
        }
        QCOMPARE(process.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(replies += drainQueue(starterQueue).size(), heartbeats, 3000);

        const QByteArray record("{\n    \"event_id\": 10006,\n    \"msg\": \"caf\xc3\xa9\"\n}\n");
        QCOMPARE(sendMessage(externalQueue, 4242, "not for posting"), int(VYShmqOk));
        QCOMPARE(sendMessage(externalQueue, 1017, record), int(VYShmqOk));
        QTRY_COMPARE_WITH_TIMEOUT(m_receiver.requestCount(), 1, 5000);
        QCOMPARE(m_receiver.requests().at(0).body, record);
        QCOMPARE(m_receiver.requests().at(0).header("X-Report-Id"), QByteArray(kAppId));

        QElapsedTimer silence;
        silence.start();
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(silence.elapsed() >= 1000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(m_receiver.requestCount(), 1);
        const QByteArray log = readFile(logPath());
        QVERIFY(log.contains("record posted, HTTP 200"));
        QVERIFY(log.contains("the launcher is gone"));
        QVERIFY(!log.contains(kReportKey));
    }

private:
    QString companion() const { return companionIn(m_folder.path()); }
    QString logPath() const { return m_folder.path() + QStringLiteral("/VYInstallExternal.log"); }

    QTemporaryDir m_folder;
    VYTestHttpServer m_receiver;
};

QTEST_GUILESS_MAIN(TstVYInstallExternal)
#include "tst_vyinstallexternal.moc"
