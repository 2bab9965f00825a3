/*
 * Tests how VYGameFileDataManager writes and reads back version.txt, the record of the installed
 * file list, and what it decides from it. A list is set and written as the record; a later run
 * loads the record as history, compares it with the registered remote dests to find leftover
 * files, and uses the history's hashes to decide whether a file under an excluded path must be
 * downloaded. The slots share one manager singleton, one cache folder and one install folder, so
 * state carries over from slot to slot. The binary also has a second role: started with a flag, it
 * runs as a child that has no cache folder.
 */
#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameListDiffManager.h"
#include "Report/VYTrackReportThread.h"
#include "support/VYChildProcess.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"
#include "support/VYLockProbe.h"
#include "support/VYLogCapture.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {
// Paths in the order the manager reported hashing them; a row's expected hash count is compared
// with the size of this list.
QStringList g_hashed;
// Stays true once set, so it has to be reset before the call that is being measured.
bool g_hashedUnderLock = false;
// The futures are kept here because the destructor of a future from std::async waits for its task.
// Dropped inside the observer while the mutex is held, such a future would wait for a probe that
// waits for the caller.
std::vector<std::future<void>> g_lockProbes;

// Hashing runs without the data manager's mutex: another thread can take it meanwhile.
void noteHashed(const QString &path)
{
    g_hashed << path;
    g_lockProbes.push_back(std::async(std::launch::async, [] { VYGameFileDataManager::instance()->getUnusingFiles(); }));
    // The wait is bounded so that a held mutex is recorded instead of hanging the run. The flag is
    // checked later, in the test slot.
    if (g_lockProbes.back().wait_for(std::chrono::seconds(2)) != std::future_status::ready)
        g_hashedUnderLock = true;
}

// Waits for probes still blocked by a held lock (once it is given back).
void finishLockProbes()
{
    for (std::future<void> &probe : g_lockProbes)
        probe.wait();
    g_lockProbes.clear();
}

// A file that can't be opened reads the same as an empty one. Callers that parse the result then
// get an empty JSON object.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a dest such as Res/a.pak can be written into an empty
// install folder. Comparing the byte count turns a short write into a failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes whatever order they were
// built in. That lets a test compare a record's text directly.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The default size of 1 is smaller than the contents used with it. Such an entry can still match,
// because the size passed in from the list then sets how far the file is hashed.
QJsonObject historyEntry(const QString &dest, const QString &md5, const QString &sampleHash = QString(),
                         qint64 size = 1)
{
    return QJsonObject{{"dest", dest}, {"md5", md5}, {"size", double(size)}, {"sampleHash", sampleHash}};
}

// The list's entries as the record keeps them: each dest in its plain relative form.
QJsonValue plainResource(const VYGameTreeBuilder &list)
{
    QJsonArray resource;
    for (const QJsonValue &value : list.fileListObject().value("resource").toArray()) {
        QJsonObject entry = value.toObject();
        // Empty parts are dropped, so "/lead/x.bin" becomes "lead/x.bin". The other fields and the
        // order of the entries stay as the list has them.
        entry.insert("dest", entry.value("dest").toString().split('/', Qt::SkipEmptyParts).join('/'));
        resource.append(entry);
    }
    return resource;
}

// A value that isn't a string becomes an empty text rather than being skipped, so it still shows
// up in a comparison.
QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    for (const QJsonValue &value : array)
        texts << value.toString();
    return texts;
}

// Messages come in the order the events were captured, so a test can also check which step
// reported first.
QStringList selfErrors(const VYTrackCapture &tracks)
{
    QStringList messages;
    for (const QJsonObject &event : tracks.events(90001))
        messages << event.value("msg").toString();
    return messages;
}

// Asks Qt for its own wording on the same bytes, so the expected messages don't depend on how the
// Qt in use phrases a parse error.
QString parserText(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}

// What a scan does with the remote list before it asks for the leftover files.
void registerRemoteDests(const VYGameTreeBuilder &tree)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    // Without clearing first, dests of an earlier test would still count as remote and hide
    // leftovers. Dests are then added as the list spells them, leading slash included. An empty
    // builder therefore leaves nothing registered.
    data->clearRemoteFileDests();
    for (const QJsonValue &value : tree.fileListObject().value("resource").toArray())
        data->addRemoteFileDest(value.toObject().value("dest").toString());
}
}

