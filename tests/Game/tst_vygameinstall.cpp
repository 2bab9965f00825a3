/*
 * Plays the launcher's download engine against two local HTTP servers, one made slow and one made
 * faulty, which offer the same generated game. Each test follows the same path: fetchConfiguration
 * reads the published list, scan fills the download queue, download empties it into the cache
 * folder, and moveAndRecord moves the files and writes the version record. Signals of the engine's
 * singletons are turned into counters and lists in initTestCase, and the helpers wait on those.
 * The tests build on one another in declaration order, since the folder, the record and m_game are
 * carried along from the first install to the last update.
 */
#include "Common/VYLog.h"
#include "File/VYFilePreference.h"
#include "File/VYGameDownloadParams.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Network/VYClientDownload.h"
#include "Network/VYHttpResultCode.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>
#include <memory>

// A whole game installation through the real engine, driven as the game panel drives
// it: configuration and file list, a scan of an empty install folder, the CDN trial,
// four download threads meeting the faults of a real CDN, the move into the install
// folder and the version record; then a rescan, a repair and an update in the same run.
namespace {
// Each version is published under this same path, so publishing a new tree replaces the list that
// the next configuration request reads.
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
const QString kCdnPath = QStringLiteral("/cdn/");

// Listed last: the CDN trial tries the first files of the download queue and never
// meets these, so each of them reaches the fast CDN only through the download threads.
const QString kResumed = QStringLiteral("Data/Paks/resumed.pak");
const QString kNotFoundOnce = QStringLiteral("Data/Paks/notfound.pak");
const QString kStalls = QStringLiteral("Data/Paks/stalls.pak");
const QString kWholeAnswer = QStringLiteral("Data/Paks/whole.pak");
const QString kEmpty = QStringLiteral("Config/empty.ini");
const QString kDamaged = QStringLiteral("Data/Maps/level2.pak");
const QString kDropped = QStringLiteral("Data/Movies/intro.bik");
const QString kChanged = QStringLiteral("Data/Maps/level1.pak");
const QString kAdded = QStringLiteral("Data/Movies/outro.bik");

// Both parts are shorter than their files, 40000 of 150000 bytes and 30000 of 90000, so the first
// request for each file should start at the end of its part.
constexpr qint64 kResumedPart = 40000;
constexpr qint64 kWholeAnswerPart = 30000;
// The file is made exactly twice this long. The first answer falls silent after 60000 bytes, and
// the resumed one needs only the other 60000, so it completes although the stall is still
// configured.
constexpr qint64 kStallAfter = 60000;

// Reports 1 TiB, so that the disk rule cannot fail on a machine with a full volume.
qint64 plentyOfSpace(const QString &)
{
    return 1LL << 40;
}

// Fixes the language, so that the run does not depend on the locale of the machine.
QString englishOnly()
{
    return QStringLiteral("en");
}

// An unreadable or missing file gives an empty array, just like an empty file. Callers for whom
// that matters must check that the file exists first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Version 1.0.0, or the update 1.1.0 that changes one file, adds one and drops one.
VYGameTreeBuilder gameTree(bool update)
{
    VYGameTreeBuilder game;
    // The order of the calls is the order of the list. For the update only kChanged gets another
    // size and content number; the other shared files keep theirs and must not be downloaded
    // again.
    game.addGeneratedFile("HLX.exe", 150000, 1)
        .addGeneratedFile(kChanged, update ? 210000 : 200000, update ? 102 : 2)
        .addGeneratedFile(kDamaged, 180000, 3)
        .addGeneratedFile("Data/Maps/level3.pak", 120000, 4)
        .addGeneratedFile("Data/Sounds/music.bank", 260000, 5)
        .addGeneratedFile("Data/Sounds/voice.bank", 140000, 6)
        .addGeneratedFile("Data/Textures/ui.tex", 110000, 7)
        .addGeneratedFile("Data/Textures/world.tex", 230000, 8)
        .addFile(kEmpty, QByteArray());
    if (update)
        game.addGeneratedFile(kAdded, 90000, 109);
    else
        game.addGeneratedFile(kDropped, 100000, 9);
    game.addGeneratedFile(kResumed, 150000, 10)
        .addGeneratedFile(kNotFoundOnce, 120000, 11)
        .addGeneratedFile(kStalls, 2 * kStallAfter, 12)
        .addGeneratedFile(kWholeAnswer, 90000, 13);
    game.setVersion(update ? "1.1.0" : "1.0.0").setSampleHashSwitch(1).setSampleHashInfo(8, 4096);
    return game;
}

// Sorted so that it can be compared directly with recordedDests.
QStringList listedDests(const VYGameTreeBuilder &game)
{
    QStringList dests;
    for (const VYGameTreeBuilder::File &file : game.files())
        dests << file.dest;
    dests.sort();
    return dests;
}

// Gives one string per request in the order received, so comparing the list checks the number of
// requests as well as where each one started.
QStringList rangesOf(const QList<VYTestHttpServer::Request> &requests)
{
    QStringList ranges;
    for (const VYTestHttpServer::Request &request : requests)
        ranges << QString::fromLatin1(request.header("Range"));
    return ranges;
}

// Reads the start of an open-ended range: "bytes=500-" loses its first six characters and its dash
// and gives 500. Anything else, such as "bytes=0-100" or an absent header, gives -1, so a test for
// > 0 rejects that too.
qint64 rangeStart(const QString &range)
{
    return range.startsWith("bytes=") && range.endsWith('-') ? range.mid(6).chopped(1).toLongLong() : -1;
}

QString preference(const char *key)
{
    QString value;
    VYFilePreference::instance()->read(QLatin1String(key), value);
    return value;
}

// An entry a broken or malicious CDN could list, and the report it must earn.
struct HostileEntry
{
    QString name;
    QJsonObject entry;
    QString report;
};

// Serves both the published list and the data rows that check the reports, so an entry and its
// expected report stay together.
QList<HostileEntry> hostileEntries()
{
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Supplies a valid md5, so that an entry built here is refused for its dest or its size alone.
    const auto entry = [&md5](const QString &dest, const QJsonValue &size) {
        return QJsonObject{{"dest", dest}, {"md5", md5}, {"size", size}};
    };
    // One character more than the 255 a single name may have.
    const QString longName = QString(256, 'n');
    QString deep;
    // Each folder name has 200 characters and is allowed by itself. The loop stops after 21 of
    // them, 21 * 201 = 4221 characters, so only the length of the whole path is at fault.
    while (deep.size() <= 4096)
        deep += QString(200, 'd') + '/';
    deep += "x.pak";
    // The two sizes of 5e18 each fit in a signed 64-bit integer, but their sum does not, so adding
    // up sizes before checking them would overflow. Sizes are reported as plain digits, never with
    // an exponent. Paths that are too long are cut to 255 characters in the report, which is why
    // the name keeps 250 after "Data/". The repeated entry is reported under its plain path, not
    // as the list spells it.
    return {
        {"negative size", entry("Data/neg.pak", -100), "file data error, size is unvalid:Data/neg.pak,-100"},
        {"size past 2^50", entry("Data/huge.pak", 2251799813685248.0),
         "file data error, size is unvalid:Data/huge.pak,2251799813685248"},
        {"size 5e18, first", entry("Data/big1.pak", 5e18),
         "file data error, size is unvalid:Data/big1.pak,5000000000000000000"},
        {"size 5e18, second", entry("Data/big2.pak", 5e18),
         "file data error, size is unvalid:Data/big2.pak,5000000000000000000"},
        {"no md5", QJsonObject{{"dest", "Data/nomd5.pak"}, {"size", 10}}, "file data error, md5 is null:Data/nomd5.pak"},
        {"no dest", QJsonObject{{"md5", md5}, {"size", 10}}, "file data error, dest is null"},
        {"good file spelled again", entry("Data//Textures/ui.tex", 10),
         "file data error, dest is repeated:Data/Textures/ui.tex"},
        {"md5 not hexadecimal", QJsonObject{{"dest", "Data/badmd5.pak"}, {"md5", QString(32, 'z')}, {"size", 10}},
         "file data error, md5 is unvalid:Data/badmd5.pak," + QString(32, 'z')},
        {"name past 255 bytes", entry("Data/" + longName, 10),
         "file data error, dest is too long:Data/" + longName.left(250)},
        {"path past 4096 bytes", entry(deep, 10), "file data error, dest is too long:" + deep.left(255)},
        {"dest leaving the folder", entry("../outside.pak", 10), "file data error, dest is unsafe:../outside.pak"},
    };
}

// Every file below root outside the skipped folders, with a digest of its content.
QMap<QString, QString> treeSnapshot(const QString &root, const QStringList &skipped)
{
    // A map is sorted by path, so two snapshots compare equal whatever order the directory was
    // walked in. The digest reveals a file that was changed in place. Empty folders leave no trace
    // here.
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool skip = false;
        // The slash is added so that a skipped folder does not also hide a sibling whose name
        // merely begins the same way.
        for (const QString &folder : skipped)
            skip = skip || path.startsWith(folder + '/');
        if (!skip)
            files.insert(path, VYGameTreeBuilder::md5Of(readFile(path)));
    }
    return files;
}

