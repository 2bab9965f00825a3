/*
 * Runs the start-up check of VYGameRequestManager against a local HTTP server and compares the
 * signals it emits. A test publishes a configuration, and where needed a gray reply or a special
 * server behaviour, then starts a check; the connected signals are noted as short texts in
 * m_events and compared as one line. A check asks for the configuration, then the gray address if
 * that is switched on, then the file list. The managers are singletons and the installed version
 * persists, so the order of the tests matters: the time-out tests need a fresh process and no
 * installed version.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "System/VYSystemDevice.h"
#include "Thread/VYRequestThread.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
// The request manager asks for this path itself; the segments V143 and 4 return as gameId and
// appId in the gray query that gray() expects.
const char *const kConfigPath = "/pcstarter/prod/game/V143/4/index.json";
// Lies under "/cdn/", the CDN address that game() puts into the configuration.
const char *const kListPath = "/cdn/files.json";
const char *const kGrayPath = "/gray";

// Replaces the system language, so that the change log shown does not depend on the machine the
// test runs on.
QString englishOnly()
{
    return QStringLiteral("en");
}

// The msg texts of all captured events with this id, in the order they were captured.
QStringList messages(const VYTrackCapture &tracks, int eventId)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(eventId))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}

// Restores the request threads' default time-out when a test ends.
struct DefaultTimeout
{
    explicit DefaultTimeout(int ms) { VYRequestThread::s_defaultTimeoutMs = ms; }
    // A failed QCOMPARE returns from the test function at once. Restoring in the destructor still
    // happens then, so a short time-out cannot leak into later tests.
    ~DefaultTimeout() { VYRequestThread::s_defaultTimeoutMs = 10000; }
};
}

// Slots run in declaration order, and init() runs before each test and each table row. The private
// helpers below publish, install, start a check and record its signals.
class TstVYGameRequestManager : public QObject
{
    Q_OBJECT

private slots:
    // Sets up roots, server, configuration and language before the request manager is first used,
    // because its first configuration request is itself under test.
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());
        // Both configuration addresses point at the local server.
        QFile ini(m_roots->applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // An empty path gives the bare server address, to which the manager's own request path is
        // added.
        const QByteArray host = m_server->url(QString()).toUtf8();
        // With both hosts the same, a request reaches the local server whichever of the two is
        // chosen.
        ini.write("[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\n");
        ini.close();
        // The destructor of DefaultTimeout writes this number back, so the two have to agree.
        QCOMPARE(VYRequestThread::s_defaultTimeoutMs, 10000);
        VYGameFileDataManager::setSystemLanguageSource(&englishOnly);
        const QString installDir = m_roots->root() + QStringLiteral("/games/Tavi");
        QVERIFY(QDir().mkpath(installDir));
        // Installed versions are set up in this directory, inside the test roots.
        VYGameFileManager::instance()->setInstallDirectory(installDir);

        // Each signal becomes one text with its arguments, a bool as 0 or 1: "resume:1",
        // "style:4", "placard:english notes:1".
        VYGameRequestManager *manager = VYGameRequestManager::instance();
        connect(manager, &VYGameRequestManager::resumeStartupBtnStatus, this,
                [this](bool enable) { record(QStringLiteral("resume:%1").arg(enable)); });
        connect(manager, &VYGameRequestManager::requestCDNSytle, this,
                [this](VYGameRequestManager::VYSytle style) { record(QStringLiteral("style:%1").arg(int(style))); });
        // The last digit is the repair flag: 0 in the first test, where nothing is installed, and
        // 1 in the tests that install a version first.
        connect(manager, &VYGameRequestManager::gamePalcardAndShowRepairBtn, this,
                [this](const QString &data, bool repair) {
                    record(QStringLiteral("placard:%1:%2").arg(data).arg(repair));
                });
    }

    void init()
    {
        // Request counts are compared exactly, so they have to start from zero for each row.
        m_server->clearRequests();
        for (const char *path : {kConfigPath, kListPath, kGrayPath})
            m_server->clearBehaviour(QLatin1String(path));
        // Drops anything recorded before this test, which matters to the tests that wait on
        // m_events without startCheck().
        m_events.clear();
    }

    // Runs first: the first configuration request of the run.
    void firstRequestWaits3000MsLaterOnes10000()
    {
        // Published once for both checks; the slow answer also stays in force for the second one,
        // so only the wait can make the outcomes differ.
        game().publish(*m_server, kConfigPath);
        VYTestHttpServer::Behaviour slow;
        // Well past the first wait, so a loaded machine cannot blur the two.
        slow.headerDelayMs = 6000;
        m_server->setBehaviour(kConfigPath, slow);

        // The first wait ends at about 3000 ms, before the answer due at 6000 ms. The upper bound
        // of 5000 shows that the check gave up and did not wait for the answer.
        QCOMPARE(startCheck(), seq(QStringList({"resume:1", "style:6"})));
        // Qt's timers may fire up to 5 % early.
        QVERIFY2(m_lastEventMs >= 2800 && m_lastEventMs < 5000, qPrintable(QString::number(m_lastEventMs)));

        // The retry waits longer than the same slow answer takes. No local version
        // yet: code 1, and the file list is still fetched.
        QCOMPARE(startCheck(), seq(QStringList({"resume:1", "style:1", "placard:english notes:0"})));
        // Clearly more than 3000 ms, so the short first wait was not applied again.
        QVERIFY2(m_lastEventMs >= 3400, qPrintable(QString::number(m_lastEventMs)));
        // Counts over both checks: the one that timed out never got as far as the file list.
        QCOMPARE(m_server->requests(kListPath).size(), 1);
    }

    // Every request but the first keeps the request thread's default time-out.
    void laterRequestsKeepTheDefaultTimeout()
    {
        // The answers take 1500 ms, more than twice this wait. The windows of 600 to 1400 ms leave
        // room for early timers below and still end before the slow answer arrives.
        DefaultTimeout shortened(700);
        VYTestHttpServer::Behaviour slow;
        slow.headerDelayMs = 1500;

        game().publish(*m_server, kConfigPath);
        m_server->setBehaviour(kConfigPath, slow);
        QCOMPARE(startCheck(), seq(QStringList({"resume:1", "style:6"})));
        QVERIFY2(m_lastEventMs >= 600 && m_lastEventMs < 1400, qPrintable(QString::number(m_lastEventMs)));

        // The delay moves on to the next stage. With the configuration fast again, the time
        // measured is mainly the wait for the gray address, which ends in style 7 instead of 6.
        m_server->clearBehaviour(kConfigPath);
        m_server->setBehaviour(kGrayPath, slow);
        game().setGray(1, m_server->url(kGrayPath)).publish(*m_server, kConfigPath);
        QCOMPARE(startCheck(), seq(QStringList({"resume:1", "style:7"})));
        QVERIFY2(m_lastEventMs >= 600 && m_lastEventMs < 1400, qPrintable(QString::number(m_lastEventMs)));

        // game() switches gray off, so the slow gray path is not asked again. The version result
        // comes first, as style 1 because nothing is installed yet, and the file list's time-out
        // follows as style 6.
        m_server->setBehaviour(kListPath, slow);
        game().publish(*m_server, kConfigPath);
        QCOMPARE(startCheck(), seq(QStringList({"resume:1", "style:1", "style:6"})));
        QVERIFY2(m_lastEventMs >= 600 && m_lastEventMs < 1400, qPrintable(QString::number(m_lastEventMs)));
    }

    // Style 4 stands for an update found and style 0 for none. In the log lines nCompareResult is
    // 1 when the local version is ahead, 2 when the remote one is, 0 when equal and -1 for an
    // empty remote version.
    void versions_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("logLine");
        // Parts are compared as numbers: 10 is greater than 2, whereas a text comparison would put
        // 1.10 before 1.2 and miss the update.
        QTest::newRow("1.2 < 1.10") << "1.2"
                                    << "1.10" << 4 << "version is the diff :1.10";
        QTest::newRow("equal") << "1.10"
                               << "1.10" << 0 << "nCompareResult:0,bNeedUpdate:0,curVersion:1.10,remoteVersion:1.10";
        QTest::newRow("local newer") << "2.0"
                                     << "1.9" << 0 << "nCompareResult:1,bNeedUpdate:0,curVersion:2.0,remoteVersion:1.9";
        // An additional part makes a version newer even if it is zero, so 1.0.0 is ahead of 1.0
        // here and an update in the next row.
        QTest::newRow("more parts locally")
            << "1.0.0"
            << "1.0" << 0 << "nCompareResult:1,bNeedUpdate:0,curVersion:1.0.0,remoteVersion:1.0";
        QTest::newRow("more parts remotely")
            << "1.0"
            << "1.0.0" << 4 << "nCompareResult:2,bNeedUpdate:1,curVersion:1.0,remoteVersion:1.0.0";
        QTest::newRow("empty remote") << "1.0"
                                      << "" << 0 << "nCompareResult:-1,bNeedUpdate:0,curVersion:1.0,remoteVersion:";
        // A version that cannot be read leads to no update; the check carries on and the log names
        // the offending text.
        QTest::newRow("unreadable") << "1.a"
                                    << "1.0" << 0 << "fail to parse versionInfo:1.a";
    }

    void versions()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(int, style);
        QFETCH(QString, logLine);
        // Has to come before the check, which compares the configuration with what is installed at
        // that moment.
        installVersion(local);
        game().setVersion(remote).publish(*m_server, kConfigPath);
        VYLogCapture capture;
        QCOMPARE(startCheck(),
                 seq(QStringList({"resume:1", QStringLiteral("style:%1").arg(style), "placard:english notes:1"})));
        QVERIFY2(capture.contains(logLine, VYLogInfo), qPrintable(logLine));
        // The comparison with an empty version has no usable result, but the local 1.0 is readable
        // and must not be logged as the cause.
        if (remote.isEmpty())
            QVERIFY(!capture.contains("fail to parse versionInfo:1.0"));
    }

    // Version 1.0 is installed and also configured, while the gray data carries 9.9. Style 4 with
    // "gray notes" therefore means the gray data took over, and style 0 with "english notes" that
    // the configuration stayed.
    void gray_data()
    {
        QTest::addColumn<QByteArray>("reply"); // null: the gray address answers 500
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("version"); // the configuration's afterwards
        QTest::addColumn<QStringList>("selfErrors");

        const QByteArray data = VYGameTreeBuilder()
                                    .setVersion("9.9")
                                    .setChangelog("", "", "gray notes")
                                    .addCdn("http://127.0.0.1:1/unused/")
                                    .configJson();
        // The gray data's CDN is replaced below by the test server's.
        QTest::newRow("code 0: the gray data replaces the configuration")
            << QByteArray("{\"code\":0,\"data\":" + data + "}")
            << QStringList{"resume:1", "style:4", "placard:gray notes:1"} << "9.9" << QStringList();
        // The text "1" is not a JSON number and reads as 0, so the gray data is applied even
        // though the text says 1.
        QTest::newRow("code as text reads 0")
            << QByteArray("{\"code\":\"1\",\"data\":" + data + "}")
            << QStringList{"resume:1", "style:4", "placard:gray notes:1"} << "9.9" << QStringList();
        QTest::newRow("code 1 keeps the configuration")
            << QByteArray("{\"code\":1,\"data\":" + data + "}")
            << QStringList{"resume:1", "style:0", "placard:english notes:1"} << "1.0" << QStringList();
        // A missing code is not treated as 0: the check goes on with the configuration, just as
        // with code 1.
        QTest::newRow("no code keeps the configuration")
            << QByteArray("{\"data\":" + data + "}") << QStringList{"resume:1", "style:0", "placard:english notes:1"}
            << "1.0" << QStringList();
        // Code 0 selects the gray data, so its absence ends the check with style 7 instead of
        // falling back. Both error messages are expected, and the stored version stays 1.0.
        QTest::newRow("code 0 without data")
            << QByteArray("{\"code\":0}") << QStringList{"resume:1", "style:7"} << "1.0"
            << QStringList{"gray config error, data is null or not obj", "config error, data is null"};
        QTest::newRow("HTTP error") << QByteArray() << QStringList{"resume:1", "style:7"} << "1.0" << QStringList();
    }

    void gray()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, events);
        QFETCH(QString, version);
        QFETCH(QStringList, selfErrors);
        installVersion("1.0");
        game().setVersion("1.0").setGray(1, m_server->url(kGrayPath)).publish(*m_server, kConfigPath);
        // A default-constructed QByteArray is null, which marks the row that wants an HTTP error
        // instead of a body.
        if (reply.isNull()) {
            VYTestHttpServer::Behaviour failing;
            failing.status = 500;
            m_server->setBehaviour(kGrayPath, failing);
        } else {
            // Points the gray data's CDN at the test server, since the file list is fetched from
            // there once that data is in force. Rows without the placeholder address pass through
            // unchanged.
            m_server->addFile(kGrayPath, reply.replace("http://127.0.0.1:1/unused/", m_server->url("/cdn/").toUtf8()));
        }
        VYTrackCapture tracks;
        QCOMPARE(startCheck(), seq(events));
        // Shows which document is in force after the check, independent of the signals.
        QCOMPARE(VYGameFileDataManager::instance()->getRemoteVersion(), version);
        QCOMPARE(messages(tracks, 90001), selfErrors);

        const QList<VYTestHttpServer::Request> grays = m_server->requests(kGrayPath);
        QCOMPARE(grays.size(), 1);
        const QString target = QString::fromUtf8(grays.first().target);
        const QString expected = QStringLiteral("%1?deviceId=%2&gameId=V143&appId=4&identify=game")
                                     .arg(kGrayPath, VYSystemDevice::instance()->getDid());
        // Decoding first makes the comparison independent of how the device id was escaped.
        QCOMPARE(QUrl::fromPercentEncoding(target.toUtf8()), expected);
        // Counted on the undecoded target: an unescaped "&" in the device id would split into a
        // fifth item, which the decoded comparison above could not show.
        QCOMPARE(QUrlQuery(QUrl(target).query()).queryItems().size(), 4);
    }

    // Gray is switched on with an empty address. The check then stops after "resume:1" with
    // neither a style nor a placard, so startCheck() would wait in vain and this test waits by
    // itself.
    void grayWithoutAddressEndsTheCheck()
    {
        game().setGray(1, QString()).publish(*m_server, kConfigPath);
        VYLogCapture capture;
        QCOMPARE(VYGameRequestManager::instance()->requestGameConfigData(), 0);
        QVERIFY(QTest::qWaitFor([this] { return !m_events.isEmpty(); }, 5000));
        // Time for a late signal or request to turn up; the exact comparisons below would then
        // fail.
        QTest::qWait(400);
        QCOMPARE(seq(m_events), QStringLiteral("resume:1"));
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(capture.contains("grayUrl:", VYLogInfo));
    }

    // Without a CDN the version is still compared and gives style 0, but no file list is asked for
    // and no placard follows. One request in total, the configuration, is expected.
    void noCdnNoFileList()
    {
        installVersion("1.0");
        game().clearCdns().setVersion("1.0").publish(*m_server, kConfigPath);
        VYTrackCapture tracks;
        QCOMPARE(VYGameRequestManager::instance()->requestGameConfigData(), 0);
        QVERIFY(QTest::qWaitFor([this] { return m_events.size() >= 2; }, 5000));
        QTest::qWait(400);
        QCOMPARE(seq(m_events), QStringLiteral("resume:1 style:0"));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(messages(tracks, 90001), QStringList({"game cdn url is null"}));
        // Asking for the file list directly is refused as well, since the configuration without a
        // CDN is still loaded.
        QCOMPARE(VYGameRequestManager::instance()->requestGameRemoteFiles(), -1);
    }

    // A failed configuration ends in style 6 before any version result. A failed file list ends in
    // style 6 too, but after style 0, because the versions have been compared by then.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // 0: answer the body below
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("configuration 404") << kConfigPath << 404 << QByteArray() << QStringList{"resume:1", "style:6"};
        QTest::newRow("configuration not JSON")
            << kConfigPath << 0 << QByteArray("<html>") << QStringList{"resume:1", "style:6"};
        QTest::newRow("file list 500") << kListPath << 500 << QByteArray()
                                       << QStringList{"resume:1", "style:0", "style:6"};
        // The list arrives and is valid JSON, yet a list without entries counts as a failed
        // request.
        QTest::newRow("file list empty") << kListPath << 0 << QByteArray("{\"resource\":[]}")
                                         << QStringList{"resume:1", "style:0", "style:6"};
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        installVersion("1.0");
        // Everything is published in working order first; then one path is spoiled, so the other
        // stages cannot cause the failure.
        game().setVersion("1.0").publish(*m_server, kConfigPath);
        if (status != 0) {
            VYTestHttpServer::Behaviour failing;
            failing.status = status;
            m_server->setBehaviour(path, failing);
        } else {
            m_server->addFile(path, body);
        }
        QCOMPARE(startCheck(), seq(events));
    }

    // Calls the reply parser directly, without the server. The result, the gray switch and the
    // JSON text are separate outcomes: a reply can fail and still have set the switch.
    void grayReplies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("support"); // -1: left untouched
        QTest::addColumn<bool>("hasJson");
        QTest::addColumn<QStringList>("selfErrors");
        const QString notJson = QStringLiteral("{\"code\":");
        // The parser's own message is taken from Qt at run time, so the expected text follows the
        // wording of the Qt in use.
        QJsonParseError error;
        QJsonDocument::fromJson(notJson.toUtf8(), &error);
        QTest::newRow("empty") << "" << -1 << -1 << false << QStringList();
        QTest::newRow("not JSON") << notJson << -1 << -1 << false
                                  << QStringList{error.errorString() + " ,GrayModel config error"};
        QTest::newRow("no code") << "{\"data\":{\"default\":{}}}" << -1 << -1 << false << QStringList();
        // The code is read before the data, so the switch is already on when the missing object
        // makes the call fail.
        QTest::newRow("data not an object") << "{\"code\":0,\"data\":[]}" << -1 << 1 << false
                                            << QStringList{"gray config error, data is null or not obj"};
        QTest::newRow("no default") << "{\"code\":0,\"data\":{\"x\":1}}" << -1 << 1 << false
                                    << QStringList{"gray config error, default is null or not obj"};
        // Any readable code yields the data's JSON and the result 0; code 2 just turns the switch
        // off.
        QTest::newRow("code 2") << "{\"code\":2,\"data\":{\"default\":{}}}" << 0 << 0 << true << QStringList();
        // QJsonValue::toInt gives its default of 0 for a number that is not whole, so 0.5 turns
        // the switch on like 0 does.
        QTest::newRow("code 0.5 reads 0")
            << "{\"code\":0.5,\"data\":{\"default\":{}}}" << 0 << 1 << true << QStringList();
    }

    void grayReplies()
    {
        QFETCH(QString, body);
        QFETCH(int, result);
        QFETCH(int, support);
        QFETCH(bool, hasJson);
        QFETCH(QStringList, selfErrors);
        VYTrackCapture tracks;
        QString json;
        bool bSupportGray = false;
        bool untouched = true;
        // Two runs tell "left untouched" from "set": one starts false, one true.
        for (bool start : {false, true}) {
            // If the call sets the switch to true, the run starting with false sees a change, and
            // if to false, the other run does. The flag stays untouched only when both runs keep
            // their start value.
            bSupportGray = start;
            json.clear();
            QCOMPARE(VYGameRequestManager::getGrayGameJsonData(body, json, bSupportGray), result);
            untouched = untouched && bSupportGray == start;
        }
        if (support < 0)
            QVERIFY(untouched);
        else
            QCOMPARE(int(bSupportGray), support);
        // The data object must come back as compact JSON without code or outer object; in the
        // failing rows the text must differ from that.
        QCOMPARE(json == QStringLiteral("{\"default\":{}}"), hasJson);
        // Both runs report into the same capture, so just the leading messages are compared and
        // what follows them does not fail the row.
        QCOMPARE(messages(tracks, 90001).mid(0, selfErrors.size()), selfErrors);
    }

private:
    VYGameTreeBuilder game() const
    {
        // The common starting point: one file, the test server's CDN and gray off. Tests chain
        // their own settings onto the returned builder before publishing.
        VYGameTreeBuilder builder;
        // Switches not named keep their last value: every document names the gray one.
        builder.addFile("Bin/game.exe", "binary").addCdn(m_server->url("/cdn/")).setGray(0, QString());
        return builder;
    }

    // Makes version the installed one, as a finished install does.
    void installVersion(const QString &version)
    {
        // Many rows want the version that is already there; the install is repeated only when it
        // differs.
        if (VYGameFileManager::instance()->getLocalGameVersion() == version)
            return;
        VYGameTreeBuilder installed;
        // The same file and content as in game(), so installed and published game differ in their
        // version alone.
        installed.addFile("Bin/game.exe", "binary").setVersion(version);
        QVERIFY(vyInstallScannedVersion(installed));
    }

    // Starts a check and waits for its end: the change log shown, or a failure code.
    static QString seq(const QStringList &events) { return events.join(QLatin1Char(' ')); }

    // Returns the recorded signals as one line. It returns on the first closing signal, so one
    // that comes later is not part of the text.
    QString startCheck()
    {
        // Cleared and timed anew, so that several checks in one test are each judged on their own.
        m_events.clear();
        m_clock.start();
        // A refused start gives a text that matches no expected sequence, so the caller's
        // comparison fails and shows why.
        if (VYGameRequestManager::instance()->requestGameConfigData() != 0)
            return QStringLiteral("not started");
        // Styles 0, 1 and 4 are intermediate results and do not end the wait. The limit of 15 s is
        // above the 10 s default time-out, so a request that runs into it can still deliver its
        // failure code.
        const bool ended = QTest::qWaitFor(
            [this] {
                for (const QString &event : qAsConst(m_events)) {
                    if (event.startsWith("placard") || event == "style:6" || event == "style:7")
                        return true;
                }
                return false;
            },
            15000);
        // Added to the signals seen so far, so a failed comparison shows how far the check came.
        if (!ended)
            m_events << QStringLiteral("no end");
        return seq(m_events);
    }

    void record(const QString &event)
    {
        m_events << event;
        // The clock has no meaning before its first start, hence -1. Each signal overwrites the
        // value, so after startCheck() it is the time from start to the last one.
        m_lastEventMs = m_clock.isValid() ? m_clock.elapsed() : -1;
    }

    // Declared before the server and thus destroyed after it.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    // Signals of the current check as texts, in order of arrival; filled by record() while the
    // event loop runs.
    QStringList m_events;
    QElapsedTimer m_clock;
    qint64 m_lastEventMs = -1;
};

// The checks need an event loop for the requests and timers but no display, so a QCoreApplication
// is enough.
QTEST_GUILESS_MAIN(TstVYGameRequestManager)
#include "tst_vygamerequestmanager.moc"