// Qt Test runs the slots in the order they are declared, and the order matters here.
// firstInstallation needs that no record exists yet, and roundTripToTheNextList starts from the
// record it leaves behind. Other slots that need a particular record write their own first, so a
// new slot that writes one must not be placed before those two.
class TstVYGameVersionRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_recordPath = m_roots->cacheFolder() + QStringLiteral("/version.txt");
        m_installDir = m_roots->root() + QStringLiteral("/Install");
        QVERIFY(QDir().mkpath(m_installDir));
        // The observer stays set for the whole run, so every hash the manager reports in any slot
        // adds a path and starts a probe. A slot that counts hashes must clear the list itself.
        VYGameFileDataManager::setHashObserver(&noteHashed);

        const QJsonObject previous{{"fileName", "p.zip"}, {"md5", "pm"}, {"version", "0.9"}};
        const QJsonObject current{{"fileName", "c.zip"}, {"md5", "cm"}, {"version", "1.0"}};
        // This configuration holds for all later slots: "Res" is excluded, while Res/forced.pak
        // inside it is still to be updated. Only the current game info, version 1.0, is expected
        // in the record.
        VYGameTreeBuilder config;
        config.addCdn("https://cdn.test/")
            .setExcludePaths({"Res"})
            .setExcludePathsNeedUpdate({"Res/forced.pak"})
            .setGameInfos(previous, current);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(config.configJson()), 0);
    }

    // The other slots read and write the record directly at m_recordPath, so they mean something
    // only if the manager uses the same path.
    void recordPath()
    {
        QCOMPARE(VYGameFileDataManager::instance()->getVersionFilePath(), m_recordPath);
    }

    // No record yet: no history, no leftovers; the first record's history is the list.
    void firstInstallation()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QVERIFY(!QFile::exists(m_recordPath));
        VYLogCapture log;
        data->getLocalGameListCacheData();
        QVERIFY(log.contains("localCachedModelList empty!!!, local version.txt not existed!!!", VYLogInfo));
        // The remote dests have to be registered before readHistoryFilesConfig(), which compares
        // the record with them.
        registerRemoteDests(m_listA);
        data->readHistoryFilesConfig();
        QVERIFY(log.contains("HistoryFileConfig failed open file, unusingFilesNums:0", VYLogInfo));
        QVERIFY(data->getUnusingFiles().isEmpty());

        // writeCurrentFilesConfig() takes no argument: it writes the list that setFilesJsonData()
        // accepted last.
        QCOMPARE(data->setFilesJsonData(m_listA.fileListJson()), 0);
        data->writeCurrentFilesConfig();
        const QByteArray text = readBytes(m_recordPath);
        const QJsonObject record = QJsonDocument::fromJson(text).object();
        // Serialising the parsed object again must give the same bytes, which shows that the
        // record is a single compact JSON object with nothing around it.
        QCOMPARE(text, compact(record));
        QCOMPARE(record.value("resource"), plainResource(m_listA));
        QCOMPARE(record.value("sampleHashInfo"), m_listA.fileListObject().value("sampleHashInfo"));
        QCOMPARE(textsOf(record.value("resourcesExcludePath").toArray()), QStringList{"Res"});
        QCOMPARE(record.value("currentGameInfo").toObject(),
                 (QJsonObject{{"fileName", "c.zip"}, {"md5", "cm"}, {"version", "1.0"}}));
        QCOMPARE(record.value("history_sampleHashInfo").toObject(),
                 (QJsonObject{{"sampleNum", 3}, {"sampleBlockMaxSize", 16}}));
        QJsonArray expected;
        // The history is ordered by plain dest, not as the list has it (b.bin, a.bin, /lead/x.bin,
        // Res/r.pak). Capitals sort before small letters, so Res/r.pak comes first. Content and
        // sample hash are looked up under the list's own spelling, "/lead/x.bin", while the
        // expected entry has the slash cut off.
        for (const QString &dest : QStringList{"Res/r.pak", "a.bin", "b.bin", "/lead/x.bin"}) {
            const QByteArray content = m_listA.content(dest);
            expected.append(historyEntry(dest.mid(dest.startsWith('/') ? 1 : 0), VYGameTreeBuilder::md5Of(content),
                                         m_sampleHashesA.value(dest), content.size()));
        }
        QCOMPARE(record.value("history_game_list").toArray(), expected);
    }

    // The next version drops a.bin and changes b.bin: the history keeps b.bin as first
    // installed, a.bin is a leftover, a dest spelled differently is still the same file.
    void roundTripToTheNextList()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        VYGameTreeBuilder listB;
        // Here lead/x.bin has no leading slash, unlike in the first list. If the two spellings
        // weren't matched, it would turn up among the leftovers.
        listB.addFile("b.bin", "B-two").addFile("lead/x.bin", "X").addFile("d.bin", "D").addFile("Res/r.pak", "R");
        listB.setSampleHashInfo(5, 32);

        // Loads the history from the record that firstInstallation wrote. The merge in the next
        // write starts from it.
        data->getLocalGameListCacheData();
        registerRemoteDests(listB);
        VYLogCapture log;
        data->readHistoryFilesConfig();
        QCOMPARE(data->getUnusingFiles(), QStringList{"a.bin"});
        QVERIFY(log.contains("unusingFilesListNums:1", VYLogInfo));
        QVERIFY(log.contains("localGameInfoCache--> fileName:c.zip, md5:cm, version:1.0", VYLogInfo));

        QCOMPARE(data->setFilesJsonData(listB.fileListJson()), 0);
        data->writeCurrentFilesConfig();
        const QJsonObject record = QJsonDocument::fromJson(readBytes(m_recordPath)).object();
        // The dests of this list are already in plain form, so the resource can be compared
        // without plainResource().
        QCOMPARE(record.value("resource"), listB.fileListObject().value("resource"));
        // The sampling numbers come from the new list, 5 and 32, although the entry for b.bin is
        // carried over from a time when they were 3 and 16.
        QCOMPARE(record.value("history_sampleHashInfo").toObject(),
                 (QJsonObject{{"sampleNum", 5}, {"sampleBlockMaxSize", 32}}));
        QMap<QString, QString> history;
        QStringList order;
        for (const QJsonValue &value : record.value("history_game_list").toArray()) {
            order << value.toObject().value("dest").toString();
            history.insert(order.last(), value.toObject().value("md5").toString());
        }
        QCOMPARE(order, QStringList({"Res/r.pak", "b.bin", "d.bin", "lead/x.bin"}));
        // The new list has "B-two", but an entry the history already holds keeps its md5. Only
        // dests new to the history, such as d.bin, take theirs from the list.
        QCOMPARE(history.value("b.bin"), VYGameTreeBuilder::md5Of("B-one"));
        QCOMPARE(history.value("d.bin"), VYGameTreeBuilder::md5Of("D"));
        QVERIFY(log.contains("remote not exist, local exist,dest:a.bin", VYLogInfo));
        QVERIFY(log.contains("local not exist, remote exist,dest:d.bin", VYLogInfo));

        // Back to the first list: the history has forgotten a.bin and learns it anew.
        data->getLocalGameListCacheData();
        registerRemoteDests(m_listA);
        data->readHistoryFilesConfig();
        // The record now holds the second list, and d.bin is its only dest missing from the first
        // one. The result replaces the earlier leftovers, as a.bin is no longer among them.
        QCOMPARE(data->getUnusingFiles(), QStringList{"d.bin"});
    }

    // The history can't be read from outside, so it is tested through its effect: an excluded file
    // whose md5 it knows needs no download (0), while a file it doesn't know gives 1.
    void recordWithoutHistoryUsesItsResource()
    {
        const QByteArray content("excluded content");
        QVERIFY(writeBytes(m_installDir + "/Res/plain.pak", content));
        // The entry gives size 1, but the call below passes the list's size of 16 bytes. The
        // larger one counts, so the file is hashed to its end and matches.
        const QJsonArray history{historyEntry("Res/plain.pak", VYGameTreeBuilder::md5Of(content))};
        const QJsonObject record{{"resource", history}, {"resourcesExcludePath", QJsonArray{"Res"}}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));
        VYLogCapture log;
        VYGameFileDataManager::instance()->getLocalGameListCacheData();
        QVERIFY(log.contains("local version ,not contains history_game_list", VYLogInfo));
        QVERIFY(log.contains("local version ,not contains v,sampleNum:0,sampleBlockMaxSize:0", VYLogInfo));
        QCOMPARE(VYGameFileDataManager::instance()->isIgnoreDirDiffNeedDownload("Res/plain.pak", content.size(),
                                                                               m_installDir, false, true, false),
                 0);
    }

    // Records written before dests were kept in plain form still find their files; an
    // entry missing a field is reported with the manager's mutex released.
    void historyInPlainFormReportedWithoutTheLock()
    {
        const QByteArray content("lead content");
        QVERIFY(writeBytes(m_installDir + "/Res/lead.pak", content));
        // The first entry is stored as "/Res//lead.pak" with an upper-case md5 and must be found
        // as "Res/lead.pak" against the lower-case one. The second has no md5 and is the one to be
        // reported.
        const QJsonArray history{historyEntry("/Res//lead.pak", VYGameTreeBuilder::md5Of(content).toUpper()),
                                 QJsonObject{{"dest", "Res/nomd5.pak"}, {"size", 1}}};
        const QJsonObject record{{"resource", history}, {"history_game_list", history}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));

        // The sink lambda captures nothing, so the values it shares with the slot are statics. The
        // counters are set to zero again for each run of the slot.
        static VYLockProbe *s_probe = nullptr;
        static int s_reports = 0;
        static int s_blocked = 0;
        VYLockProbe probe;
        s_probe = &probe;
        s_reports = s_blocked = 0;
        VYTrackReportThread::setTrackSink([](int, int, const QByteArray &) {
            ++s_reports;
            // The probe's call needs the manager's mutex. If the report were sent with the mutex
            // held, the call couldn't finish in time and would count as blocked.
            if (!s_probe->runsWithin([]() { VYGameFileDataManager::instance()->getUnusingFiles(); }))
                ++s_blocked;
        });
        VYGameFileDataManager::instance()->getLocalGameListCacheData();
        // The sink is removed before the first QCOMPARE, because a failing one returns from the
        // slot and would leave the sink pointing at a destroyed probe.
        VYTrackReportThread::setTrackSink(nullptr);
        // The faulty entry stands in both arrays of the record, yet one report is expected: the
        // resource isn't read as history when history_game_list is there.
        QCOMPARE(s_reports, 1);
        QCOMPARE(s_blocked, 0);
        QCOMPARE(VYGameFileDataManager::instance()->isIgnoreDirDiffNeedDownload("Res/lead.pak", content.size(),
                                                                               m_installDir, false, true, false),
                 0);
    }

    // Each row gives the local file, the history entry and the three flags of the call, followed
    // by the expected result (1 means download), the exported list that must name the dest, and
    // the number of files hashed.
    void exclusionTest_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QByteArray>("local");       // null: no local file
        QTest::addColumn<QString>("historyMd5");     // null: no history entry
        QTest::addColumn<QString>("historySample");  // "*": the sampled hash of local
        QTest::addColumn<int>("historySampleNum");
        QTest::addColumn<bool>("bFound");
        QTest::addColumn<bool>("bCachedNeedDownload");
        QTest::addColumn<bool>("sampleSwitch");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("list"); // "need", "noNeed" or ""
        QTest::addColumn<int>("hashed");

        const QByteArray local("local bytes of an excluded file, longer than a sample block");
        const QString localMd5 = VYGameTreeBuilder::md5Of(local);
        const QString otherMd5 = VYGameTreeBuilder::md5Of("other");
        QTest::newRow("history md5 matches") << "Res/a.pak" << local << localMd5 << "" << 0 << false << true
                                             << false << 0 << "noNeed" << 1;
        QTest::newRow("history md5 differs") << "Res/a.pak" << local << otherMd5 << "" << 0 << false << true << false
                                             << 1 << "" << 1;
        // The md5 would match, but being named is enough: the file is to be downloaded and isn't
        // hashed.
        QTest::newRow("named to be updated") << "Res/forced.pak" << local << localMd5 << "" << 0 << false << true
                                             << false << 1 << "need" << 0;
        QTest::newRow("missing locally") << "Res/missing.pak" << QByteArray() << localMd5 << "" << 0 << false << true
                                         << false << 1 << "need" << 0;
        QTest::newRow("no history entry") << "Res/a.pak" << local << QString() << "" << 0 << false << true << false
                                          << 1 << "" << 0;
        // The history md5 is wrong on purpose. Hashing would not give 0, so the result must come
        // from the cached answer.
        QTest::newRow("cached good, not hashed") << "Res/a.pak" << local << otherMd5 << "" << 0 << true << false
                                                 << false << 0 << "noNeed" << 0;
        // The reverse of the row before: the md5 matches, so hashing would give 0, but the cached
        // answer of 1 stands.
        QTest::newRow("cached need, not hashed") << "Res/a.pak" << local << localMd5 << "" << 0 << true << true
                                                 << false << 1 << "" << 0;
        // With a sampleNum of 0 the history's sample hash can't be used even though the switch is
        // on. The value "wrong" would show if it were compared.
        QTest::newRow("sampled without history sampling: full md5")
            << "Res/a.pak" << local << localMd5 << "wrong" << 0 << false << true << true << 0 << "noNeed" << 1;
        // Here the md5 is the wrong one and the sample hash is right, so a result of 0 shows that
        // the sampled hash decided.
        QTest::newRow("sampled with history sampling") << "Res/a.pak" << local << otherMd5 << "*" << 2 << false
                                                       << true << true << 0 << "noNeed" << 1;
        // An empty text is not a null one: the entry exists and has an empty md5. The file is
        // still hashed and the result is 0, whereas the null in "no history entry" gives 1 without
        // hashing.
        QTest::newRow("empty history md5 matches") << "Res/a.pak" << local << "" << "" << 0 << false << true << false
                                                   << 0 << "noNeed" << 1;
        // Excluded paths are compared as plain text prefixes, so "Res" also covers
        // "Resources/b.pak".
        QTest::newRow("prefix without separator") << "Resources/b.pak" << local << localMd5 << "" << 0 << false
                                                  << true << false << 0 << "noNeed" << 1;
        // The md5 matches here too, but outside the excluded paths the history isn't consulted:
        // the result is 1 and nothing is hashed.
        QTest::newRow("not excluded") << "Data/a.pak" << local << localMd5 << "" << 0 << false << true << false << 1
                                      << "" << 0;
    }

    void exclusionTest()
    {
        QFETCH(QString, dest);
        QFETCH(QByteArray, local);
        QFETCH(QString, historyMd5);
        QFETCH(QString, historySample);
        QFETCH(int, historySampleNum);
        QFETCH(bool, bFound);
        QFETCH(bool, bCachedNeedDownload);
        QFETCH(bool, sampleSwitch);
        QFETCH(int, result);
        QFETCH(QString, list);
        QFETCH(int, hashed);

        const QString path = m_installDir + QLatin1Char('/') + dest;
        // Rows share dests such as Res/a.pak, so the file of the previous row has to go first.
        QFile::remove(path);
        if (!local.isNull())
            QVERIFY(writeBytes(path, local));
        const qint64 blockSize = 4;
        if (historySample == "*")
            historySample = QString::fromLatin1(VYMd5::sampleFileHash(path, local.size(), blockSize, historySampleNum));
        QJsonArray history;
        if (!historyMd5.isNull())
            history.append(historyEntry(dest, historyMd5, historySample, local.size()));
        const QJsonObject record{
            {"resource", history},
            {"resourcesExcludePath", QJsonArray{"Res"}},
            {"history_game_list", history},
            {"history_sampleHashInfo",
             QJsonObject{{"sampleNum", historySampleNum}, {"sampleBlockMaxSize", blockSize}}}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        data->getLocalGameListCacheData();

        // The diff manager is a singleton that gathers dests across calls. Without clearing, the
        // exported lists would also hold those of earlier rows.
        VYGameListDiffManager::instance()->clearIgnoreDiffList();
        g_hashed.clear();
        g_hashedUnderLock = false;
        QCOMPARE(data->isIgnoreDirDiffNeedDownload(dest, local.size(), m_installDir, bFound, bCachedNeedDownload,
                                                   sampleSwitch),
                 result);
        // Probes must have ended before the next row clears the shared state and loads another
        // record.
        finishLockProbes();
        QCOMPARE(g_hashed.size(), hashed);
        QVERIFY(!g_hashedUnderLock);
        // The two exported files are compared in full, so a dest in the wrong list fails the row
        // just as a missing one does.
        VYGameListDiffManager::instance()->exportIgnoreDiffListFile();
        const QJsonObject need =
            QJsonDocument::fromJson(readBytes(m_roots->cacheFolder() + "/diff_need_download.json")).object();
        const QJsonObject noNeed =
            QJsonDocument::fromJson(readBytes(m_roots->cacheFolder() + "/diff_no_need_download.json")).object();
        QCOMPARE(textsOf(need.value("res_diff_need_download").toArray()),
                 list == "need" ? QStringList{dest} : QStringList());
        QCOMPARE(textsOf(noNeed.value("res_diff_no_need_download").toArray()),
                 list == "noNeed" ? QStringList{dest} : QStringList());
    }

    // An excluded file the history knows, but a FIFO or a link to a device in its place,
    // or larger than either list says: the check returns at once and it is downloaded,
    // as the same file outside an excluded path is.
    void excludedFileThatIsNoRegularFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sampleSwitch");
        for (VYHostileFile::Kind kind : VYHostileFile::kinds()) {
            // Both ways of hashing are tried on every kind, since each has to cope with such a
            // file.
            for (const bool sampled : {false, true}) {
                const QByteArray row = QByteArray(VYHostileFile::name(kind)) + (sampled ? ", sampled" : ", full md5");
                QTest::newRow(row.constData()) << int(kind) << sampled;
            }
        }
    }

    void excludedFileThatIsNoRegularFile()
    {
        QFETCH(int, kind);
        QFETCH(bool, sampleSwitch);
        const QString dest = QStringLiteral("Res/hostile.pak");
        // These 49 bytes give the size in both lists. The object placed at the dest is set up with
        // 256 MiB, four times the memory growth allowed below, so reading it whole would be
        // noticed.
        const QByteArray listed("the bytes the history and the list give this file");
        const QJsonArray history{historyEntry(dest, VYGameTreeBuilder::md5Of(listed), QString(), listed.size())};
        const QJsonObject record{{"resource", history},
                                 {"resourcesExcludePath", QJsonArray{"Res"}},
                                 {"history_game_list", history},
                                 {"history_sampleHashInfo", QJsonObject{{"sampleNum", 2}, {"sampleBlockMaxSize", 4}}}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        data->getLocalGameListCacheData();
        QVERIFY(VYHostileFile::place(m_installDir + QLatin1Char('/') + dest, VYHostileFile::Kind(kind),
                                     256 * 1024 * 1024));

        VYPeakMemory memory;
        {
            // Opening a FIFO for reading normally blocks until a writer opens it, which would hang
            // the whole run. The inner block ends the watchdog as soon as the call is over.
            VYHangWatchdog watchdog(QTest::currentDataTag());
            QCOMPARE(data->isIgnoreDirDiffNeedDownload(dest, listed.size(), m_installDir, false, true, sampleSwitch), 1);
        }
        QVERIFY(memory.growthBytes() < 64 * 1024 * 1024);
        // Removes the object itself, a link and not its target, so the next row can place another
        // kind under the same name.
        QFile::remove(m_installDir + QLatin1Char('/') + dest);
    }

    // An excluded file is hashed up to the larger of the sizes the list and the history
    // give it: a longer one is left to the ordinary test, even when its hash is the
    // history's.
    void excludedFileLongerThanItsSizes_data()
    {
        QTest::addColumn<int>("listedShortBy");
        QTest::addColumn<int>("historyShortBy");
        QTest::addColumn<bool>("sampleSwitch");
        QTest::addColumn<int>("result");
        for (const bool sampled : {false, true}) {
            const QByteArray hash = sampled ? ", sampled" : ", full md5";
            QTest::newRow(("within the list's size" + hash).constData()) << 0 << 1 << sampled << 0;
            QTest::newRow(("within the history's size" + hash).constData()) << 1 << 0 << sampled << 0;
            QTest::newRow(("longer than both" + hash).constData()) << 1 << 1 << sampled << 1;
        }
    }

    void excludedFileLongerThanItsSizes()
    {
        QFETCH(int, listedShortBy);
        QFETCH(int, historyShortBy);
        QFETCH(bool, sampleSwitch);
        QFETCH(int, result);
        const QString dest = QStringLiteral("Res/longer.pak");
        const QString path = m_installDir + QLatin1Char('/') + dest;
        const QByteArray local("the bytes of an excluded file as it lies in the install folder");
        QVERIFY(writeBytes(path, local));
        const qint64 blockSize = 4;
        const int sampleNum = 2;
        const QString sampleHash = QString::fromLatin1(VYMd5::sampleFileHash(path, local.size(), blockSize, sampleNum));
        // An empty sample hash would leave the sampled rows with nothing to match, so the setup is
        // checked first.
        QVERIFY(!sampleHash.isEmpty());
        const QJsonArray history{
            historyEntry(dest, VYGameTreeBuilder::md5Of(local), sampleHash, local.size() - historyShortBy)};
        const QJsonObject record{
            {"resource", history},
            {"resourcesExcludePath", QJsonArray{"Res"}},
            {"history_game_list", history},
            {"history_sampleHashInfo", QJsonObject{{"sampleNum", sampleNum}, {"sampleBlockMaxSize", blockSize}}}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        data->getLocalGameListCacheData();

        QCOMPARE(data->isIgnoreDirDiffNeedDownload(dest, local.size() - listedShortBy, m_installDir, false, true,
                                                   sampleSwitch),
                 result);
        finishLockProbes();
        QFile::remove(path);
    }

    // Without a usable local path the answer is to download. "Res/../../x" begins with the
    // excluded prefix, but the first ".." cancels Res and the second one climbs out of the install
    // folder.
    void exclusionTestWithoutInstallFolder()
    {
        QCOMPARE(VYGameFileDataManager::instance()->isIgnoreDirDiffNeedDownload("Res/a.pak", 1, QString(), false,
                                                                               true, false),
                 1);
        QCOMPARE(VYGameFileDataManager::instance()->isIgnoreDirDiffNeedDownload("Res/../../x", 1, m_installDir, false,
                                                                               true, false),
                 1);
    }

    // The move deletes the leftovers: a path that could leave the install folder is
    // never one of them.
    void leftoversPassTheCheckedJoin()
    {
        QJsonArray resource;
        // Only "gone.bin" and "/abs//gone2.bin" can be leftovers, the latter as "abs/gone2.bin".
        // In "Data/../../c" the second ".." leaves the folder, and backslashes count as separators
        // too. The empty dest and the drive path are dropped, and kept.bin is still remote under
        // the spelling "/kept.bin".
        const QStringList dests{"gone.bin", "../outside.bin", "/abs//gone2.bin", "a\\..\\..\\b", "Data/../../c",
                                "kept.bin", "", "C:/x.bin"};
        for (const QString &dest : dests)
            resource.append(historyEntry(dest, "m"));
        resource.append(QJsonObject{{"md5", "no dest"}});
        const QJsonObject record{{"resource", resource}, {"resourcesExcludePath", QJsonArray()}};
        QVERIFY(writeBytes(m_recordPath, compact(record)));
        VYGameTreeBuilder remote;
        remote.addFile("/kept.bin", "K");
        registerRemoteDests(remote);
        // This call reads the record from disk by itself, so no load of the history is needed
        // before it. The leftovers come in the record's order, not sorted: gone.bin before
        // abs/gone2.bin.
        VYGameFileDataManager::instance()->readHistoryFilesConfig();
        QCOMPARE(VYGameFileDataManager::instance()->getUnusingFiles(), QStringList({"gone.bin", "abs/gone2.bin"}));
    }

    // The two readers ask for different things. Loading the history reports only text that can't
    // be parsed, while the leftover check also needs both resource and resourcesExcludePath. The
    // messages are compared letter for letter, so their spelling has to match the manager's.
    void faultyRecords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("loadError");  // own error of getLocalGameListCacheData, "" for none
        QTest::addColumn<QString>("leftError");  // own error of readHistoryFilesConfig

        const QByteArray broken("{\"resource\":[");
        QTest::newRow("not json") << broken << "local cache gameFile error" + parserText(broken)
                                  << "local game verison file error," + parserText(broken);
        QTest::newRow("empty") << QByteArray("") << "local cache gameFile error" + parserText("")
                               << "local game verison file error," + parserText("");
        QTest::newRow("no resource") << compact({{"resourcesExcludePath", QJsonArray()}}) << ""
                                     << "local game verison file is unvalid";
        // A key that is present but null is told apart from a missing key: the message then names
        // the field.
        QTest::newRow("null resource") << compact({{"resource", QJsonValue()}, {"resourcesExcludePath", QJsonArray()}})
                                       << "" << "local game verison file is unvalid(resource)";
        // Readable: its list becomes the history, the same as before.
        const QJsonArray sameHistory{historyEntry("Res/keep.pak", VYGameTreeBuilder::md5Of("kept history"))};
        QTest::newRow("no exclude paths") << compact({{"resource", sameHistory}}) << ""
                                          << "local game verison file is unvalid(resourcesExcludePath)";
    }

    // A faulty record is reported and changes neither the history nor the leftovers.
    void faultyRecords()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, loadError);
        QFETCH(QString, leftError);
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        const QByteArray local("kept history");
        QVERIFY(writeBytes(m_installDir + "/Res/keep.pak", local));
        const QJsonObject good{{"resource", QJsonArray{historyEntry("Res/keep.pak", VYGameTreeBuilder::md5Of(local)),
                                                       historyEntry("left.bin", "m")}},
                               {"resourcesExcludePath", QJsonArray()}};
        QVERIFY(writeBytes(m_recordPath, compact(good)));
        data->getLocalGameListCacheData();
        // With no remote dests at all, every entry of the good record is a leftover, which gives
        // both readers a known state before the faulty record arrives.
        registerRemoteDests(VYGameTreeBuilder());
        data->readHistoryFilesConfig();
        QCOMPARE(data->getUnusingFiles(), QStringList({"Res/keep.pak", "left.bin"}));

        QVERIFY(writeBytes(m_recordPath, text));
        // Capturing starts only now, so reports from the good record can't mix with the expected
        // ones.
        VYTrackCapture tracks;
        data->getLocalGameListCacheData();
        data->readHistoryFilesConfig();
        QStringList expected;
        if (!loadError.isEmpty())
            expected << loadError;
        expected << leftError;
        QCOMPARE(selfErrors(tracks), expected);
        QCOMPARE(data->getUnusingFiles(), QStringList({"Res/keep.pak", "left.bin"}));
        // The result is 0 only if the history still knows the file's md5. The exclusion of Res
        // doesn't come from the good record, whose list of excluded paths is empty.
        QCOMPARE(data->isIgnoreDirDiffNeedDownload("Res/keep.pak", local.size(), m_installDir, false, true, false), 0);
    }

    void failedWriteKeepsTheRecord()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(data->setFilesJsonData(m_listA.fileListJson()), 0);
        const QByteArray before("{\"resource\":[],\"resourcesExcludePath\":[]}");
        QVERIFY(writeBytes(m_recordPath, before));
        VYTrackCapture tracks;
        {
            // The old record is written before the limit applies. The new one is far longer than
            // 16 bytes, so its write must fail. The limit ends with the block, before the checks
            // and the second write.
            VYFileSizeLimit full(16);
            QVERIFY(full.isActive());
            data->writeCurrentFilesConfig();
        }
        QCOMPARE(readBytes(m_recordPath), before);
        QCOMPARE(selfErrors(tracks), QStringList{"fail to cache version info"});
        // The pattern and the hidden flag would also reveal a partly written file left next to the
        // record.
        QCOMPARE(QDir(m_roots->cacheFolder()).entryList({"version.txt*"}, QDir::Files | QDir::Hidden),
                 QStringList{"version.txt"});

        // The list isn't set again: a failed write leaves it in the manager, and the next write
        // succeeds with it.
        data->writeCurrentFilesConfig();
        QCOMPARE(QJsonDocument::fromJson(readBytes(m_recordPath)).object().value("resource"),
                 plainResource(m_listA));
    }

    // Without a cache folder there is no record: nothing is read, and nothing is
    // written anywhere else (such as the filesystem root).
    void noCacheFolderNoRecord()
    {
        QTemporaryDir root; // holds no application folder: the cache folder cannot be made
        QVERIFY(root.isValid());
        // Checked beforehand too, because the check after the run means something only if the file
        // wasn't there already.
        QVERIFY(!QFileInfo::exists("/version.txt"));
        // A separate process is needed because this one's manager already works with a cache
        // folder. The flag leads main() to runWithoutCacheFolder().
        VYChildProcess child(root.path(), {QStringLiteral("--no-cache-folder")});
        QCOMPARE(child.waitForExit(30000), 0);
        const QByteArray output = child.process().readAllStandardOutput();
        QVERIFY2(output.contains("path:[]"), output.constData());
        QVERIFY2(output.contains("reports:write game file version error, path is null"), output.constData());
        QVERIFY(!QFileInfo::exists("/version.txt"));
        // An empty folder could also yield a relative name, which would end up in the current
        // directory.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("version.txt")));
    }

