/*
 * Tests the manager that keeps the results of file checks in two kinds of list on disk, hash and
 * repair, each split over the indexes 0 to 3. The manager is a singleton that reads its lists when
 * it is created, so a test that needs a fresh read starts a child process with --record, --load or
 * --hammer on a root folder of its own. The parent writes or damages list files, lets the child
 * run, then compares the JSON it prints or the files it leaves. The other tests share one manager
 * in the parent process, so they depend on the slot order and clear what earlier slots left.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformProcess.h"
#include "support/VYChildProcess.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {
// runLoadChild compares these by pointer to tell the kinds apart, so a kind has to be passed as
// one of these two constants and not as an equal text.
const char *const kHash = "vy_hash_check_list_cached.json";
const char *const kRepair = "vy_repair_check_list_cached.json";

// For index 2 and kHash the path ends in
// vy_game_cache/vy_check_list/2_vy_hash_check_list_cached.json below the application folder.
QString listPath(const QString &appDir, int index, const char *kind)
{
    return QStringLiteral("%1/vy_game_cache/vy_check_list/%2_%3").arg(appDir).arg(index).arg(QLatin1String(kind));
}

// Creates the missing parent folders first, since opening a file for writing does not. A short
// write counts as a failure. The file is closed on return, so a child started afterwards reads the
// whole content.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array. A test that has to tell them apart
// must ask QFile::exists as well.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A list file's text: dest -> isNeedDownload (-1 leaves the key out), and the version.
QByteArray listText(const QList<QPair<QString, int>> &results, const QString &version = QStringLiteral("A"))
{
    QJsonArray resources;
    for (const auto &result : results) {
        QJsonObject element{{"dest", result.first}, {"md5", "m"}, {"sampleHash", ""}, {"size", 1}};
        if (result.second >= 0)
            element.insert("isNeedDownload", result.second);
        resources.append(element);
    }
    // QJsonObject keeps its keys sorted, so an element's text always runs dest, isNeedDownload,
    // md5 and so on, whatever the order of insertion. readingRules relies on this and on the
    // compact form when it replaces a piece of the text.
    QJsonObject root{{"resources", resources}};
    if (!version.isNull())
        root.insert("check_game_version_info", QJsonObject{{"version", version}});
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Each field is derived from dest, so a test can foretell what is written: "Bin/a.dll" has nine
// characters and gives size 9 and md5 "md5-Bin/a.dll".
VYGameFileMode fileMode(const QString &dest)
{
    VYGameFileMode mode;
    mode.dest = dest;
    mode.md5 = QStringLiteral("md5-") + dest;
    mode.sampleHash = QStringLiteral("sample-") + dest;
    mode.size = dest.size();
    return mode;
}

// Keeps the order of the file, so the comparisons also check the order in which results were
// saved. A file that is missing or does not parse gives an empty list.
QStringList listedDests(const QString &path)
{
    QStringList dests;
    for (const QJsonValue &value : QJsonDocument::fromJson(readBytes(path)).object().value("resources").toArray())
        dests << value.toObject().value("dest").toString();
    return dests;
}

// --- Child modes: each is a fresh run in the roots of $VY_TEST_ROOT ---

void printJson(const QJsonObject &object)
{
    // The temporary byte array lives until the end of the statement, so the pointer from
    // constData() stays valid for the call.
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Records results as the four scan workers would, then flushes every index.
int runRecordChild()
{
    // The fake tick stands still for the whole run, so after the first save of an index only a
    // save asked for by name, or one through another index, writes what is pending.
    VYPlatformClock::setFakeTick(100000);
    // The version set here is the one the manager writes into the lists; roundTripThroughANewRun
    // expects to find "5.0" in file 0.
    VYGameFileDataManager::instance()->setConfigJsonData(
        QString::fromUtf8(VYGameTreeBuilder().setVersion("5.0").configJson()));
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    const VYGameFileMode a = fileMode("Bin/a.dll"), b = fileMode("Bin/b.dll"), c = fileMode("Data/c.pak"),
                         r = fileMode("Data/r.pak");
    cached->addGameFileCheckItem(&a, false, 0);
    cached->addGameFileCheckItem(&b, true, 0);
    cached->addGameFileCheckItem(&c, false, 1);
    cached->addGameFileCheckItem(&a, true, 3); // recorded once per run: ignored
    cached->addRepairGameFileCheckItem(&r, false, 2);
    // Indexes without results are saved too. A missing list ends the reading of its kind, so
    // without these files the next run would lose the results held under higher indexes.
    for (int index = 0; index < 4; ++index) {
        cached->saveGameFileItemToFile(index);
        cached->saveRepairGameItemToFile(index);
    }
    return 0;
}

// Loads the lists and prints the lookups of the dests given, the counts and the files left.
int runLoadChild(const QStringList &dests, const QString &appDir)
{
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    QJsonObject hash;
    QJsonObject repair;
    for (const QString &dest : dests) {
        bool found = false;
        bool needDownload = false;
        cached->findCheckedFile(dest, found, needDownload);
        if (found)
            hash.insert(dest, needDownload);
        // Reset because the hash lookup may have set it. needDownload is read only when found is
        // true, so its old value does no harm.
        found = false;
        cached->findRepairCheckedFile(dest, found, needDownload);
        if (found)
            repair.insert(dest, needDownload);
    }
    // Gathered after the manager was created, as reading a damaged list removes the files of its
    // kind. Names come out as "0_hash" or "3_repair".
    QJsonArray files;
    for (int index = 0; index < 4; ++index) {
        for (const char *kind : {kHash, kRepair}) {
            if (QFile::exists(listPath(appDir, index, kind)))
                files.append(QStringLiteral("%1_%2").arg(index).arg(kind == kHash ? "hash" : "repair"));
        }
    }
    printJson({{"hash", hash},
               {"repair", repair},
               {"good", double(cached->cachedGoodFileCount())},
               {"repairCount", double(cached->repairCachedFileCount())},
               {"files", files}});
    return 0;
}

// The child reports ready after the save for i == 15, which is its 16th result. The parent can
// therefore count on at least 16 new results per run.
constexpr int kHammerReadyAfter = 15;

// Saves without end, one more result of a file new to the lists each time, until it
// is killed.
[[noreturn]] void runHammerChild(int run)
{
    VYPlatformClock::setFakeTick(100000);
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    for (int i = 0;; ++i) {
        // Moving the clock a full interval before each result gets it past the throttle, so every
        // pass of the loop writes the list and a kill is likely to land near a save.
        VYPlatformClock::advanceFakeTick(VYGameFileCheckCachedManager::kSaveIntervalMs);
        // The run number keeps the names apart between runs. A dest that was used before would be
        // taken as a duplicate and the list would not grow.
        const VYGameFileMode mode = fileMode(QStringLiteral("Data/run%1/file%2.pak").arg(run).arg(i));
        cached->addGameFileCheckItem(&mode, false, 0);
        if (i == kHammerReadyAfter) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
}

// Qt Test runs the slots in the order of their declaration. startUpTablesAreLoaded has to stay
// first, because it creates the shared manager and checks what it read; later slots drop those
// tables.
class TstVYGameFileCheckCachedManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The roots must be in place before the first call of instance(), which reads the lists
        // from them.
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        // Results of an earlier run, read when the manager is created.
        for (int index = 0; index < 4; ++index) {
            // All eight files are written, though only index 0 holds results, because a missing
            // one would make the manager drop its whole kind.
            QVERIFY(writeBytes(path(index, kHash), index == 0 ? listText({{"pre/a", 0}, {"pre/b", 1}}) : listText({})));
            QVERIFY(writeBytes(path(index, kRepair), index == 0 ? listText({{"pre/r", 0}}) : listText({})));
        }
    }

    void startUpTablesAreLoaded()
    {
        // Capturing starts before instance(), as the expected line is logged while the manager is
        // being created.
        VYLogCapture capture;
        VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
        QVERIFY(capture.contains("bFoldExist:1,path:" + m_roots->cacheFolder() + "/vy_check_list", VYLogInfo));
        bool found = false;
        // Starts as the opposite of the expected value, so the check below shows that the lookup
        // really set it.
        bool needDownload = true;
        cached->findCheckedFile("pre/a", found, needDownload);
        QVERIFY(found);
        QVERIFY(!needDownload);
        // The two kinds have separate tables: a dest from the repair list must not turn up in a
        // hash lookup.
        found = false;
        cached->findCheckedFile("pre/r", found, needDownload);
        QVERIFY(!found);
        cached->findRepairCheckedFile("pre/r", found, needDownload);
        QVERIFY(found);
        // pre/b is loaded too, but it is marked for download and so does not count as good.
        QCOMPARE(cached->cachedGoodFileCount(), qint64(1));
        QCOMPARE(cached->repairCachedFileCount(), qint64(1));
    }

    void roundTripThroughANewRun()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/app")));
        {
            VYChildProcess record(root.path(), {"--record"});
            QCOMPARE(record.waitForExit(), 0);
        }
        const QString appDir = root.path() + QStringLiteral("/app");
        const QJsonObject file0 = QJsonDocument::fromJson(readBytes(listPath(appDir, 0, kHash))).object();
        QCOMPARE(file0.value("check_game_version_info").toObject().value("version").toString(), QStringLiteral("5.0"));
        const QJsonObject first = file0.value("resources").toArray().first().toObject();
        // Compares the whole element, so a key too many fails as well as a wrong value. Bin/a.dll
        // comes first because the first result of an index is saved at once.
        QCOMPARE(first,
                 QJsonObject({{"dest", "Bin/a.dll"},
                              {"md5", "md5-Bin/a.dll"},
                              {"sampleHash", "sample-Bin/a.dll"},
                              {"size", 9},
                              {"isNeedDownload", 0}}));
        QVERIFY(!readBytes(listPath(appDir, 0, kHash)).contains(' '));

        // "other" was never recorded and must be absent from both tables below.
        const QJsonObject loaded =
            runLoad(root.path(), {"Bin/a.dll", "Bin/b.dll", "Data/c.pak", "Data/r.pak", "other"});
        // Bin/a.dll stays false although the recorder added it again with true under index 3: the
        // first result of a run stands.
        QCOMPARE(loaded.value("hash").toObject(),
                 QJsonObject({{"Bin/a.dll", false}, {"Bin/b.dll", true}, {"Data/c.pak", false}}));
        QCOMPARE(loaded.value("repair").toObject(), QJsonObject({{"Data/r.pak", false}}));
        QCOMPARE(loaded.value("good").toInt(), 2);
        QCOMPARE(loaded.value("repairCount").toInt(), 1);
    }

    void readingRules()
    {
        QTemporaryDir root;
        const QString appDir = root.path() + QStringLiteral("/app");
        // An element without a dest. It must be passed over without the file being treated as
        // damaged.
        QJsonObject noDest{{"resources", QJsonArray{QJsonObject{{"isNeedDownload", 0}}}}};
        // The replacement turns the mark of "text" from the number 0 into the string "1", which
        // listText cannot produce. It works only while the pattern matches the compact, sorted
        // text exactly.
        QVERIFY(writeBytes(
            listPath(appDir, 0, kHash),
            listText({{"twice", 1}, {"twice", 0}, {"unmarked", -1}, {"text", 0}, {"across", 0}})
                .replace("\"dest\":\"text\",\"isNeedDownload\":0", "\"dest\":\"text\",\"isNeedDownload\":\"1\"")));
        QVERIFY(writeBytes(listPath(appDir, 1, kHash), QJsonDocument(noDest).toJson()));
        QVERIFY(writeBytes(listPath(appDir, 2, kHash), listText({})));
        QVERIFY(writeBytes(listPath(appDir, 3, kHash), listText({{"across", 1}})));
        for (int index = 0; index < 4; ++index)
            QVERIFY(writeBytes(listPath(appDir, index, kRepair), listText({})));
        const QJsonObject loaded = runLoad(root.path(), {"twice", "unmarked", "text", "across"});
        // A later element, and a higher index, decide; no mark means download; a text is no 1.
        QCOMPARE(loaded.value("hash").toObject(),
                 QJsonObject({{"twice", false}, {"unmarked", true}, {"text", false}, {"across", true}}));
        // Four indexes of two kinds make 8 files, so none of the oddities above made the manager
        // drop a list.
        QCOMPARE(loaded.value("files").toArray().size(), 8);
    }

    void damagedFileDropsItsKind_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("repairKind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("hashFound");
        QTest::addColumn<QStringList>("repairFound");
        const QStringList allHash{"h0", "h1", "h2", "h3"};
        const QStringList allRepair{"r0", "r1", "r2", "r3"};
        // Files are read in index order up to the damaged one: with 2 broken, h0 and h1 are found,
        // while h3 is lost although its own file is sound.
        QTest::newRow("hash 2 not JSON") << 2 << false << QByteArray("{\"resources\":[") << QStringList{"h0", "h1"}
                                         << allRepair;
        // QByteArray("") is empty but not null, so the test writes an empty file here. The null
        // QByteArray() of the last row makes it remove the file instead.
        QTest::newRow("hash 0 empty") << 0 << false << QByteArray("") << QStringList() << allRepair;
        QTest::newRow("repair 1 without resources")
            << 1 << true << QByteArray("{\"list\":[]}") << allHash << QStringList{"r0"};
        QTest::newRow("repair 3 resources not an array")
            << 3 << true << QByteArray("{\"resources\":{}}") << allHash << QStringList{"r0", "r1", "r2"};
        QTest::newRow("hash 1 missing") << 1 << false << QByteArray() << QStringList{"h0"} << allRepair;
    }

    void damagedFileDropsItsKind()
    {
        QFETCH(int, index);
        QFETCH(bool, repairKind);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, hashFound);
        QFETCH(QStringList, repairFound);
        QTemporaryDir root;
        const QString appDir = root.path() + QStringLiteral("/app");
        for (int i = 0; i < 4; ++i) {
            QVERIFY(writeBytes(listPath(appDir, i, kHash), listText({{QStringLiteral("h%1").arg(i), 0}})));
            QVERIFY(writeBytes(listPath(appDir, i, kRepair), listText({{QStringLiteral("r%1").arg(i), 0}})));
        }
        const QString damaged = listPath(appDir, index, repairKind ? kRepair : kHash);
        if (content.isNull())
            QVERIFY(QFile::remove(damaged));
        else
            QVERIFY(writeBytes(damaged, content));

        const QJsonObject loaded = runLoad(root.path(), {"h0", "h1", "h2", "h3", "r0", "r1", "r2", "r3"});
        // What was read before the damaged file stays in the table; every file of its kind is gone.
        QCOMPARE(loaded.value("hash").toObject().keys(), hashFound);
        QCOMPARE(loaded.value("repair").toObject().keys(), repairFound);
        QStringList files;
        for (const QJsonValue &file : loaded.value("files").toArray())
            files << file.toString();
        for (int i = 0; i < 4; ++i) {
            // Damage in one kind leaves the files of the other alone: hash files remain exactly
            // when the repair kind was damaged, and the reverse.
            QCOMPARE(files.contains(QStringLiteral("%1_hash").arg(i)), repairKind);
            QCOMPARE(files.contains(QStringLiteral("%1_repair").arg(i)), !repairKind);
        }
    }

    // A save that is cut off leaves the earlier results readable: runs are killed at
    // arbitrary moments while they save, and each finds everything the one before kept.
    void killedWhileSavingKeepsEarlierResults()
    {
        // The runs share this one root, so each child starts from the list the killed one before
        // it left.
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/app")));
        const QString appDir = root.path() + QStringLiteral("/app");
        int kept = 0;
        for (int run = 0; run < 4; ++run) {
            // The other lists are there and sound, so the start of a run drops nothing.
            for (int index = 0; index < 4; ++index) {
                // List 0 is left untouched because it holds the results being followed. In run 0
                // it does not exist yet, and nothing is lost by that.
                if (index > 0)
                    QVERIFY(writeBytes(listPath(appDir, index, kHash), listText({})));
                QVERIFY(writeBytes(listPath(appDir, index, kRepair), listText({})));
            }
            VYChildProcess hammer(root.path(), {"--hammer", QString::number(run)});
            QByteArray output;
            // The word may arrive in pieces, so the output is collected until it is whole. If
            // nothing comes for 20 seconds the loop ends and the check below fails.
            while (!output.contains("ready") && hammer.process().waitForReadyRead(20000))
                output += hammer.process().readAllStandardOutput();
            QVERIFY(output.contains("ready"));
            // Waits of 10, 33, 56 and 79 ms make the kills fall at different points of the saving.
            QTest::qWait(10 + run * 23);
            hammer.kill();
            // A half-written list would not parse and would count as 0 results, which fails the
            // check below.
            const QByteArray text = readBytes(listPath(appDir, 0, kHash));
            const int count = QJsonDocument::fromJson(text).object().value("resources").toArray().size();
            // Each run must keep the earlier results and add at least 16. If run 0 ended with 40,
            // run 1 needs 56 or more.
            QVERIFY2(count > kept + kHammerReadyAfter,
                     qPrintable(QStringLiteral("run %1: %2 after %3").arg(run).arg(count).arg(kept)));
            kept = count;
        }
    }

    void savesAreThrottledPerIndex()
    {
        VYTestClock clock(100000);
        VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
        // Clears the files, tables and pending results of earlier slots, so that the lists below
        // hold only what this test adds.
        cached->removeLocalCachedCheckFileAndRepairCheckFile();
        cached->clearPendingItems();
        const VYGameFileMode a = fileMode("t/a"), b = fileMode("t/b"), c = fileMode("t/c"), d = fileMode("t/d"),
                             r = fileMode("t/r");

        QCOMPARE(cached->addGameFileCheckItem(&a, false, 0), 0); // first of its index: at once
        QCOMPARE(listedDests(path(0, kHash)), QStringList({"t/a"}));
        // One millisecond short of the interval, so t/b is accepted but stays pending.
        clock.advance(1999);
        cached->addGameFileCheckItem(&b, true, 0);
        QCOMPARE(listedDests(path(0, kHash)), QStringList({"t/a"}));
        // Another index saves every pending result of the kind into its own file.
        cached->addGameFileCheckItem(&d, false, 1);
        QCOMPARE(listedDests(path(1, kHash)), QStringList({"t/b", "t/d"}));
        // Now 2000 ms have passed since index 0 was last saved; the attempt at 1999 did not
        // restart the wait. t/b has already gone into file 1, so only t/c is added to file 0.
        clock.advance(1);
        cached->addGameFileCheckItem(&c, false, 0);
        QCOMPARE(listedDests(path(0, kHash)), QStringList({"t/a", "t/c"}));

        // The repair kind shares the indexes' save times.
        cached->addRepairGameFileCheckItem(&r, false, 0);
        QVERIFY(!QFile::exists(path(0, kRepair)));
        // An explicit save does not wait for the interval.
        cached->saveRepairGameItemToFile(0);
        QCOMPARE(listedDests(path(0, kRepair)), QStringList({"t/r"}));

        VYLogCapture capture;
        // A duplicate is recognised whatever its index or result, and still returns 0. Only a null
        // item returns -1.
        QCOMPARE(cached->addGameFileCheckItem(&a, true, 2), 0);
        QVERIFY(capture.contains("exist localCached Model:t/a", VYLogInfo));
        // The first result of index 2 saves at once; the duplicate is not among it.
        QVERIFY(QFile::exists(path(2, kHash)));
        QCOMPARE(listedDests(path(2, kHash)), QStringList());
        QCOMPARE(cached->addGameFileCheckItem(nullptr, true, 0), -1);

        // After the lists are dropped the next result is saved at once again.
        cached->clearPendingItems();
        cached->removeLocalCachedCheckFileAndRepairCheckFile();
        // The clock has not moved since index 0 was last saved, so a save at once shows that the
        // drop also forgot the save times, and that t/a may be recorded anew.
        cached->addGameFileCheckItem(&a, true, 0);
        QCOMPARE(listedDests(path(0, kHash)), QStringList({"t/a"}));
        QVERIFY(!QFile::exists(path(1, kHash)));
    }

    void versionChange_data()
    {
        QTest::addColumn<QString>("hashVersion");   // null: no file 0
        QTest::addColumn<QString>("repairVersion"); // null: no file 0
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("logLine");
        // A list that is missing has an empty version and does not count as a difference, so
        // bHandle stays 0.
        QTest::newRow("same version, no repair list")
            << "A" << QString() << "A" << true << false
            << "bHashCacheAccSwitch:1,bHandle:0,hashVer:A,repairHashVer:,remoteVer:A";
        QTest::newRow("both the same") << "A"
                                       << "A"
                                       << "A" << true << false
                                       << "bHashCacheAccSwitch:1,bHandle:0,hashVer:A,repairHashVer:A,remoteVer:A";
        QTest::newRow("hash list of another version")
            << "B" << QString() << "A" << true << true
            << "bHashCacheAccSwitch:1,bHandle:1,hashVer:B,repairHashVer:,remoteVer:A";
        QTest::newRow("repair list of another version")
            << "A"
            << "B"
            << "A" << true << true << "bHashCacheAccSwitch:1,bHandle:1,hashVer:A,repairHashVer:B,remoteVer:A";
        QTest::newRow("case counts") << "a"
                                     << "A"
                                     << "A" << true << true
                                     << "bHashCacheAccSwitch:1,bHandle:1,hashVer:a,repairHashVer:A,remoteVer:A";
        // Without a remote version nothing is compared, and even lists of version B are kept.
        QTest::newRow("no remote version") << "B"
                                           << "B"
                                           << "" << true << false << "remoteVersion is null or empty";
        QTest::newRow("switched off") << "A"
                                      << "A"
                                      << "A" << false << true << "bHashCacheAccSwitch:0";
        // The switch alone decides here: file 1 must go although there is no file 0 of either
        // kind.
        QTest::newRow("switched off, no lists")
            << QString() << QString() << "A" << false << true << "bHashCacheAccSwitch:0";
    }

    void versionChange()
    {
        QFETCH(QString, hashVersion);
        QFETCH(QString, repairVersion);
        QFETCH(QString, remote);
        QFETCH(bool, switchOn);
        QFETCH(bool, dropped);
        QFETCH(QString, logLine);
        VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
        // Removes what earlier rows and slots left, so that a null version really means no file 0.
        for (int index = 0; index < 4; ++index) {
            QFile::remove(path(index, kHash));
            QFile::remove(path(index, kRepair));
        }
        if (!hashVersion.isNull())
            QVERIFY(writeBytes(path(0, kHash), listText({{"v/a", 0}}, hashVersion)));
        if (!repairVersion.isNull())
            QVERIFY(writeBytes(path(0, kRepair), listText({{"v/r", 0}}, repairVersion)));
        // Only file 0 tells the version.
        QVERIFY(writeBytes(path(1, kHash), listText({{"v/b", 0}}, "Z")));

        VYLogCapture capture;
        cached->checkHashCacheAccSwitchAndIsCrossVersion(remote, switchOn);
        QVERIFY2(capture.contains(logLine, VYLogInfo), qPrintable(logLine));
        // File 1 was written for every row, so it shows the outcome even where file 0 never
        // existed.
        QCOMPARE(QFile::exists(path(1, kHash)), !dropped);
        // A file that was never written proves nothing, and would fail the rows that expect the
        // lists to be kept.
        if (!hashVersion.isNull())
            QCOMPARE(QFile::exists(path(0, kHash)), !dropped);
        if (!repairVersion.isNull())
            QCOMPARE(QFile::exists(path(0, kRepair)), !dropped);
    }

    // Dropping empties the start-up tables and the results not yet written.
    void dropForgetsEverything()
    {
        VYTestClock clock(500000);
        VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
        const VYGameFileMode pending = fileMode("p/one");
        // Saved at once, which starts the wait of index 3. Only 10 ms later, p/two falls within
        // it.
        cached->addGameFileCheckItem(&pending, true, 3);
        clock.advance(10);
        const VYGameFileMode later = fileMode("p/two");
        cached->addGameFileCheckItem(&later, true, 3); // pending, not saved
        // List 0 with a version other than the remote one is what sets off the drop below.
        QVERIFY(writeBytes(path(0, kHash), listText({}, "OLD")));
        cached->checkHashCacheAccSwitchAndIsCrossVersion("NEW", true);
        QCOMPARE(cached->cachedGoodFileCount(), qint64(0));
        QCOMPARE(cached->repairCachedFileCount(), qint64(0));
        // If p/two were still pending, this save would write it. No file and an empty list both
        // pass the next check.
        cached->saveGameFileItemToFile(3);
        QCOMPARE(listedDests(path(3, kHash)), QStringList());
        // The dest may be recorded again after the drop.
        cached->addGameFileCheckItem(&later, true, 3);
        // The clock has not moved since the explicit save above, so that save must not hold back
        // the next result. p/one is absent because its file was dropped.
        QCOMPARE(listedDests(path(3, kHash)), QStringList({"p/two"}));
    }

private:
    // Leads into the roots of this process. Tests with a child use listPath with the child's own
    // application folder instead.
    QString path(int index, const char *kind) const { return listPath(m_roots->applicationDir(), index, kind); }

    // A child that fails gives an empty object, which none of the callers' comparisons accept, so
    // the failure shows up there.
    static QJsonObject runLoad(const QString &root, const QStringList &dests)
    {
        VYChildProcess child(root, QStringList{"--load"} + dests);
        if (child.waitForExit() != 0)
            return QJsonObject();
        return QJsonDocument::fromJson(child.process().readAllStandardOutput()).object();
    }

    // Set in initTestCase and kept until the test object is destroyed, since path() reads it in
    // later slots.
    std::unique_ptr<VYTestRoots> m_roots;
};

int main(int argc, char *argv[])
{
    // The same program serves as test and as child; the first argument decides. Any other first
    // argument goes on to Qt Test.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--record" || mode == "--load" || mode == "--hammer") {
        // Qt sees only the program name, so it leaves the child's arguments alone.
        // QCoreApplication keeps a reference to this variable, which therefore has to live as long
        // as the application object.
        int childArgc = 1;
        QCoreApplication application(childArgc, argv);
        // Has to come before the modes run, as their first use of the manager reads the lists from
        // these roots.
        vyApplyChildRoots();
        // Does not return; the lines below serve only --record and --load. A missing run number
        // counts as 0.
        if (mode == "--hammer")
            runHammerChild(argc > 2 ? QByteArray(argv[2]).toInt() : 0);
        QStringList dests;
        for (int i = 2; i < argc; ++i)
            dests << QString::fromUtf8(argv[i]);
        // The application folder is built just as the tests build it, so both sides look at the
        // same list files.
        const int code = mode == "--record"
            ? runRecordChild()
            : runLoadChild(dests, qEnvironmentVariable("VY_TEST_ROOT") + QStringLiteral("/app"));
        // The log writer still runs: end without tearing anything down under it.
        VYLog::instance()->flush();
        VYPlatformProcess::exitNow(code);
    }
    QCoreApplication application(argc, argv);
    TstVYGameFileCheckCachedManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vygamefilecheckcachedmanager.moc"