// The dests the version record lists, in its "resource" array.
QStringList recordedDests(const QString &path)
{
    // A missing or unreadable record parses to an empty object and gives an empty list, so the
    // comparison fails in the caller instead of here.
    QStringList dests;
    const QJsonObject record = QJsonDocument::fromJson(readFile(path)).object();
    for (const QJsonValue &value : record.value("resource").toArray())
        dests << value.toObject().value("dest").toString();
    dests.sort();
    return dests;
}
}

class TstVYGameInstall : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_slow;
    std::unique_ptr<VYTestHttpServer> m_fast;
    std::unique_ptr<VYLogCapture> m_log;
    // The tree the install folder is expected to hold. It begins as 1.0.0 and is replaced once the
    // update to 1.1.0 is installed; the helpers below take their base path from it.
    VYGameTreeBuilder m_game = gameTree(false);
    QString m_installDir;
    QString m_cacheDir;

    // What the game panel hears, in the GUI thread.
    QList<int> m_styles;
    int m_placards = 0;
    QList<bool> m_scanResults;
    int m_scansFinished = 0;
    int m_downloadsDone = 0;
    // The arguments of the latest speed signal in the order progress, speed, time left, sizes.
    // Index 0 and index 2 are checked at the end of the first download.
    QList<QVariant> m_lastSpeed;
    // The server errors reported during the install of the hostile list.
    QStringList m_hostileReports;

    // Built from the base path of m_game. A test that publishes another tree works out its own
    // base.
    QString fileUrlPath(const QString &dest) const { return kCdnPath + m_game.resourcesBasePath() + dest; }
    QString installed(const QString &dest) const { return m_installDir + '/' + dest; }

    // Leaves out requests for the configuration and the list, so the counts concern game files
    // only. Trees other than m_game are seen only if their base path begins with that of m_game.
    QList<VYTestHttpServer::Request> fileRequests(const VYTestHttpServer &server) const
    {
        QList<VYTestHttpServer::Request> files;
        for (const VYTestHttpServer::Request &request : server.requests()) {
            if (request.path.startsWith((kCdnPath + m_game.resourcesBasePath()).toUtf8()))
                files << request;
        }
        return files;
    }

    // The panel's configuration check: 0 once the file list is in, else -1.
    int fetchConfiguration()
    {
        m_styles.clear();
        // Read before the request is made, so that a signal emitted during the call itself is
        // counted too. Clearing m_styles lets callers compare the whole list of styles for this
        // one request.
        const int placards = m_placards;
        if (VYGameRequestManager::instance()->requestGameConfigData() != 0)
            return -1;
        // Either outcome ends the wait, so a failed request is reported at once and not after the
        // full 20 seconds.
        const bool answered = QTest::qWaitFor(
            [&] { return m_placards > placards || m_styles.contains(VYGameRequestManager::VYSytleRequestFailed); }, 20000);
        return answered && m_placards > placards ? 0 : -1;
    }

    // One scan through the data manager; the scan's verdict, or -1 when it did not end.
    int scan(bool force, int checkFrom)
    {
        m_scanResults.clear();
        // The count is taken before the scan starts; waitForScan then looks for any increase over
        // it.
        const int finished = m_scansFinished;
        if (VYGameFileDataManager::instance()->checkGameFileModes(force, checkFrom) != 0)
            return -1;
        return waitForScan(finished);
    }

    // Kept apart from scan for scans that the engine starts by itself, as in
    // rescanFindsNothingMissing. The caller must read m_scansFinished and clear m_scanResults
    // before it triggers the scan.
    int waitForScan(int finishedBefore)
    {
        // Waits for the finish signal and also for the last check thread to be gone, so that the
        // next step does not overlap with a scan that is still closing down.
        if (!QTest::qWaitFor([&] { return m_scansFinished > finishedBefore && VYGameFileCheckThread::liveCount() == 0; },
                             30000))
            return -1;
        // A scan must give exactly one verdict: 1 when files have to be downloaded, 0 when the
        // game is complete. None or several count as a failure.
        return m_scanResults.size() == 1 ? int(m_scanResults.first()) : -1;
    }

    // Starts the download and waits for downloadFilesDone; tick runs while it waits.
    bool download(const std::function<void()> &tick = {})
    {
        // Limits the log to this download, both for the thread lines checked in firstInstall and
        // for the warnings printed below.
        m_log->clear();
        const int done = m_downloadsDone;
        VYGameDownManager::instance()->startDownload(false);
        const bool finished = QTest::qWaitFor(
            [&] {
                // Runs on each poll in the GUI thread, before the finish check, so a test can
                // change the servers while the download threads are working.
                if (tick)
                    tick();
                return m_downloadsDone > done;
            },
            45000);
        if (!finished) {
            // On a timeout the captured warnings and errors are printed, since otherwise the test
            // would only say that the download did not end.
            for (const VYLogCapture::Line &line : m_log->lines()) {
                if (line.level >= VYLogWarning)
                    qWarning("%s", line.text.constData());
            }
        }
        return finished;
    }

    // The panel's end of a download: nothing may be left queued; then the move, and
    // on its result the installed version is recorded. The move's error, or -2.
    int moveAndRecord()
    {
        // Entries left in the queue mean an incomplete download; moving then would install a game
        // with files missing.
        if (VYGameFileDataManager::instance()->getModeCount() != 0)
            return -2;
        VYGameDownManager::instance()->stopDownloadInfoTimer();
        VYGameDownloadParams::instance()->removeParams(QStringLiteral("downloadTime"));
        VYGameFileMoveThread mover;
        if (mover.setMoveDirs(VYSystem::instance()->getGameDirectoryPath(),
                              VYGameFileManager::instance()->getInstallDirectory())
            != 0)
            return -2;
        QList<int> results;
        // The queued connection delivers the result in the GUI thread, so the list needs no lock.
        // Delivery needs the event loop, which wait() blocks, and that is why a second wait with
        // event processing follows it.
        connect(&mover, &VYGameFileMoveThread::onResult, this, [&results](int error, const QString &) { results << error; },
                Qt::QueuedConnection);
        mover.start();
        if (!mover.wait(20000) || !QTest::qWaitFor([&] { return !results.isEmpty(); }, 5000))
            return -2;
        VYUIManager::instance()->setGameStatus(VYGameIdle);
        VYGameFileManager::instance()->updateGameConfigInfo();
        // Exactly one result is expected from one move. -2 is kept for failures of the steps
        // around it, so it can be told apart from an error the move reports.
        return results.size() == 1 ? results.first() : -2;
    }

    // A failed check returns from this helper only. Qt Test marks the test as failed, but the
    // caller carries on with its next line.
    void verifyInstalled(const VYGameTreeBuilder &game)
    {
        for (const VYGameTreeBuilder::File &file : game.files()) {
            // Must come before the content check: readFile returns nothing for a missing file,
            // which would pass as the correct content of the empty one.
            QVERIFY2(QFileInfo(installed(file.dest)).isFile(), qPrintable(file.dest));
            QVERIFY2(readFile(installed(file.dest)) == file.content, qPrintable(file.dest));
        }
        // The cache folder itself has to be gone after the move, not just emptied.
        QVERIFY(!QFileInfo::exists(m_cacheDir));
        // Both lists are sorted, so the record must name exactly the files of the tree, no more
        // and no fewer.
        QCOMPARE(recordedDests(VYGameFileDataManager::instance()->getVersionFilePath()), listedDests(game));
        QCOMPARE(preference("currentVersion"), game.version());
        QCOMPARE(preference("installDirPath"), m_installDir);
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_slow.reset(new VYTestHttpServer);
        m_fast.reset(new VYTestHttpServer);
        QVERIFY(m_slow->isListening() && m_fast->isListening());
        m_log.reset(new VYLogCapture);
        // The configuration comes from the fast server.
        QFile ini(m_roots->applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Both host settings point to the fast server, so the configuration never waits for the
        // slow one. The slow server is reached only through the CDN entries in the list.
        const QByteArray host = m_fast->url(QString()).toUtf8();
        ini.write("[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\n");
        ini.close();

        // These are static settings, so they must be shortened before the first scan or download.
        // The stall limit of 1000 ms stays well above the 100 ms between chunks of the slow
        // server, so slow is not mistaken for stalled.
        VYCDNHelperTHread::s_trialMs = 1500;
        VYGameFileDownloadThread::s_queueBusyWaitMs = 50;
        VYGameFileDownloadThread::s_takeMissedWaitMs = 50;
        VYGameFileDownloadThread::s_startFailedWaitMs = 100;
        VYGameFileDownloadThread::s_badCacheWaitMs = 50;
        VYGameFileDownloadThread::s_retryBackoffBaseMs = 100;
        VYClientDownload::s_stallTimeoutMs = 1000;
        VYGameDownManager::s_infoTimerIntervalMs = 200;
        VYPlatformFile::setFreeSpaceSource(&plentyOfSpace);
        VYGameFileDataManager::setSystemLanguageSource(&englishOnly);

        // The slow CDN is listed first, so ending up on the fast one shows that the trial compared
        // them and did not just take the first.
        m_game.addCdn(m_slow->url(kCdnPath)).addCdn(m_fast->url(kCdnPath));
        m_game.publish(*m_slow, kConfigPath);
        m_game.publish(*m_fast, kConfigPath);

        m_installDir = m_roots->root() + QStringLiteral("/games/Trevanis");
        // The folder the engine is expected to derive from the install folder; firstInstall checks
        // that it does.
        m_cacheDir = m_roots->root() + QStringLiteral("/games/G4");
        QVERIFY(QDir().mkpath(m_roots->root() + QStringLiteral("/games")));

        auto *requests = VYGameRequestManager::instance();
        connect(requests, &VYGameRequestManager::requestCDNSytle, this,
                [this](VYGameRequestManager::VYSytle style) { m_styles << int(style); });
        connect(requests, &VYGameRequestManager::gamePalcardAndShowRepairBtn, this, [this] { ++m_placards; });
        auto *files = VYGameFileManager::instance();
        // Queued, so a signal from a check thread is handled in the GUI thread's event loop. The
        // counters are then touched by one thread only and need no lock.
        connect(files, &VYGameFileManager::checkGameFilesResult, this, [this](bool need) { m_scanResults << need; },
                Qt::QueuedConnection);
        connect(files, &VYGameFileManager::checkGameFinished, this, [this] { ++m_scansFinished; }, Qt::QueuedConnection);
        auto *down = VYGameDownManager::instance();
        connect(down, &VYGameDownManager::downloadFilesDone, this, [this] { ++m_downloadsDone; });
        connect(down, &VYGameDownManager::updateDownloadUISpeed, this,
                [this](float progress, const QString &speed, const QString &left, const QString &sizes) {
                    m_lastSpeed = {progress, speed, left, sizes};
                });
    }

    // From an empty install folder to the installed game and its version record.
    void firstInstall()
    {
        // The panel's install-folder click: the folder, and the download cache beside it.
        VYGameFileManager::instance()->setInstallDirectory(m_installDir);
        // The cache path is derived from the install folder, its sibling G4, so the folder has to
        // be known first.
        VYSystem::instance()->setGameCachedDirectoryPath(m_installDir);
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), m_cacheDir);
        QVERIFY(QDir(m_installDir).isEmpty());
        // Parts left in the download cache by an earlier run.
        QVERIFY(writeFile(m_cacheDir + '/' + kResumed, m_game.content(kResumed).left(kResumedPart)));
        // Like the part before it, this is a true beginning of the file. What goes wrong later
        // comes from the server's answer and not from the part.
        QVERIFY(writeFile(m_cacheDir + '/' + kWholeAnswer, m_game.content(kWholeAnswer).left(kWholeAnswerPart)));

        // The slow CDN trickles every file; the fast one misbehaves on four files.
        VYTestHttpServer::Behaviour trickle;
        // 500 bytes every 100 ms is about 5000 bytes a second. HLX.exe with its 150000 bytes would
        // take 30 seconds, while the trial of 1500 ms gets roughly 7500.
        trickle.chunkBytes = 500;
        trickle.chunkIntervalMs = 100;
        for (const VYGameTreeBuilder::File &file : m_game.files())
            m_slow->setBehaviour(fileUrlPath(file.dest), trickle);
        VYTestHttpServer::Behaviour notFound;
        notFound.status = 404;
        notFound.headerDelayMs = 1500; // time to lift the failure before the retry
        m_fast->setBehaviour(fileUrlPath(kNotFoundOnce), notFound);
        VYTestHttpServer::Behaviour stall;
        stall.stallAfterBytes = kStallAfter;
        m_fast->setBehaviour(fileUrlPath(kStalls), stall);
        VYTestHttpServer::Behaviour wholeAnswer;
        // The server answers a request from byte 30000 with all 90000 bytes. Appended to the part,
        // that makes 120000 bytes, which cannot match the listed md5.
        wholeAnswer.ignoreRange = true;
        m_fast->setBehaviour(fileUrlPath(kWholeAnswer), wholeAnswer);

        QCOMPARE(fetchConfiguration(), 0);
        QCOMPARE(m_styles, QList<int>{VYGameRequestManager::VYSytleNoLocalGame});

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Verdict 1: files are needed.
        QCOMPARE(scan(false, VYCheckNewFolder), 1);
        const int queued = data->getModeCount();
        QCOMPARE(queued, m_game.files().size() - 1); // all but the empty file, made in place
        QCOMPARE(QFileInfo(installed(kEmpty)).size(), qint64(0));
        // The total covers the whole list, while the local size stays 0: the parts lying in the
        // cache do not count as installed.
        QCOMPARE(VYGameFileManager::instance()->getTotalSize(), m_game.totalSize());
        QCOMPARE(VYGameFileManager::instance()->getLocalSize(), qint64(0));

        // Created here, so that events from the configuration and the scan do not count below. The
        // request logs are cleared for the same reason.
        VYTrackCapture tracks;
        m_slow->clearRequests();
        m_fast->clearRequests();
        bool notFoundLifted = false;
        QVERIFY(download([&] {
            // Lifts the 404 as soon as the first request has been seen. That request is still held
            // back by the header delay, so it fails and the retry meets a healthy server.
            if (!notFoundLifted && !m_fast->requests(fileUrlPath(kNotFoundOnce)).isEmpty()) {
                m_fast->clearBehaviour(fileUrlPath(kNotFoundOnce));
                notFoundLifted = true;
            }
        }));
        QCOMPARE(m_downloadsDone, 1);
        QCOMPARE(data->getModeCount(), 0);

        // The trial: one file tried on each CDN, the fast one chosen.
        const QList<VYTestHttpServer::Request> slowFiles = fileRequests(*m_slow);
        // One request shows that the trial stopped using the slow server once it had chosen, and
        // that no download thread went back to it.
        QCOMPARE(slowFiles.size(), 1);
        QCOMPARE(data->getDownloadBaseUrl(), m_fast->url(kCdnPath) + m_game.resourcesBasePath());
        const QList<QJsonObject> cdnEvents = tracks.events(VYTrackEventId::StarterGameDownChangeCdn);
        QCOMPARE(cdnEvents.size(), 1);
        QCOMPARE(cdnEvents.at(0).value("msg").toString(), m_fast->url(kCdnPath));
        // The slow trial's bytes stay: the fast CDN resumes after them.
        const QString triedSlow = QString::fromUtf8(slowFiles.first().path);
        const QStringList resumedAfterTrial = rangesOf(m_fast->requests(triedSlow));
        QCOMPARE(resumedAfterTrial.size(), 1);
        QVERIFY2(rangeStart(resumedAfterTrial.first()) > 0, qPrintable(resumedAfterTrial.first()));

        // Four download threads ran.
        for (int index = 0; index < 4; ++index)
            QVERIFY(m_log->contains(QStringLiteral("running--->thread:VY-Game-Down-%1,enable:1,isDowing:0").arg(index)));

        // Each fault met and overcome.
        QCOMPARE(rangesOf(m_fast->requests(fileUrlPath(kResumed))), QStringList{QStringLiteral("bytes=%1-").arg(kResumedPart)});
        // A 404 leaves nothing to resume, so the second request starts at 0 again.
        QCOMPARE(rangesOf(m_fast->requests(fileUrlPath(kNotFoundOnce))), QStringList({"bytes=0-", "bytes=0-"}));
        // Two server faults reported: the 404, and the whole file sent for a later part.
        QStringList serverErrors;
        for (const QJsonObject &event : tracks.events(VYTrackEventId::ServerError))
            serverErrors << event.value("msg").toString();
        QCOMPARE(serverErrors.size(), 2);
        // The dollar sign ties the code to the end of the message, so digits elsewhere in it
        // cannot match.
        QCOMPARE(serverErrors.filter(QRegularExpression(",code:404$")).size(), 1);
        QCOMPARE(serverErrors.filter(QRegularExpression(QStringLiteral(",code:%1$").arg(VYHttpRangeIgnored))).size(), 1);
        // The 60000 bytes received before the silence are kept, and the second request asks for
        // the rest only.
        QCOMPARE(rangesOf(m_fast->requests(fileUrlPath(kStalls))),
                 QStringList({"bytes=0-", QStringLiteral("bytes=%1-").arg(kStallAfter)}));
        const QList<QJsonObject> timeouts = tracks.events(VYTrackEventId::ConnectCdnTimeout);
        QCOMPARE(timeouts.size(), 1);
        // 206 is the status for partial content: the server had already answered the range request
        // when it fell silent, so the timeout carries that status.
        QCOMPARE(timeouts.at(0).value("code").toInt(), 206);
        QCOMPARE(timeouts.at(0).value("msg").toString(), kStalls);
        // A whole answer appended to the part fails its check: the file is fetched again whole.
        QCOMPARE(rangesOf(m_fast->requests(fileUrlPath(kWholeAnswer))),
                 QStringList({QStringLiteral("bytes=%1-").arg(kWholeAnswerPart), "bytes=0-"}));
        // Every other file was fetched once, from the start.
        for (const VYGameTreeBuilder::File &file : m_game.files()) {
            const QString path = fileUrlPath(file.dest);
            // Left out are the empty file, which is never requested, the files with their own
            // checks above, and the trial file, which was resumed and not started at 0.
            if (file.content.isEmpty() || file.dest.startsWith("Data/Paks/") || path == triedSlow)
                continue;
            QCOMPARE(rangesOf(m_fast->requests(path)), QStringList{"bytes=0-"});
        }
        // Checked in the cache before the move, so a bad download can be told from a bad move. The
        // empty file is absent here because the scan made it directly in the install folder.
        for (const VYGameTreeBuilder::File &file : m_game.files()) {
            if (!file.content.isEmpty())
                QVERIFY2(readFile(m_cacheDir + '/' + file.dest) == file.content, qPrintable(file.dest));
        }
        QCOMPARE(m_lastSpeed.value(0).toFloat(), 100.0f);
        QCOMPARE(m_lastSpeed.value(2).toString(), QStringLiteral("00:00:00"));

        QCOMPARE(moveAndRecord(), 0);
        verifyInstalled(m_game);
        // Nothing late: the download ended once.
        QTest::qWait(300);
        // The wait of 300 ms is longer than the 200 ms of the information timer, so a tick left
        // over from the download would have had time to announce a second end.
        QCOMPARE(m_downloadsDone, 1);
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameIdle));
    }

    // The user names the installed folder: the scan finds the game complete.
    void rescanFindsNothingMissing()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Read before the call below, which starts the scan by itself.
        const int finished = m_scansFinished;
        m_scanResults.clear();
        VYGameDownManager::instance()->onInstallPathRedirected();
        QCOMPARE(waitForScan(finished), 0);
        QCOMPARE(data->getModeCount(), 0);
        QCOMPARE(data->getLocalValidSize(), m_game.totalSize());
        QCOMPARE(VYGameFileManager::instance()->getLocalSize(), m_game.totalSize());
        // The panel moves what may be left in the cache (nothing) and keeps the record.
        QCOMPARE(moveAndRecord(), 0);
        verifyInstalled(m_game);
    }

    // A repair finds the one damaged file and downloads only that file.
    void repairDownloadsOnlyTheDamagedFile()
    {
        // The faults set for the first install are still active on the fast server and would
        // disturb the request counts here.
        for (const VYGameTreeBuilder::File &file : m_game.files())
            m_fast->clearBehaviour(fileUrlPath(file.dest));
        QByteArray damaged = m_game.content(kDamaged);
        // Flips one bit in the middle, at byte 90000 of 180000. The size stays the same, so only a
        // look at the content can find the damage.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
        QVERIFY(writeFile(installed(kDamaged), damaged));

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The forced scan must find the damage although the version record already lists the file
        // as installed.
        QCOMPARE(scan(true, VYCheckRepair), 1);
        QCOMPARE(data->getModeCount(), 1);
        m_slow->clearRequests();
        m_fast->clearRequests();
        const int doneBefore = m_downloadsDone;
        QVERIFY(download());
        QCOMPARE(m_downloadsDone, doneBefore + 1);
        // The slow server is not asked for the file again; the repair goes straight to the fast
        // one.
        QCOMPARE(fileRequests(*m_slow).size(), 0);
        const QList<VYTestHttpServer::Request> fetched = fileRequests(*m_fast);
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(QString::fromUtf8(fetched.first().path), fileUrlPath(kDamaged));
        QCOMPARE(moveAndRecord(), 0);
        verifyInstalled(m_game);
    }

    // An update whose list drops a file: the new files come in, the dropped one goes.
    void updateDeletesTheDroppedFile()
    {
        VYGameTreeBuilder update = gameTree(true);
        // The CDN list belongs to the tree, so a new tree has to be given both servers before it
        // is published.
        update.addCdn(m_slow->url(kCdnPath)).addCdn(m_fast->url(kCdnPath));
        for (const VYGameTreeBuilder::File &file : m_game.files())
            m_slow->clearBehaviour(fileUrlPath(file.dest));
        update.publish(*m_slow, kConfigPath);
        update.publish(*m_fast, kConfigPath);
        // Makes the last check of this test meaningful: the dropped file must be there before it
        // can be removed.
        QVERIFY(QFileInfo::exists(installed(kDropped)));

        QCOMPARE(fetchConfiguration(), 0);
        QCOMPARE(m_styles, QList<int>{VYGameRequestManager::VYSytleUpdateAvailable});
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(scan(false, VYCheckUpdate), 1);
        // Two entries: the changed file and the added one. The files that stayed the same are
        // recognised and not queued.
        QCOMPARE(data->getModeCount(), 2);
        QCOMPARE(data->getUnusingFiles(), QStringList{kDropped});
        m_slow->clearRequests();
        m_fast->clearRequests();
        QVERIFY(download());
        QStringList fetched;
        for (const VYTestHttpServer::Request &request : fileRequests(*m_fast))
            fetched << QString::fromUtf8(request.path);
        fetched.sort();
        // The expected order follows the sort above: Data/Maps comes before Data/Movies.
        QCOMPARE(fetched, QStringList({fileUrlPath(kChanged), fileUrlPath(kAdded)}));
        QCOMPARE(fileRequests(*m_slow).size(), 0);

        QCOMPARE(moveAndRecord(), 0);
        // From here on the installed game is 1.1.0, and later tests use m_game to find the files
        // whose server behaviour they reset.
        m_game = update;
        verifyInstalled(update);
        QVERIFY(!QFileInfo::exists(installed(kDropped)));
    }

    // An update to a list that mixes good entries (some spelled oddly) with every
    // hostile entry: the install completes with exactly the good files, records the version, touches
    // nothing outside the install folder and the download cache, and reports each
    // refused entry (hostileEntryReportedOnce).
    void hostileListInstallsOnlyTheGoodFiles()
    {
        VYGameTreeBuilder game;
        // The odd name holds a space, #, ? and %41, which must be encoded in the address.
        // Unencoded, # and ? would cut the path short and %41 would be read as the letter A. On
        // the server the file is found under %20, %23, %3F and %25.
        game.addGeneratedFile("HLX.exe", 50000, 21)
            .addGeneratedFile("Data/Textures/ui.tex", 40000, 22)
            .addGeneratedFile("Data/odd #1?%41.pak", 30000, 23)
            .addGeneratedFile("/Data/lead.pak", 20000, 24)
            .addGeneratedFile("Data/upper.pak", 25000, 25);
        // The list gives this digest in capitals, so the file installs only if digests are
        // compared without regard to case.
        game.setEntryValue("Data/upper.pak", "md5", VYGameTreeBuilder::md5Of(game.content("Data/upper.pak")).toUpper());
        for (const HostileEntry &hostile : hostileEntries())
            game.addRawEntry(hostile.entry);
        // An empty exclusion prefix is the start of every path. Taken literally it would exclude
        // the whole game, so it has to be reported and ignored.
        game.setVersion("2.0.0").setSampleHashSwitch(1).setSampleHashInfo(8, 4096).setExcludePaths({""});
        game.addCdn(m_slow->url(kCdnPath)).addCdn(m_fast->url(kCdnPath));
        const QString base = kCdnPath + game.resourcesBasePath();
        for (VYTestHttpServer *server : {m_slow.get(), m_fast.get()}) {
            for (const VYGameTreeBuilder::File &file : m_game.files())
                server->clearBehaviour(fileUrlPath(file.dest));
            game.publish(*server, kConfigPath);
            // Where a CDN keeps it: below the base path, by its name ("/Data/lead.pak" is
            // published as the list spells it).
            server->addFile(base + "Data/odd%20%231%3F%2541.pak", game.content("Data/odd #1?%41.pak"));
        }
        const QString install = m_installDir;
        // Lies exactly where ../outside.pak would land from the install folder, so following that
        // entry would change this file and show up in the snapshot.
        QVERIFY(writeFile(m_roots->root() + "/games/outside.pak", "bystander"));
        // These are the folders the launcher may write to. The rest of the test root has to come
        // out unchanged.
        const QStringList skipped{install, m_cacheDir, m_roots->applicationDir(), m_roots->appDataDir(),
                                  m_roots->configDir()};
        const QMap<QString, QString> before = treeSnapshot(m_roots->root(), skipped);

        // Must exist before the list is fetched, since refused entries can be reported from that
        // moment on.
        VYTrackCapture tracks;
        QCOMPARE(fetchConfiguration(), 0);
        QCOMPARE(m_styles, QList<int>{VYGameRequestManager::VYSytleUpdateAvailable});
        QCOMPARE(scan(false, VYCheckUpdate), 1);
        // The refused entries must not enter the total; the two sizes of 5e18 alone would ruin the
        // progress figures.
        QCOMPARE(VYGameFileManager::instance()->getTotalSize(), game.totalSize());
        QVERIFY(download());
        QCOMPARE(moveAndRecord(), 0);
        // Copied into a member because the capture ends with this test, while the reports are
        // checked one by one in the next.
        for (const QJsonObject &event : tracks.events(VYTrackEventId::ServerError))
            m_hostileReports << event.value("msg").toString();

        QStringList good;
        for (const VYGameTreeBuilder::File &file : game.files()) {
            // The list may spell a dest with a leading slash, but on disk and in the record the
            // path has none.
            const QString dest = file.dest.mid(file.dest.startsWith('/') ? 1 : 0);
            good << dest;
            QVERIFY2(readFile(install + '/' + dest) == file.content,
                     qPrintable(QStringLiteral("%1: %2 bytes, %3 expected")
                                    .arg(dest)
                                    .arg(readFile(install + '/' + dest).size())
                                    .arg(file.content.size())));
        }
        good.sort();
        QStringList present;
        QDirIterator it(install, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            present << QDir(install).relativeFilePath(it.next());
        present.sort();
        // An exact match also means that the files of the previous version that are not in this
        // list have been deleted.
        QCOMPARE(present, good);
        QCOMPARE(recordedDests(VYGameFileDataManager::instance()->getVersionFilePath()), good);
        QCOMPARE(preference("currentVersion"), QStringLiteral("2.0.0"));
        QVERIFY(!QFileInfo::exists(m_cacheDir));
        QCOMPARE(treeSnapshot(m_roots->root(), skipped), before);
    }

    void hostileEntryReportedOnce_data()
    {
        QTest::addColumn<QString>("report");
        // Depends on hostileListInstallsOnlyTheGoodFiles having run; when this test is selected
        // alone, m_hostileReports is empty and each row fails.
        for (const HostileEntry &hostile : hostileEntries())
            QTest::newRow(qPrintable(hostile.name)) << hostile.report;
        // Nothing follows the colon, because the offending prefix is itself empty.
        QTest::newRow("empty exclusion prefix") << QStringLiteral("config error, resourcesExcludePath is empty:");
    }

    void hostileEntryReportedOnce()
    {
        QFETCH(QString, report);
        // Counts whole messages, so a report that is missing, sent twice or worded differently
        // fails.
        QCOMPARE(m_hostileReports.count(report), 1);
    }

    // A CDN that keeps its files under the names the list spells (object stores do):
    // each file is asked for as spelled and lands at its plain path; a second spelling
    // of one file is refused and never asked for.
    void filesFetchedAsTheListSpellsThem()
    {
        const QString doubled = QStringLiteral("Data//dbl///x.bin");
        const QString leading = QStringLiteral("/Data/lead.bin");
        // Differs from the generated file in size and content, so installing the wrong one of the
        // two spellings would be noticed.
        const QByteArray otherLead(5000, 'o');
        VYGameTreeBuilder game;
        game.addGeneratedFile("HLX.exe", 30000, 31).addGeneratedFile(doubled, 20000, 32).addGeneratedFile(leading, 10000, 33);
        // Names the same place on disk as the entry with the leading slash. The entry listed first
        // wins and this one is refused.
        game.addRawEntry({{"dest", "Data/lead.bin"}, {"md5", VYGameTreeBuilder::md5Of(otherLead)}, {"size", 5000}});
        game.setVersion("3.0.0").setSampleHashSwitch(1).setSampleHashInfo(8, 4096);
        game.addCdn(m_slow->url(kCdnPath)).addCdn(m_fast->url(kCdnPath));
        const QString base = kCdnPath + game.resourcesBasePath();
        for (VYTestHttpServer *server : {m_slow.get(), m_fast.get()}) {
            game.publish(*server, kConfigPath);
            // The refused spelling is offered as well, so that fetching it by mistake would
            // succeed and be caught by the checks below instead of being hidden behind a 404.
            server->addFile(base + "Data/lead.bin", otherLead);
            server->clearRequests();
        }

        VYTrackCapture tracks;
        QCOMPARE(fetchConfiguration(), 0);
        QCOMPARE(scan(false, VYCheckUpdate), 1);
        QVERIFY(download());
        QCOMPARE(moveAndRecord(), 0);

        // A set, because a trial may ask both servers for the same file. What matters is which
        // paths were asked for, not how often.
        QSet<QString> asked;
        for (VYTestHttpServer *server : {m_slow.get(), m_fast.get()}) {
            for (const VYTestHttpServer::Request &request : fileRequests(*server))
                asked << QString::fromUtf8(request.path);
        }
        QCOMPARE(asked, QSet<QString>({base + "HLX.exe", base + doubled, base + leading}));
        QCOMPARE(readFile(installed("Data/dbl/x.bin")), game.content(doubled));
        QCOMPARE(readFile(installed("Data/lead.bin")), game.content(leading));
        // The record holds the plain paths, without the doubled or leading slashes of the list.
        QCOMPARE(recordedDests(VYGameFileDataManager::instance()->getVersionFilePath()),
                 QStringList({"Data/dbl/x.bin", "Data/lead.bin", "HLX.exe"}));
        QStringList reports;
        for (const QJsonObject &event : tracks.events(VYTrackEventId::ServerError))
            reports << event.value("msg").toString();
        // The odd spellings themselves are no error: the one report is for the second entry that
        // leads to the same file.
        QCOMPARE(reports, QStringList{"file data error, dest is repeated:Data/lead.bin"});
    }
};

QTEST_MAIN(TstVYGameInstall)
#include "tst_vygameinstall.moc"
