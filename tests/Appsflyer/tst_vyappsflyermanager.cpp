/*
 * Runs the attribution client in child processes against a local HTTP server and checks what it
 * sends and what it stores. The same executable plays both parts: with "--attribution" it is the
 * client, otherwise the test. A test prepares a temporary root, runs the child in it, then
 * compares the server's recorded requests and the settings file with what it expects. Running the
 * child again in the same root stands for the next launch, so the counter and the device id carry
 * over.
 */
#include "Appsflyer/VYAppsflyerManager.h"
#include "Common/VYLog.h"
#include "Platform/VYPlatformProcess.h"
#include "support/VYChildProcess.h"
#include "support/VYHostileFile.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QtTest>

namespace {
const char *const kAppId = "test.vy.attribution";
const char *const kDevKey = "DummyDevKeyForTestsAbc";
const char *const kInitEvent = "starter_init_begin";
// How long the child goes on looking for surplus requests; it adds to the length of each run.
constexpr unsigned long kNothingElseMs = 200;

// The path the client is expected to post to; it is also the key under which the server holds its
// answers and behaviours.
QString endpoint(const char *event)
{
    return QStringLiteral("/v1.0/c2s/%1/app/nativepc/%2").arg(QLatin1String(event), QLatin1String(kAppId));
}

// A failed QCOMPARE leaves only the function it stands in. The macro therefore asks whether
// checkRequest failed and leaves the calling test too, which would otherwise go on with a
// half-checked body.
#define CHECK_REQUEST(request, deviceId, body)                                                              \
    do {                                                                                                   \
        checkRequest((request), (deviceId), &(body));                                                      \
        if (QTest::currentTestFailed())                                                                    \
            return;                                                                                        \
    } while (false)

// Counts replies by a marker in the log text, so the wait in the child depends on the client's log
// wording. A refused request counts as well: the test with status 500 finds its line by the same
// marker.
int replyCount(const VYLogCapture &capture)
{
    int count = 0;
    for (const VYLogCapture::Line &line : capture.lines())
        count += line.text.contains("] error=") ? 1 : 0;
    return count;
}

// Sets an environment variable for the children started while it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
        qputenv(name, value);
    }
    // A variable that was unset before is removed again, not left behind as an empty one.
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

// A file that cannot be opened reads as empty, so comparisons are made against contents known not
// to be empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Child mode: "--attribution <replies> [name|parameters]..." starts the client in the
// roots of $VY_TEST_ROOT as main does, sends the in-app events, waits for that many
// replies and what they set off, looks a moment longer that nothing else goes out, and
// prints its log lines.
int runAttributionChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The roots are set before the client's instance is first asked for, so that it works in the
    // test's folders.
    vyApplyChildRoots();
    const int replies = QByteArray(argv[2]).toInt();
    // Capturing starts before the client does, so no early reply is missed by the count.
    VYLogCapture capture;
    VYAppsflyerManager *attribution = VYAppsflyerManager::instance();
    attribution->init();
    for (int i = 3; i < argc; ++i) {
        const QString event = QString::fromUtf8(argv[i]);
        // Only the first bar separates: "listed|[1,2]" gives the name "listed" and the parameters
        // "[1,2]", and later bars stay in the parameters. Without a bar the parameters are empty.
        const int separator = event.indexOf(QLatin1Char('|'));
        attribution->trackEvent(event.left(separator), separator < 0 ? QString() : event.mid(separator + 1));
    }
    QElapsedTimer timer;
    timer.start();
    // The main thread only sleeps here, as the client works on a thread of its own. The 20 s limit
    // lies below the 30 s the parent waits, so a child that gets too few replies still prints its
    // log.
    while (replyCount(capture) < replies && timer.elapsed() < 20000)
        QThread::msleep(20);
    // The client logs a reply before it acts on it (the counter, the held-back events),
    // and what it acts with is queued to its thread: two round trips through that thread
    // see both done. Then a short look that nothing else goes out.
    for (int trip = 0; trip < 2; ++trip)
        QMetaObject::invokeMethod(attribution, [] {}, Qt::BlockingQueuedConnection);
    QThread::msleep(kNothingElseMs);
    // A JSON array keeps the log lines apart even when one contains a line break.
    QJsonArray lines;
    for (const VYLogCapture::Line &line : capture.lines())
        lines.append(QString::fromUtf8(line.text));
    std::fputs(QJsonDocument(lines).toJson(QJsonDocument::Compact).constData(), stdout);
    // Standard output is a pipe here and buffered, so it is flushed before the process is ended.
    std::fflush(stdout);
    VYLog::instance()->flush();
    // The client's thread runs until the process ends, as in the launcher.
    VYPlatformProcess::exitNow(0);
}
}