public:
    TstVYGameVersionRecord()
    {
        m_listA.addFile("b.bin", "B-one").addFile("a.bin", "A").addFile("/lead/x.bin", "X").addFile("Res/r.pak", "R");
        m_listA.setSampleHashInfo(3, 16);
        // The sample hashes are taken from the list the builder produces, so the expected history
        // uses the same values the manager is given.
        for (const QJsonValue &value : m_listA.fileListObject().value("resource").toArray()) {
            const QJsonObject entry = value.toObject();
            m_sampleHashesA.insert(entry.value("dest").toString(), entry.value("sampleHash").toString());
        }
    }

private:
    std::unique_ptr<VYTestRoots> m_roots;
    QString m_recordPath;
    QString m_installDir;
    // Filled in the constructor and not changed afterwards, so the slots that use it start from
    // the same list.
    VYGameTreeBuilder m_listA;
    // Keyed by the dest as the first list spells it, so "/lead/x.bin" keeps its slash here.
    QMap<QString, QString> m_sampleHashesA;
};

namespace {
// The child's side of noCacheFolderNoRecord: goes through loading, leftover check and writing
// once, then prints what the parent looks for. Exit code 3 means the list was refused before the
// record came into play.
int runWithoutCacheFolder()
{
    // Comes before the manager is first used, so that it meets the child's roots and not the
    // normal ones.
    vyApplyChildRoots();
    VYTrackCapture tracks;
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    VYGameTreeBuilder list;
    list.addFile("a.bin", "A");
    if (data->setFilesJsonData(list.fileListJson()) != 0)
        return 3;
    data->getLocalGameListCacheData();
    data->readHistoryFilesConfig();
    data->writeCurrentFilesConfig();
    // The brackets make an empty path visible in the output as "path:[]".
    std::printf("path:[%s]\n", qPrintable(data->getVersionFilePath()));
    for (const QJsonObject &event : tracks.events(90001))
        std::printf("reports:%s\n", qPrintable(event.value("msg").toString()));
    return 0;
}
}

int main(int argc, char *argv[])
{
    // Handled before QTest::qExec(), which would reject the flag as an unknown option.
    if (argc > 1 && QByteArray(argv[1]) == "--no-cache-folder") {
        // A count of 1 hides the flag from the application object. QCoreApplication keeps a
        // reference to the count, so the variable has to outlive it.
        int childArgc = 1;
        QCoreApplication application(childArgc, argv);
        return runWithoutCacheFolder();
    }
    QCoreApplication application(argc, argv);
    TstVYGameVersionRecord test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vygameversionrecord.moc"
