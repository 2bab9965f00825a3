/*
 * Checks the identity, addresses, cache paths and start-up clean-up that VYAppInfo builds from
 * files on disk. VYAppInfo is reached through instance(), so each case gets a fresh process: a
 * Root lays out a temporary folder, Root::run() starts this same program with "--info", and
 * runInfoChild() prints what the instance holds as JSON for the parent to compare. Files must be
 * placed before run(), and what the start did to them is examined after it. A child that fails
 * gives an empty object, which the tests have to tell apart from real answers.
 */
#include "Platform/VYPlatformClock.h"
#include "System/VYAppInfo.h"
#include "System/VYDeploySettings.h"
#include "System/VYSystem.h"
#include "support/VYLogCapture.h"
#include "support/VYChildProcess.h"
#include "support/VYHostileFile.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <sys/resource.h>

namespace {
// Appended to a root's path, hence the leading slash. It lies in the cache folder of the built-in
// ids, game V143 and app 4, so other ids would not look at this picture.
const char *const kImage = "/appdata/VYInstall_tavi/V143/C4/images/a/b.png";
// The child's fake time and the time stamps written by the tests both come from this value, so
// record ages are exact to the second.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// Collects the answers of repeated calls in call order. The getters switch between hosts as they
// are called, so the number of calls is part of what is tested.
QJsonArray takeAddresses(int count, QString (VYAppInfo::*next)())
{
    QJsonArray addresses;
    for (int i = 0; i < count; ++i)
        addresses.append((VYAppInfo::instance()->*next)());
    return addresses;
}

// Child mode: builds the identity in the roots of $VY_TEST_ROOT and prints what it holds.
int runInfoChild(char *argv[])
{
    // A count of 1 hides "--info" from Qt. QCoreApplication keeps a reference to this variable, so
    // it has to outlive the application object.
    int argc = 1;
    QCoreApplication application(argc, argv);
    // Roots and time are set before the first instance() call, because that call already reads the
    // configuration and decides about the cached pictures.
    vyApplyChildRoots();
    VYPlatformClock::setFakeDateTime(kNow);
    VYAppInfo *info = VYAppInfo::instance();
    QJsonObject out;
    out.insert(QStringLiteral("appId"), info->getAppId());
    out.insert(QStringLiteral("gameId"), info->getGameId());
    out.insert(QStringLiteral("testEnv"), info->isTestEnv());
    out.insert(QStringLiteral("speed"), info->getSpeedTimeMsec());
    // Four calls cover two full turns between the two hosts.
    out.insert(QStringLiteral("game"), takeAddresses(4, &VYAppInfo::getGameResourceUrl));
    out.insert(QStringLiteral("update"), takeAddresses(2, &VYAppInfo::getSelfVersionUrl));
    out.insert(QStringLiteral("issue"), takeAddresses(2, &VYAppInfo::getIssueTrackingUrl));
    // Social addresses change host after three calls; seven calls show both changes, to the second
    // host and back.
    out.insert(QStringLiteral("social"), takeAddresses(7, &VYAppInfo::getSocialUrl));
    out.insert(QStringLiteral("cachePath"), info->getCachePathWithGameIdAppId());
    out.insert(QStringLiteral("shushuAppId"), info->getShushuAppId());
    out.insert(QStringLiteral("reportKey"), info->getReportKey());
    out.insert(QStringLiteral("news"), info->getNewsMenuUrl());
    // Asked after instance() has run, so it tells whether the start removed the picture.
    out.insert(QStringLiteral("imageKept"), QFile::exists(qEnvironmentVariable("VY_TEST_ROOT") + QLatin1String(kImage)));
    out.insert(QStringLiteral("animateBg"), VYSystem::instance()->getAnimateBgResPath());
    // Standard output must carry nothing but this object, since the parent parses all of it as one
    // JSON document.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// Makes the missing parent folders first, because QFile does not create them. A file that cannot
// be opened is skipped without a message.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
}

// Searches the log files below the root's appdata folder, including subfolders, and stops at the
// first line holding the text.
bool logsContain(const QString &root, const QByteArray &text)
{
    QDirIterator files(root + QStringLiteral("/appdata"), {QStringLiteral("*.log")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        for (const QByteArray &line : vyReadLogFile(files.next())) {
            if (line.contains(text))
                return true;
        }
    }
    return false;
}

class TstVYAppInfo : public QObject
{
    Q_OBJECT

    struct Root
    {
        QTemporaryDir dir;
        Root(const QByteArray &config, const QByteArray &record = QByteArray())
        {
            // The secondary host ends in a slash and the primary one does not; the expected
            // addresses have a single slash after both.
            writeFile(dir.path() + QStringLiteral("/app/VYLauncher.ini"),
                      "[hosts]\nprimary_cdn=https://primary.test\nsecondary_cdn=https://secondary.test/\n"
                      "web_cdn=https://web.test\n[report]\napp_id=formal-id\napp_id_test=test-id\n"
                      "key=formal-key\nkey_test=test-key\n");
            // Null and empty differ here: a null array means no file at all, while an empty but
            // not null one would write an empty file.
            if (!config.isNull())
                writeFile(dir.path() + QStringLiteral("/app/vy_game_cache/VYConfig.json"), config);
            if (!record.isNull())
                writeFile(dir.path() + QStringLiteral("/app/vy_game_cache/local_record.json"), record);
            writeFile(dir.path() + QLatin1String(kImage), "png");
        }
        QJsonObject run()
        {
            VYChildProcess child(dir.path(), {QStringLiteral("--info")});
            // Also guards the parse below: output of a child that ended with an error is not used.
            if (child.waitForExit() != 0)
                return QJsonObject();
            return QJsonDocument::fromJson(child.process().readAllStandardOutput()).object();
        }
        QString path() const { return dir.path(); }
    };

    static QStringList strings(const QJsonValue &value)
    {
        QStringList result;
        for (const QJsonValue &item : value.toArray())
            result << item.toString();
        return result;
    }

private slots:
    void formalEnvironmentTurnsAddressesInPairs()
    {
        // The braces matter: with QByteArray() in their place this line would declare a function
        // instead of an object.
        Root root(QByteArray{});
        const QJsonObject info = root.run();
        QVERIFY(!info.isEmpty());
        QCOMPARE(info.value("testEnv").toBool(), false);
        QCOMPARE(info.value("appId").toInt(), 4);
        QCOMPARE(info.value("speed").toInt(), 30000);
        const QString primary = QStringLiteral("https://primary.test/pcstarter/prod/game/V143/4/index.json");
        const QString secondary = QStringLiteral("https://secondary.test/pcstarter/prod/game/V143/4/index.json");
        // The hosts alternate with each call, starting at the primary one, and the third call is
        // back at the first address.
        QCOMPARE(strings(info.value("game")), QStringList({primary, secondary, primary, secondary}));
        QCOMPARE(strings(info.value("update")),
                 QStringList({QStringLiteral("https://primary.test/pcstarter/prod/starter/4/V143/index.json"),
                              QStringLiteral("https://secondary.test/pcstarter/prod/starter/4/V143/index.json")}));
        // Two addresses were fetched, but this test looks at the first one alone.
        QCOMPARE(strings(info.value("issue")).first(),
                 QStringLiteral("https://primary.test/pcstarter/prod/starter/4/V143/issueTracking/en.json"));
        const QString socialA = QStringLiteral("https://primary.test/pcstarter/prod/game/V143/4/social/en.json");
        const QString socialB = QStringLiteral("https://secondary.test/pcstarter/prod/game/V143/4/social/en.json");
        QCOMPARE(strings(info.value("social")),
                 QStringList({socialA, socialA, socialA, socialB, socialB, socialB, socialA}));
        QCOMPARE(info.value("cachePath").toString(), root.path() + QStringLiteral("/appdata/VYInstall_tavi/V143/C4"));
        QCOMPARE(info.value("shushuAppId").toString(), QStringLiteral("formal-id"));
        QCOMPARE(info.value("reportKey").toString(), QStringLiteral("formal-key"));
        QCOMPARE(info.value("news").toString(),
                 QStringLiteral("https://web.test/qmwwebsite/website2.0/json/G167/MainMenu.json"));
    }

    void testConfiguration_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("appId");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QString>("firstGame");
        QTest::addColumn<QString>("secondGame");
        QTest::addColumn<QString>("cacheEnd");
        QTest::addColumn<int>("speed");
        // Both ids go into the address and the cache folder: G9 and 7 give game/G9/7 and /G9/C7.
        QTest::newRow("ids as strings") << QByteArray("{\"appId\":\"7\",\"gameId\":\"G9\"}") << 7 << "G9"
                                        << "https://primary.test/pcstarter/prod/game/G9/7/index.json"
                                        << "https://secondary.test/pcstarter/prod/game/G9/7/index.json"
                                        << "/G9/C7" << 30000;
        // The app id is read from a JSON string. The number 7 gives 0, not 7 and not the built-in
        // 4, which applies when the key is missing.
        QTest::newRow("app id as number") << QByteArray("{\"appId\":7}") << 0 << "V143"
                                          << "https://primary.test/pcstarter/prod/game/V143/0/index.json"
                                          << "https://secondary.test/pcstarter/prod/game/V143/0/index.json"
                                          << "/V143/C0" << 30000;
        // "game" replaces the first address alone; the second call still gets the secondary host's
        // usual address.
        QTest::newRow("only game") << QByteArray("{\"game\":\"http://127.0.0.1:9/g.json\",\"speed_time_msec\":500}") << 4
                                   << "V143" << "http://127.0.0.1:9/g.json"
                                   << "https://secondary.test/pcstarter/prod/game/V143/4/index.json" << "/V143/C4" << 500;
        // An empty "game" counts as not given. The speed 2.5 is not a whole number and gives 0,
        // neither rounded nor replaced by the default 30000.
        QTest::newRow("fractional speed, empty game") << QByteArray("{\"game\":\"\",\"speed_time_msec\":2.5}") << 4 << "V143"
                                                      << "https://primary.test/pcstarter/prod/game/V143/4/index.json"
                                                      << "https://secondary.test/pcstarter/prod/game/V143/4/index.json"
                                                      << "/V143/C4" << 0;
        // A game id with "../" would lead the cache path out of its folder. The whole file is then
        // refused, so the "game" address in it is ignored too and the formal environment stays.
        QTest::newRow("game id leaving its folder") << QByteArray("{\"gameId\":\"../x\",\"game\":\"http://127.0.0.1:9/g\"}") << 4
                                                    << "V143"
                                                    << "https://primary.test/pcstarter/prod/game/V143/4/index.json"
                                                    << "https://secondary.test/pcstarter/prod/game/V143/4/index.json"
                                                    << "/V143/C4" << 30000;
        // An array has no keys, so ids and speed keep their defaults, but the file still switches
        // to the test environment.
        QTest::newRow("not an object") << QByteArray("[1,2]") << 4 << "V143"
                                       << "https://primary.test/pcstarter/prod/game/V143/4/index.json"
                                       << "https://secondary.test/pcstarter/prod/game/V143/4/index.json"
                                       << "/V143/C4" << 30000;
    }

    void testConfiguration()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, appId);
        QFETCH(QString, gameId);
        QFETCH(QString, firstGame);
        QFETCH(QString, secondGame);
        QFETCH(QString, cacheEnd);
        QFETCH(int, speed);
        Root root(config);
        const QJsonObject info = root.run();
        // Of all rows only the refused one contains "../"; the others must report the test
        // environment and the test report ids.
        const bool used = !config.contains("../");
        QCOMPARE(info.value("testEnv").toBool(), used);
        QCOMPARE(info.value("appId").toInt(), appId);
        QCOMPARE(info.value("gameId").toString(), gameId);
        // The child prints four game addresses, of which one turn over both hosts is enough here.
        QCOMPARE(strings(info.value("game")).mid(0, 2), QStringList({firstGame, secondGame}));
        QVERIFY(info.value("cachePath").toString().endsWith(cacheEnd));
        QCOMPARE(info.value("speed").toInt(), speed);
        QCOMPARE(info.value("shushuAppId").toString(), used ? QStringLiteral("test-id") : QStringLiteral("formal-id"));
        QCOMPARE(info.value("reportKey").toString(), used ? QStringLiteral("test-key") : QStringLiteral("formal-key"));
    }

    void imageCacheExpiry_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("cleared");
        // Takes the record's age in seconds; a negative age gives a time after kNow.
        const auto stamp = [](qint64 secondsAgo) {
            return "{\"time\": \"" + kNow.addSecs(-secondsAgo).toString("yyyy-MM-dd hh:mm:ss").toUtf8() + "\"}";
        };
        QTest::newRow("no record") << QByteArray() << true;
        QTest::newRow("one day") << stamp(86400) << false;
        // The limit is three days, 3 x 86400 = 259200 s. One second less keeps the pictures, and
        // the exact limit already clears them.
        QTest::newRow("259199 s") << stamp(259199) << false;
        QTest::newRow("259200 s") << stamp(259200) << true;
        // A record from the future has no usable age. Keeping the pictures would hold them for as
        // long as the clock stays behind.
        QTest::newRow("future") << stamp(-3600) << true;
        QTest::newRow("unreadable") << QByteArray("{\"time\":\"yesterday\"}") << true;
    }

    void imageCacheExpiry()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, cleared);
        Root root(QByteArray{}, record);
        const QJsonObject info = root.run();
        QVERIFY(!info.isEmpty());
        QCOMPARE(info.value("imageKept").toBool(), !cleared);
        // Clearing takes the files, but the folder that held the picture must exist after the
        // start in either case.
        QVERIFY(QDir(root.path() + QStringLiteral("/appdata/VYInstall_tavi/V143/C4/images/a")).exists());
        QFile file(root.path() + QStringLiteral("/app/vy_game_cache/local_record.json"));
        // The record must exist in each row, also in the one that started without it, so the start
        // has to create it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString time = QJsonDocument::fromJson(file.readAll()).object().value("time").toString();
        // After clearing, the new record carries the current time, from which the next three days
        // are counted.
        if (cleared)
            QCOMPARE(time, kNow.toString("yyyy-MM-dd hh:mm:ss"));
    }

    // A FIFO, a link to a device or to itself in a start-up record's place, or a record
    // past its size: the start goes on at once, with what a missing or damaged record gives.
    void hostileStartupRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("valid");
        QTest::addColumn<int>("kind");
        // One day old, so if this record were accepted the picture would stay. That makes a
        // refusal visible in the test below.
        const QByteArray dayOld = "{\"time\": \"" + kNow.addSecs(-86400).toString("yyyy-MM-dd hh:mm:ss").toUtf8() + "\"}";
        const QList<QPair<QString, QByteArray>> records{
            {QStringLiteral("app/vy_game_cache/VYConfig.json"), QByteArray("{\"appId\":\"7\",\"gameId\":\"G9\"}")},
            {QStringLiteral("app/vy_game_cache/local_record.json"), dayOld},
            {QStringLiteral("app/VYLauncher.ini"), QByteArray("[report]\napp_id=formal-id\n")}};
        for (const auto &record : records) {
            // Crosses the three records with each kind of file; the kind travels as an int because
            // the column holds plain integers.
            for (VYHostileFile::Kind kind : VYHostileFile::allKinds()) {
                const QByteArray row = QFileInfo(record.first).fileName().toUtf8() + ", " + VYHostileFile::name(kind);
                QTest::newRow(row.constData()) << record.first << record.second << int(kind);
            }
        }
    }

    void hostileStartupRecords()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, valid);
        QFETCH(int, kind);
        Root root(QByteArray{});
        const QString path = root.path() + QLatin1Char('/') + record;
        // 1024 * 1024 + 1 bytes is one byte over the 1 MiB limit. The contents would be valid on
        // their own, so a file wrongly accepted shows up as changed ids or a kept picture.
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind), 1024 * 1024 + 1, valid));
        const QJsonObject info = root.run();
        QVERIFY(!info.isEmpty());
        struct rusage usage {};
        // RUSAGE_CHILDREN gives the largest peak among the children waited for so far, not just
        // the last one. The bound of 1024 * 1024 KiB is 1 GiB, which reading a device without end
        // would pass.
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        QVERIFY2(usage.ru_maxrss < 1024 * 1024, QByteArray::number(qint64(usage.ru_maxrss)).constData()); // KiB

        // The formal environment and the built-in ids, as without the file.
        QCOMPARE(info.value("testEnv").toBool(), false);
        // The configuration row offers app id 7, so 4 shows that its contents had no effect.
        QCOMPARE(info.value("appId").toInt(), 4);
        // The expected id is what the settings give without a file, not the "formal-id" that
        // stands in the replaced one.
        if (record.endsWith(QLatin1String("VYLauncher.ini")))
            QCOMPARE(info.value("shushuAppId").toString(), VYDeploySettings::load(QString()).shushuAppId);
        if (record.endsWith(QLatin1String("local_record.json"))) {
            // Read as a record without a time: the pictures go and a new record is written.
            QCOMPARE(info.value("imageKept").toBool(), false);
            // The new record has to take the place of the FIFO or link; writing through a link
            // would leave the link standing and change its target.
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QVERIFY(QFileInfo(path).size() < 1024);
        }
        if (record.endsWith(QLatin1String("VYConfig.json")))
            QVERIFY(logsContain(root.path(), "VYConfig.json: not a regular file of at most 1 MiB, file not used"));
    }

    // An image folder that is a link is removed itself: what it points at stays.
    void imageFolderLinkIsNotFollowed()
    {
        Root root(QByteArray{});
        const QString images = root.path() + QStringLiteral("/appdata/VYInstall_tavi/V143/C4/images");
        const QString outside = root.path() + QStringLiteral("/outside");
        // The real folder is moved away and a link left under its old name. This root has no time
        // record, so the start does clear the pictures and meets the link.
        QVERIFY(QDir().rename(images, outside));
        QVERIFY(QFile::link(outside, images));
        QVERIFY(!root.run().isEmpty());
        QVERIFY(QFile::exists(outside + QStringLiteral("/a/b.png")));
        QVERIFY(!QFileInfo(images).isSymLink());
        // A real folder has to stand where the link was, ready for new pictures.
        QVERIFY(QFileInfo(images).isDir());
    }

    // With no usable cache folder (here a plain file stands in its place) nothing is
    // read, written or made at the root of the file system.
    void noCacheFolderGivesNoPaths()
    {
        Root root(QByteArray{});
        // Opening for writing creates an empty file, and the temporary QFile closes it at once.
        // This works because Root made the app folder for VYLauncher.ini but, without a config or
        // record, no vy_game_cache folder.
        QVERIFY(QFile(root.path() + QStringLiteral("/app/vy_game_cache")).open(QIODevice::WriteOnly));
        const QJsonObject info = root.run();
        QVERIFY(!info.isEmpty());
        QCOMPARE(info.value("testEnv").toBool(), false);
        // An empty path tells callers that there is no folder. Joining an empty folder with the
        // name would give "/animate_bg" instead.
        QCOMPARE(info.value("animateBg").toString(), QString());
        QList<QByteArray> lines;
        QDirIterator files(root.path() + QStringLiteral("/appdata"), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            lines += vyReadLogFile(files.next());
        // Without any log line the loop below would pass without having checked anything.
        QVERIFY(!lines.isEmpty());
        for (const QByteArray &line : lines)
            QVERIFY2(!line.contains(":/local_record.json") && !line.contains(":/animate_bg"), line.constData());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/animate_bg")));
    }
};

int main(int argc, char *argv[])
{
    // Decided before an application object exists, since the child creates its own and a process
    // may hold just one. This double role is why QTEST_MAIN is not used.
    if (argc > 1 && qstrcmp(argv[1], "--info") == 0)
        return runInfoChild(argv);
    QCoreApplication application(argc, argv);
    TstVYAppInfo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vyappinfo.moc"