// The tests share one server but each builds its own Root, so nothing stored by one test reaches
// another.
class TstVYAppsflyerManager : public QObject
{
    Q_OBJECT

    VYTestHttpServer m_server;

    // A temporary launcher folder: app holds the deployment settings, config the values the client
    // stores. It is removed with the object, so it has to outlive the child runs and the checks on
    // its files.
    struct Root
    {
        QTemporaryDir dir;
        explicit Root(const QString &baseUrl)
        {
            // QFile does not create missing folders, so the folder comes first.
            QDir().mkpath(dir.path() + QStringLiteral("/app"));
            QFile ini(dir.path() + QStringLiteral("/app/VYLauncher.ini"));
            // Points the client at the local server and gives it the key with which checkRequest
            // recomputes the signatures.
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[appsflyer]\nbase_url=" + baseUrl.toUtf8() + "/\napp_id=" + kAppId
                          + "\ndev_key=" + kDevKey + "\n");
        }
        QString recordPath() const { return dir.path() + QStringLiteral("/config/VYSDKOverseas.ini"); }
        // Stores a counter of two and a device id, as an earlier run would have.
        bool storeValues(const QString &deviceId) const
        {
            QDir().mkpath(dir.path() + QStringLiteral("/config"));
            QFile record(recordPath());
            // Two is the lowest counter that makes a run send a session and not an install event,
            // so a test can tell from the request whether the record was read.
            const QByteArray text = "[General]\nAF_counter_" + QByteArray(kAppId) + "=2\nAF_uuid=" + deviceId.toUtf8()
                                    + "\n";
            return record.open(QIODevice::WriteOnly) && record.write(text) == text.size();
        }
        QString stored(const QString &key) const
        {
            // Opened anew for each query, to see what a child has written since. A missing key or
            // file gives an empty string, which is how a counter that was never stored is
            // recognised.
            QSettings settings(dir.path() + QStringLiteral("/config/VYSDKOverseas.ini"), QSettings::IniFormat);
            return settings.value(key).toString();
        }
        QString counter() const { return stored(QStringLiteral("AF_counter_") + QLatin1String(kAppId)); }
        // The child's log lines, or an empty list when it failed.
        QStringList run(int replies, const QStringList &events = {QLatin1String(kInitEvent)}) const
        {
            // The number of replies tells the child how long to wait; it has to cover the opening
            // event and each in-app event expected to go out.
            VYChildProcess child(dir.path(), QStringList{QStringLiteral("--attribution"), QString::number(replies)}
                                                 + events);
            // A child that fails or does not finish gives an empty list, which is why callers test
            // the result for emptiness before they look at requests.
            if (child.waitForExit(30000) != 0)
                return QStringList();
            QStringList lines;
            for (const QJsonValue &line : QJsonDocument::fromJson(child.process().readAllStandardOutput()).array())
                lines << line.toString();
            return lines;
        }
    };

    // Joins the paths in the server's order, so one comparison checks number, kind and order of
    // the requests, and a failure shows them all.
    static QString paths(const QList<VYTestHttpServer::Request> &requests)
    {
        QStringList result;
        for (const VYTestHttpServer::Request &request : requests)
            result << QString::fromUtf8(request.path);
        return result.join(QLatin1Char(' '));
    }

    // Checks one request as the receiver would and hands back its body.
    static void checkRequest(const VYTestHttpServer::Request &request, const QString &deviceId, QJsonObject *body)
    {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Native PC/HTTP Client 1.0 (") + kAppId + ')');
        // The receiver signs the bytes it got with the shared key: the signatures match.
        const QByteArray expected =
            QMessageAuthenticationCode::hash(request.body, kDevKey, QCryptographicHash::Sha256).toHex();
        // The signature is computed over the raw body bytes; parsing and writing the JSON again
        // first could hide a difference.
        QCOMPARE(request.header("Authorization"), expected);
        // SHA-256 gives 32 bytes, hence 64 hexadecimal digits, in lower case.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromLatin1(request.header("Authorization")))
                    .hasMatch());

        *body = QJsonDocument::fromJson(request.body).object();
        // Indented, members in ascending key order, a line feed at the end.
        QCOMPARE(request.body, QJsonDocument(*body).toJson(QJsonDocument::Indented));
        // Looks at the text itself, as the parsed object no longer shows the indentation or the
        // line ends.
        QVERIFY(request.body.contains("\n    \"app_version\": \"1.4.2.0\",\n"));
        QCOMPARE(body->value("device_model").toString(), QStringLiteral("Windows_64-bit"));
        const QJsonArray devices = body->value("device_ids").toArray();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().toObject().value("type").toString(), QStringLiteral("custom"));
        QCOMPARE(devices.first().toObject().value("value").toString(), deviceId);
        const QJsonValue timestamp = body->value("timestamp");
        // The time is sent as a string of digits, not as a JSON number.
        QVERIFY(timestamp.isString());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]+$")).match(timestamp.toString()).hasMatch());
        // Ten minutes of slack allow for a slow run, yet a value in milliseconds would still fail.
        QVERIFY(qAbs(timestamp.toString().toLongLong() - QDateTime::currentSecsSinceEpoch()) < 600);
        QVERIFY(isUuidText(body->value("request_id").toString()));
    }

    // Takes the id from the request itself, for the case where the client could not store it and
    // the settings file cannot tell.
    static QString deviceIdOf(const VYTestHttpServer::Request &request)
    {
        const QJsonArray devices = QJsonDocument::fromJson(request.body).object().value("device_ids").toArray();
        return devices.first().toObject().value("value").toString();
    }

    // Accepts lower-case digits without braces, so the default form of QUuid::toString() would not
    // pass.
    static bool isUuidText(const QString &text)
    {
        return QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(text)
            .hasMatch();
    }

    static void verifyKeyNeverLogged(const QStringList &lines)
    {
        // A failure here leaves only this helper: the test is marked as failed, but its remaining
        // checks still run.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String(kDevKey)), qPrintable(line));
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps the other tests from running, which would only time out
        // without a server.
        QVERIFY(m_server.isListening());
        for (const char *event : {"first_open", "session", "inapp"})
            m_server.addFile(endpoint(event), "ok");
    }

    // Runs before each test and each data row, so requests counted in one and a refusal set in
    // another do not leak into the next.
    void init()
    {
        m_server.clearRequests();
        for (const char *event : {"first_open", "session", "inapp"})
            m_server.clearBehaviour(endpoint(event));
    }

    // Follows three launches in one root. The counter goes from unset to 1, 2 and 3; the first two
    // launches send an install event, and the third, which finds 2, sends a session.
    void installTwiceThenSession()
    {
        Root root(m_server.url(QString()));
        QSet<QString> requestIds;

        // First run: install event, then the held-back in-app event.
        QStringList lines = root.run(2);
        QVERIFY(!lines.isEmpty());
        verifyKeyNeverLogged(lines);
        QList<VYTestHttpServer::Request> requests = m_server.requests();
        // The order matters here: the in-app event may go out only after the install event was
        // answered.
        QCOMPARE(paths(requests), endpoint("first_open") + QLatin1Char(' ') + endpoint("inapp"));
        // The id made in the first run is the reference for all later requests, including those of
        // the next two runs.
        const QString deviceId = root.stored(QStringLiteral("AF_uuid"));
        QVERIFY(isUuidText(deviceId));
        QCOMPARE(root.counter(), QStringLiteral("1"));
        QJsonObject install, inapp;
        CHECK_REQUEST(requests.at(0), deviceId, install);
        QVERIFY(!install.contains("event_name"));
        QVERIFY(!install.contains("event_parameters"));
        CHECK_REQUEST(requests.at(1), deviceId, inapp);
        QCOMPARE(inapp.value("event_name").toString(), QLatin1String(kInitEvent));
        QVERIFY(!inapp.contains("event_parameters"));
        // Request ids are gathered over all three runs to show at the end that none repeats.
        requestIds << install.value("request_id").toString() << inapp.value("request_id").toString();

        // Second run: still fewer than two successes before it.
        m_server.clearRequests();
        QVERIFY(!root.run(2).isEmpty());
        requests = m_server.requests();
        QCOMPARE(paths(requests), endpoint("first_open") + QLatin1Char(' ') + endpoint("inapp"));
        QCOMPARE(root.counter(), QStringLiteral("2"));
        for (const VYTestHttpServer::Request &request : requests) {
            QJsonObject body;
            CHECK_REQUEST(request, deviceId, body);
            requestIds.insert(body.value("request_id").toString());
        }

        // Third run: a session, then the held-back in-app events. Each goes out on a
        // request of its own, so they may reach the receiver in any order.
        m_server.clearRequests();
        // Four replies: the session and three in-app events, one without parameters, one with an
        // object holding a non-ASCII letter, and one with an array.
        QVERIFY(!root.run(4, {QLatin1String(kInitEvent), QStringLiteral("level_up|{\"level\":3,\"name\":\"\u00e9\"}"),
                              QStringLiteral("listed|[1,2]")})
                     .isEmpty());
        requests = m_server.requests();
        QCOMPARE(requests.size(), 4);
        // Only the session has a fixed place; the events behind it are sorted by name before they
        // are compared.
        QCOMPARE(QString::fromUtf8(requests.first().path), endpoint("session"));
        QCOMPARE(root.counter(), QStringLiteral("3"));
        QMap<QString, QJsonObject> inappByName;
        for (const VYTestHttpServer::Request &request : requests) {
            QJsonObject body;
            CHECK_REQUEST(request, deviceId, body);
            requestIds.insert(body.value("request_id").toString());
            if (request.path == endpoint("inapp").toUtf8())
                inappByName.insert(body.value("event_name").toString(), body);
            else
                QVERIFY(!body.contains("event_name"));
        }
        // QMap returns its keys in ascending order, so the arrival order plays no part.
        QCOMPARE(inappByName.keys(),
                 QStringList({QStringLiteral("level_up"), QStringLiteral("listed"), QLatin1String(kInitEvent)}));
        QVERIFY(!inappByName.value(QLatin1String(kInitEvent)).contains("event_parameters"));
        QCOMPARE(inappByName.value("level_up").value("event_parameters").toObject(),
                 QJsonObject({{"level", 3}, {"name", QStringLiteral("\u00e9")}}));
        // An array is not taken over as event parameters: read as an object, the member is empty.
        QCOMPARE(inappByName.value("listed").value("event_parameters").toObject(), QJsonObject());

        // Two requests in each of the first two runs and four in the third make eight different
        // ids.
        QCOMPARE(requestIds.size(), 8);
        QVERIFY(!requestIds.contains(deviceId));
        QCOMPARE(root.stored(QStringLiteral("AF_uuid")), deviceId);
    }

    // An install event answered with 500 must leave the counter unset and keep the in-app event
    // from going out; the next launch then starts over with an install event.
    void failedInstallHoldsEventsBack()
    {
        Root root(m_server.url(QString()));
        VYTestHttpServer::Behaviour refuse;
        refuse.status = 500;
        m_server.setBehaviour(endpoint("first_open"), refuse);

        // Waits for one reply only, the refusal. An event sent in spite of it would show up during
        // the child's last pause.
        const QStringList lines = root.run(1);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(paths(m_server.requests()), endpoint("first_open"));
        // Empty means never stored: a failed install does not even write a zero.
        QVERIFY(root.counter().isEmpty());
        QCOMPARE(lines.filter(QStringLiteral("] error=500")).size(), 1);
        verifyKeyNeverLogged(lines);

        // The next run succeeds: its event goes out right after the install event.
        m_server.clearBehaviour(endpoint("first_open"));
        // The refused request is forgotten, so the next comparison sees the second launch alone.
        m_server.clearRequests();
        QVERIFY(!root.run(2).isEmpty());
        QCOMPARE(paths(m_server.requests()), endpoint("first_open") + QLatin1Char(' ') + endpoint("inapp"));
        QCOMPARE(root.counter(), QStringLiteral("1"));
    }

    void storedCounterDecidesTheEvent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("after");
        // The rows cover text that is no number, which counts as zero, the threshold of two, and
        // the largest 32-bit value, which has to stay as it is and not wrap to a negative one.
        QTest::newRow("not a number") << "many" << "first_open" << "1";
        QTest::newRow("two") << "2" << "session" << "3";
        QTest::newRow("top of the range") << "2147483647" << "session" << "2147483647";
    }

    void storedCounterDecidesTheEvent()
    {
        QFETCH(QString, stored);
        QFETCH(QString, event);
        QFETCH(QString, after);
        Root root(m_server.url(QString()));
        {
            QDir().mkpath(root.dir.path() + QStringLiteral("/config"));
            // The inner scope matters: QSettings writes the file at the latest when it is
            // destroyed, and the child must find it complete.
            QSettings settings(root.dir.path() + QStringLiteral("/config/VYSDKOverseas.ini"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("AF_counter_") + QLatin1String(kAppId), stored);
            settings.setValue(QStringLiteral("AF_uuid"), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
        }
        // No in-app events are passed, so the single reply belongs to the event the counter has
        // chosen.
        QVERIFY(!root.run(1, {}).isEmpty());
        const QList<VYTestHttpServer::Request> requests = m_server.requests();
        QCOMPARE(paths(requests), endpoint(event.toLatin1().constData()));
        QJsonObject body;
        CHECK_REQUEST(requests.first(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"), body);
        QCOMPARE(root.counter(), after);
    }

    // A FIFO, a link to a device or to itself in the values' place, or a file past its
    // size: the values read as unset (a first open with a new id) and the file is made anew.
    void storedValuesThatAreNoRegularFile_data()
    {
        // The kind travels as an int, a type the test data table knows without registration, and
        // is cast back in the test.
        QTest::addColumn<int>("kind");
        for (VYHostileFile::Kind kind : VYHostileFile::allKinds())
            QTest::newRow(VYHostileFile::name(kind)) << int(kind);
    }

    void storedValuesThatAreNoRegularFile()
    {
        QFETCH(int, kind);
        Root root(m_server.url(QString()));
        const QString path = root.dir.path() + QStringLiteral("/config/VYSDKOverseas.ini");
        // These contents would lead to a session under the given id. An install event under
        // another id therefore proves that they were not used.
        const QByteArray valid = "[General]\nAF_counter_" + QByteArray(kAppId)
                                 + "=2\nAF_uuid=00112233-4455-6677-8899-aabbccddeeff\n";
        // One byte more than 1 MiB, for the kind that is a file past its size.
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind), 1024 * 1024 + 1, valid));
        QVERIFY(!root.run(1, {}).isEmpty());
        const QList<VYTestHttpServer::Request> requests = m_server.requests();
        QCOMPARE(paths(requests), endpoint("first_open"));
        // isFile() follows links, so a link to a regular file would pass it; the second test rules
        // that out.
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QCOMPARE(root.counter(), QStringLiteral("1"));
        QVERIFY(root.stored(QStringLiteral("AF_uuid")) != QLatin1String("00112233-4455-6677-8899-aabbccddeeff"));
    }

    // A link in the values' place is read as any reader would, and replaced by a record
    // of ours at the first write: the file it leads to is never written.
    void aLinkInTheValuesPlaceIsReplacedNotWrittenThrough()
    {
        Root root(m_server.url(QString()));
        const QString elsewhere = root.dir.path() + QStringLiteral("/elsewhere.ini");
        // There is an id but no counter: the run has to be an install event under this very id,
        // which shows that the link was read. The foreign group would reveal a rewrite of the
        // file.
        const QByteArray theirs = "[General]\nAF_uuid=00112233-4455-6677-8899-aabbccddeeff\n\n[theirs]\nkept=1\n";
        {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), qint64(theirs.size()));
        }
        QVERIFY(QDir().mkpath(root.dir.path() + QStringLiteral("/config")));
        // The link takes the record's place before the child starts, and its folder has to exist
        // by then.
        QVERIFY(QFile::link(elsewhere, root.recordPath()));

        QVERIFY(!root.run(1, {}).isEmpty());
        const QList<VYTestHttpServer::Request> requests = m_server.requests();
        QCOMPARE(paths(requests), endpoint("first_open"));
        QJsonObject body;
        CHECK_REQUEST(requests.first(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"), body);
        // Compared byte for byte, so even a rewrite with the same values in another layout would
        // be noticed.
        QCOMPARE(contentsOf(elsewhere), theirs);
        QVERIFY(QFileInfo(root.recordPath()).isFile() && !QFileInfo(root.recordPath()).isSymLink());
        QCOMPARE(root.counter(), QStringLiteral("1"));
        // The id read through the link is carried over into the new record, not lost with the
        // link.
        QCOMPARE(root.stored(QStringLiteral("AF_uuid")), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
    }

    // A first run, with a FIFO where a lock file beside the record would go: no lock
    // file is used, so nothing waits on it.
    void aFifoBesideTheRecordHoldsNothing()
    {
        Root root(m_server.url(QString()));
        // QSettings names its lock file this way, and opening a FIFO can block until the other end
        // is opened.
        const QString lock = root.recordPath() + QStringLiteral(".lock");
        QVERIFY(VYHostileFile::place(lock, VYHostileFile::Fifo));

        QVERIFY(!root.run(1, {}).isEmpty());
        QCOMPARE(paths(m_server.requests()), endpoint("first_open"));
        QVERIFY(isUuidText(root.stored(QStringLiteral("AF_uuid"))));
        QCOMPARE(root.counter(), QStringLiteral("1"));
        // The FIFO has to survive as well: the run neither removed nor replaced it.
        QVERIFY(VYHostileFile::stillThere(lock, VYHostileFile::Fifo));
    }

    // Neither the deployment settings nor the stored values need a temporary folder.
    void noTemporaryFolderIsNeeded()
    {
        Root root(m_server.url(QString()));
        QVERIFY(root.storeValues(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff")));
        QStringList lines;
        {
            // The variable names a folder that does not exist. It is set after Root has made its
            // own temporary folder and holds only for the child started in this scope.
            ScopedEnvironment noTemporaryFolder("TMPDIR", QFile::encodeName(root.dir.path() + QStringLiteral("/none")));
            lines = root.run(1, {});
        }
        QVERIFY(!lines.isEmpty());
        const QList<VYTestHttpServer::Request> requests = m_server.requests();
        // A session shows that the stored counter of two was read; the counter of 3 below shows
        // that the write worked too.
        QCOMPARE(paths(requests), endpoint("session"));
        QJsonObject body;
        CHECK_REQUEST(requests.first(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"), body);
        QCOMPARE(root.stored(QStringLiteral("AF_uuid")), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
        QCOMPARE(root.counter(), QStringLiteral("3"));
    }

    // A record the launcher has no right to read is never written over: the run counts
    // as a first one, with a device id of its own, and the stored id stays.
    void anUnreadableRecordKeepsItsValues()
    {
        Root root(m_server.url(QString()));
        QVERIFY(root.storeValues(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff")));
        // Read while the permissions still allow it, for the comparison at the end.
        const QByteArray before = contentsOf(root.recordPath());
        QVERIFY(QFile::setPermissions(root.recordPath(), QFileDevice::Permissions()));
        // Root may open files whatever their permissions, which would make the rest of this test
        // meaningless.
        QVERIFY2(!QFile(root.recordPath()).open(QIODevice::ReadOnly), "the tests must not run as root");

        const QStringList lines = root.run(1, {});
        QVERIFY(!lines.isEmpty());
        const QList<VYTestHttpServer::Request> requests = m_server.requests();
        QCOMPARE(paths(requests), endpoint("first_open"));
        // The expected id can come only from the request, as this run cannot store the one it
        // made.
        const QString used = deviceIdOf(requests.first());
        QJsonObject body;
        CHECK_REQUEST(requests.first(), used, body);
        QVERIFY(isUuidText(used));
        QVERIFY(used != QLatin1String("00112233-4455-6677-8899-aabbccddeeff"));

        // Checked before the permissions are given back: a file made anew in this place would have
        // others.
        QCOMPARE(QFile::permissions(root.recordPath()), QFileDevice::Permissions());
        QVERIFY(QFile::setPermissions(root.recordPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(contentsOf(root.recordPath()), before);
        // The failure to store the id must also be told in the log.
        QVERIFY(!lines.filter(QStringLiteral("device id not stored")).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // Decided before an application object is made here, as the child makes its own. The count is
    // tested first because the child reads argv[2] unchecked.
    if (argc > 2 && qstrcmp(argv[1], "--attribution") == 0)
        return runAttributionChild(argc, argv);
    QCoreApplication application(argc, argv);
    TstVYAppsflyerManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vyappsflyermanager.moc"
