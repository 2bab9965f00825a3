/*
 * Runs the local game file check over a prepared disk and compares what it queues for download,
 * signals to the panel, tracks as events and stores as cached check lists. writeDisk() lays out
 * the good and damaged files, checkGameFileModes() starts the scan in its own thread, and a
 * ScanRecorder created beforehand collects the signals until waitForScan() sees the end. Free
 * space and hashing go through hooks the tests control. The managers are shared and the tests run
 * in declaration order, so one that loads another file list or config puts the first one back.
 */
#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "File/VYFilePreference.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformFile.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QtTest>
#include <memory>

namespace {
// Ten blocks of 4096 bytes are at most 40960 of the 1048576 bytes of tail.bin, which leaves plenty
// of the file that a sampled hash does not read.
constexpr qint64 kSampleNum = 10;
constexpr qint64 kSampleBlock = 4096;
constexpr int kTailSize = 1 << 20;

// 1 TiB, enough for each scan that does not lower it. A test sets it before starting a scan, and
// cleanup() puts it back.
qint64 g_freeSpace = 1LL << 40;

qint64 testFreeSpace(const QString &)
{
    return g_freeSpace;
}

// Hashing is counted, and can be held at a gate to keep a scan running.
QBasicMutex g_hashMutex;
QStringList g_hashed;
bool g_gateClosed = false;
// Two semaphores for two directions: g_gateEntered tells the test that a hash has reached the
// gate, and g_gate keeps that thread waiting until the test releases it.
QSemaphore g_gateEntered;
QSemaphore g_gate;

void noteHashed(const QString &path)
{
    bool wait = false;
    {
        QMutexLocker locker(&g_hashMutex);
        g_hashed << QFileInfo(path).fileName();
        wait = g_gateClosed;
    }
    // The wait happens after the mutex is given up. Holding it here would lock out the test, which
    // needs the same mutex to open the gate, and both would wait for ever.
    if (wait) {
        g_gateEntered.release();
        g_gate.acquire();
    }
}

QStringList hashedFiles()
{
    QMutexLocker locker(&g_hashMutex);
    QStringList files = g_hashed;
    files.sort();
    return files;
}

void clearHashed()
{
    QMutexLocker locker(&g_hashMutex);
    g_hashed.clear();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Empties the queue and destroys the entries, so a second call returns nothing. doneBytes is added
// to, not set, and has to start at a known value.
QStringList takeDownloadQueue(qint64 *doneBytes = nullptr)
{
    QStringList dests;
    while (std::unique_ptr<VYGameFileMode> mode = VYGameFileDataManager::instance()->getMode()) {
        dests << mode->dest;
        if (doneBytes)
            *doneBytes += mode->doneSize;
    }
    dests.sort();
    return dests;
}

QStringList checkListFiles(const QString &cacheFolder)
{
    return QDir(cacheFolder + QStringLiteral("/vy_check_list")).entryList(QDir::Files, QDir::Name);
}

// A value that is not a JSON string comes back empty, so comparing with a text such as 1 also
// checks that the event carries text.
QString param(const QJsonObject &event, const char *key)
{
    return event.value(QLatin1String(key)).toString();
}
}

// What reaches the game panel, received in the test's (GUI) thread.
class ScanRecorder : public QObject
{
    Q_OBJECT
public:
    // Has to be created before the scan starts, or early signals are lost. Queued connections make
    // the lambdas run in the test's thread while it processes events, so the lists need no lock.
    // With this as context the connections end when the recorder goes, and a later scan can't
    // write to it.
    ScanRecorder()
    {
        auto *files = VYGameFileManager::instance();
        auto *data = VYGameFileDataManager::instance();
        auto *down = VYGameDownManager::instance();
        connect(files, &VYGameFileManager::checkGameFilesResult, this, [this](bool need) { results << need; },
                Qt::QueuedConnection);
        connect(files, &VYGameFileManager::checkGameFinished, this, [this]() { ++finished; }, Qt::QueuedConnection);
        connect(
            data, &VYGameFileDataManager::showDiskIsEnoughAlertDlgSignal, this,
            [this](bool enough, int from) { diskAlerts << QPair<bool, int>(enough, from); }, Qt::QueuedConnection);
        connect(data, &VYGameFileDataManager::showCheckingUpdateTipsSignal, this, [this](bool on) { tips << on; },
                Qt::QueuedConnection);
        connect(
            down, &VYGameDownManager::updateCheckFilesProgressSignal, this, [this](float value) { progress << value; },
            Qt::QueuedConnection);
        connect(
            down, &VYGameDownManager::updateDownloadUISpeed, this,
            [this](float, const QString &speed, const QString &left, const QString &) { speeds << speed + left; },
            Qt::QueuedConnection);
    }

    // The scan has reported its end and its thread is gone.
    bool waitForScan()
    {
        // Both conditions are needed: the last signal may be delivered while the scan thread is
        // still finishing, and a live count of 0 also holds before the thread has started.
        // qWaitFor() processes events meanwhile, without which the queued signals would not
        // arrive.
        return QTest::qWaitFor([this]() { return finished > 0 && VYGameFileCheckThread::liveCount() == 0; }, 30000);
    }

    QList<bool> results;
    int finished = 0;
    QList<QPair<bool, int>> diskAlerts;
    QList<bool> tips;
    QList<float> progress;
    QStringList speeds;
};

class TstVYGameFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_installDir = m_roots->root() + QStringLiteral("/games/Install");
        m_cacheDir = m_roots->root() + QStringLiteral("/games/G4");
        QVERIFY(QDir().mkpath(m_roots->root() + QStringLiteral("/games")));
        QCOMPARE(VYFilePreference::instance()->update(QStringLiteral("currentVersion"), QStringLiteral("0.9")), 0);
        VYGameFileManager::instance()->setInstallDirectory(m_installDir);
        VYPlatformFile::setFreeSpaceSource(&testFreeSpace);
        VYGameFileDataManager::setHashObserver(&noteHashed);

        // The listed sizes add up to 1073576 bytes. cached.bin is listed with a leading slash, and
        // scan() asks for it without one, so the two spellings have to mean the same file.
        m_tree.addGeneratedFile("Data/missing.bin", 3000, 1)
            .addGeneratedFile("Data/short.bin", 5000, 2)
            .addGeneratedFile("Data/wrong.bin", 2500, 3)
            .addGeneratedFile("Data/good.bin", 6000, 4)
            .addGeneratedFile("/Data/cached.bin", 7000, 5)
            .addGeneratedFile("Res/kept.pak", 1500, 6)
            .addGeneratedFile("Data/tail.bin", kTailSize, 7)
            .addFile("Data/empty.bin", QByteArray());
        m_tree.addCdn("https://cdn.test/").setExcludePaths({"Res/"}).setSampleHashSwitch(1);
        m_tree.setSampleHashInfo(kSampleNum, kSampleBlock);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(m_tree.configJson()), 0);
        writeDisk();

        // The installed history knows the excluded file as it lies on disk.
        const QByteArray kept = diskKeptContent();
        // The history holds the MD5 of the 1500 bytes on disk, not of the listed content, which
        // differs. The path is excluded and the file matches its history, so no scan here queues
        // it.
        const QJsonObject entry{{"dest", "Res/kept.pak"},
                                {"md5", VYGameTreeBuilder::md5Of(kept)},
                                {"size", double(kept.size())},
                                {"sampleHash", ""}};
        const QJsonObject record{{"resource", QJsonArray{entry}}, {"resourcesExcludePath", QJsonArray{"Res/"}}};
        QVERIFY(writeBytes(m_roots->cacheFolder() + "/version.txt",
                           QJsonDocument(record).toJson(QJsonDocument::Compact)));

        // The changed last byte of tail.bin lies outside every sampled block.
        const QString tail = m_installDir + "/Data/tail.bin";
        // A precondition of the sampled scans: if the altered file had another sample hash than
        // the listed one, they would queue tail.bin, and the difference from a full MD5 check
        // could not be shown.
        QCOMPARE(QString::fromLatin1(VYMd5::sampleFileHash(tail, QFileInfo(tail).size(), kSampleBlock, double(kSampleNum))),
                 sampleHashOf("Data/tail.bin"));
    }

    // Runs after each test and data row, also a failed one, so leftover queue entries or a lowered
    // free space can't reach the next.
    void cleanup()
    {
        takeDownloadQueue();
        g_freeSpace = 1LL << 40;
    }

    // Has to come before acceptList(), while no file list has been loaded. The refusal leaves no
    // thread, event or log line behind.
    void emptyListStartsNothing()
    {
        VYLogCapture log;
        VYTrackCapture tracks;
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder), -1);
        QCOMPARE(VYGameFileCheckThread::liveCount(), 0);
        QVERIFY(tracks.records().isEmpty());
        QCOMPARE(log.count("start check local files: 0, gameCheckFrom:0"), 0);
    }

    // Qt Test runs the slots in declaration order, and the tests below depend on the list accepted
    // here.
    void acceptList()
    {
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(m_tree.fileListJson()), 0);
    }

    void scan_data()
    {
        QTest::addColumn<int>("checkFrom");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<int>("gameStatus");
        QTest::addColumn<QString>("listKind");

        const QStringList wrong{"Data/missing.bin", "Data/short.bin", "Data/wrong.bin"};
        QTest::newRow("new folder, sampled") << 0 << false << wrong << 3 << "hash";
        QTest::newRow("named folder, sampled") << 1 << false << wrong << 3 << "hash";
        // The one row with force set: the full MD5 finds the altered last byte of tail.bin, so
        // four files are queued instead of three.
        QTest::newRow("repair, full md5") << 2 << true << wrong + QStringList{"Data/tail.bin"} << 4 << "repair";
        QTest::newRow("update, sampled") << 3 << false << wrong << 3 << "hash";
    }

    // Every kind of file at once: missing, wrong size, wrong content, good in the install
    // folder, good only in the download cache, excluded and known to the history, and an
    // empty one.
    void scan()
    {
        QFETCH(int, checkFrom);
        QFETCH(bool, force);
        QFETCH(QStringList, queued);
        QFETCH(int, gameStatus);
        QFETCH(QString, listKind);
        queued.sort();
        writeDisk();
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        ScanRecorder recorder;
        VYTrackCapture tracks;
        VYLogCapture log;
        clearHashed();

        QCOMPARE(data->checkGameFileModes(force, checkFrom), 0);
        QVERIFY(recorder.waitForScan());

        qint64 queuedSize = 0;
        qint64 needKiB = 0;
        // The KiB figure is cut down file by file: 3000, 5000 and 2500 bytes give 2 + 4 + 2 = 8,
        // while dividing their sum of 10500 would give 10.
        for (const QString &dest : queued) {
            queuedSize += m_tree.content(dest).size();
            needKiB += m_tree.content(dest).size() / 1024;
        }
        const qint64 total = m_tree.totalSize();
        qint64 doneBytes = 0;
        QCOMPARE(data->getNeedDownloadSizeKB(), needKiB);
        QCOMPARE(data->getLocalValidSize(), total - queuedSize);
        QCOMPARE(takeDownloadQueue(&doneBytes), queued);
        QCOMPARE(doneBytes, qint64(0));
        QCOMPARE(data->getScanModelCount(), 0);
        // Only the copy found good in the download cache counts as verified there: the
        // move may install it.
        const auto md5 = [this](const QString &dest) { return VYGameTreeBuilder::md5Of(m_tree.content(dest)); };
        QVERIFY(data->isCacheFileVerified("Data/cached.bin", md5("/Data/cached.bin")));
        QVERIFY(!data->isCacheFileVerified("Data/good.bin", md5("Data/good.bin")));
        QCOMPARE(VYGameFileManager::instance()->getTotalSize(), total);
        QCOMPARE(VYGameFileManager::instance()->getLocalSize(), total - queuedSize);
        QVERIFY(VYGameDownManager::instance()->isNeedDownloadGame());
        QCOMPARE(recorder.results, QList<bool>{true});
        QCOMPARE(recorder.finished, 1);
        QVERIFY(recorder.diskAlerts.isEmpty());
        QCOMPARE(recorder.tips, QList<bool>{checkFrom == 3});
        QVERIFY(!recorder.progress.isEmpty());
        QCOMPARE(recorder.progress.last(), 100.0f);
        // One byte progress per present file of some size, with the scan's texts.
        QStringList scanSpeeds;
        // Of the 8 files 3 are queued and 1 is empty, which leaves 4 reports: good, cached, kept
        // and tail. The repair also queues tail.bin, so its loop starts at 1 and gives 3.
        for (int i = queued.contains("Data/tail.bin") ? 1 : 0; i < 4; ++i)
            scanSpeeds << QStringLiteral("0K--:--:--");
        QCOMPARE(recorder.speeds, scanSpeeds);

        // The empty file was made in place and counts as nothing to download.
        QVERIFY(QFileInfo(m_installDir + "/Data/empty.bin").isFile());
        QCOMPARE(QFileInfo(m_installDir + "/Data/empty.bin").size(), qint64(0));
        QCOMPARE(VYUIManager::instance()->gameStatus(), gameStatus);
        QCOMPARE(VYUIManager::instance()->gameCheckStatusFrom(), checkFrom);
        QVERIFY(log.contains(QStringLiteral("eCheckFrom:%1").arg(checkFrom), VYLogInfo));

        QCOMPARE(tracks.events(10047).size(), 1);
        const QList<QJsonObject> ends = tracks.events(10048);
        QCOMPARE(ends.size(), 1);
        // 1 stands for files to download; nothingMissingWhateverTheDisk() gets 0 and lowDisk()
        // gets 2.
        QCOMPARE(param(ends.first(), "scan_result"), QStringLiteral("1"));
        bool msIsNumber = false;
        param(ends.first(), "ms").toLongLong(&msIsNumber);
        QVERIFY(msIsNumber);
        QCOMPARE(tracks.events(10058).size(), checkFrom == 3 ? 1 : 0);
        QCOMPARE(tracks.events(10059).size(), checkFrom == 3 ? 1 : 0);
        if (checkFrom == 3) {
            QCOMPARE(param(tracks.events(10058).first(), "samplehash_switch"), QStringLiteral("1"));
            QCOMPARE(param(tracks.events(10059).first(), "ms"), param(ends.first(), "ms"));
        }
        QVERIFY(tracks.events(90001).isEmpty());
        QVERIFY(tracks.events(90002).isEmpty());

        // Sampled scans read only the sample blocks: the tail change goes unseen; a
        // repair hashes every file of the right size in full.
        QVERIFY(hashedFiles().contains("tail.bin"));
        // A missing file or one of the wrong size is settled before hashing, so neither name may
        // appear.
        QVERIFY(!hashedFiles().contains("missing.bin"));
        QVERIFY(!hashedFiles().contains("short.bin"));
        // Results went to the cached check list of the scan's kind.
        const QStringList lists = checkListFiles(m_roots->cacheFolder());
        QVERIFY(!lists.isEmpty());
        for (const QString &name : lists)
            QVERIFY2(name.contains(listKind), qPrintable(name));
        // Lists left behind would fail the name check in the next row, since the repair row
        // expects another kind than the rows around it.
        removeCheckLists();
    }

    void withoutCachedChecks()
    {
        // With this switch at 0 the scan finds the same three files but writes no check list.
        m_tree.setHashCacheCheckAccSwitch(0);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(m_tree.configJson()), 0);
        writeDisk();
        ScanRecorder recorder;
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder), 0);
        QVERIFY(recorder.waitForScan());
        QCOMPARE(takeDownloadQueue(), QStringList({"Data/missing.bin", "Data/short.bin", "Data/wrong.bin"}));
        QVERIFY(checkListFiles(m_roots->cacheFolder()).isEmpty());
        m_tree.setHashCacheCheckAccSwitch(QJsonValue(QJsonValue::Undefined));
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(m_tree.configJson()), 0);
    }

    // Sampling switched on without usable parameters: reported, and every file is
    // checked by its full MD5, so the scan still finds the damaged one.
    void unusableSamplingFallsBackToFullMd5()
    {
        VYGameTreeBuilder tree = m_tree;
        tree.setSampleHashInfo(0, kSampleBlock);
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(tree.fileListJson()), 0);
        writeDisk();
        ScanRecorder recorder;
        VYTrackCapture tracks;
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder), 0);
        QVERIFY(recorder.waitForScan());
        QCOMPARE(takeDownloadQueue(),
                 QStringList({"Data/missing.bin", "Data/short.bin", "Data/tail.bin", "Data/wrong.bin"}));
        QCOMPARE(recorder.results, QList<bool>{true});
        QCOMPARE(tracks.events(90002).size(), 1);
        QCOMPARE(tracks.events(90002).first().value("msg").toString(),
                 QStringLiteral("file data error, sampleHashInfo is unvalid, sampleNum:0,sampleBlockMaxSize:4096"));
        // Taking the four queued sizes off the listed 1073576 bytes leaves 14500: 6000 for
        // good.bin, 7000 for cached.bin and 1500 for kept.pak.
        QCOMPARE(VYGameFileDataManager::instance()->getLocalValidSize(),
                 m_tree.totalSize() - 3000 - 5000 - 2500 - kTailSize);
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(m_tree.fileListJson()), 0);
        removeCheckLists();
    }

    // Too little room for what is missing: the alert instead of the result, the cached
    // check lists are dropped, the download queue keeps what the scan found.
    void lowDisk()
    {
        writeDisk();
        // Leaves 1000 bytes above the reserve, while the three missing or damaged files need
        // 10500.
        g_freeSpace = VYGameFileDataManager::kDiskReserveBytes + 1000;
        ScanRecorder recorder;
        VYTrackCapture tracks;
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckUpdate), 0);
        QVERIFY(recorder.waitForScan());
        QVERIFY(recorder.results.isEmpty());
        QCOMPARE(recorder.diskAlerts, (QList<QPair<bool, int>>{{false, VYCheckUpdate}}));
        QCOMPARE(recorder.finished, 1);
        QCOMPARE(param(tracks.events(10048).value(0), "scan_result"), QStringLiteral("2"));
        QCOMPARE(tracks.events(10059).size(), 1);
        QVERIFY(checkListFiles(m_roots->cacheFolder()).isEmpty());
        QCOMPARE(VYGameFileDataManager::instance()->getScanModelCount(), 0);
        QCOMPARE(takeDownloadQueue(), QStringList({"Data/missing.bin", "Data/short.bin", "Data/wrong.bin"}));
        QVERIFY(VYGameDownManager::instance()->isNeedDownloadGame());
    }

    void nothingMissingWhateverTheDisk()
    {
        // Lists two files with the same generator arguments as in m_tree, so what writeDisk() puts
        // down is valid for this list too. One lies in the install folder, the other in the
        // download cache.
        VYGameTreeBuilder present;
        present.addGeneratedFile("Data/good.bin", 6000, 4).addGeneratedFile("/Data/cached.bin", 7000, 5);
        present.setSampleHashInfo(kSampleNum, kSampleBlock);
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(present.fileListJson()), 0);
        writeDisk();
        g_freeSpace = 0;
        ScanRecorder recorder;
        VYTrackCapture tracks;
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder), 0);
        QVERIFY(recorder.waitForScan());
        QCOMPARE(recorder.results, QList<bool>{false});
        QVERIFY(recorder.diskAlerts.isEmpty());
        QCOMPARE(param(tracks.events(10048).value(0), "scan_result"), QStringLiteral("0"));
        QCOMPARE(VYGameFileDataManager::instance()->getNeedDownloadSizeKB(), qint64(0));
        QVERIFY(!VYGameDownManager::instance()->isNeedDownloadGame());
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(m_tree.fileListJson()), 0);
        removeCheckLists();
    }

    // A second start while a scan runs is refused by its check thread; the origin of the
    // second start is recorded all the same.
    void twoQuickStartsRunOneScan()
    {
        writeDisk();
        ScanRecorder recorder;
        VYTrackCapture tracks;
        VYLogCapture log;
        {
            // The gate is closed before the first start, so the scan is held at its first hash and
            // is still running when the second start comes.
            QMutexLocker locker(&g_hashMutex);
            g_gateClosed = true;
        }
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder), 0);
        QVERIFY(g_gateEntered.tryAcquire(1, 30000));
        // The call still returns 0: the refusal happens later, in the new check thread, and shows
        // as a warning in the log.
        QCOMPARE(VYGameFileDataManager::instance()->checkGameFileModes(true, VYCheckRepair), 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("is runing", VYLogWarning), 1, 30000);
        // A count of 1 means that the second thread has gone and the first is still held. Opening
        // the gate earlier could let the first scan end before the second start meets it.
        QTRY_COMPARE_WITH_TIMEOUT(VYGameFileCheckThread::liveCount(), 1, 30000);
        {
            QMutexLocker locker(&g_hashMutex);
            g_gateClosed = false;
        }
        // Threads that read the closed flag before it was cleared are still waiting or about to
        // wait. 1000 permits are far more than these few files need.
        g_gate.release(1000);
        QVERIFY(recorder.waitForScan());
        // Unused permits are taken back, or a later closed gate would let hashes through.
        // Acquiring exactly what is available does not block.
        g_gate.acquire(g_gate.available());
        g_gateEntered.acquire(g_gateEntered.available());

        QCOMPARE(VYUIManager::instance()->gameCheckStatusFrom(), int(VYCheckRepair));
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameChecking));
        QCOMPARE(tracks.events(10047).size(), 1);
        QCOMPARE(tracks.events(10048).size(), 1);
        QCOMPARE(recorder.finished, 1);
        // The scan that ran is the first, sampled one.
        QCOMPARE(takeDownloadQueue(), QStringList({"Data/missing.bin", "Data/short.bin", "Data/wrong.bin"}));
        removeCheckLists();
    }

private:
    QString sampleHashOf(const QString &dest) const
    {
        for (const QJsonValue &value : m_tree.fileListObject().value("resource").toArray()) {
            if (value.toObject().value("dest").toString() == dest)
                return value.toObject().value("sampleHash").toString();
        }
        return QString();
    }

    static QByteArray diskKeptContent() { return QByteArray(1500, 'k'); }

    // The disk as each scan expects it.
    void writeDisk()
    {
        // Wiping both folders also removes the empty.bin that an earlier scan created. Neither
        // missing.bin nor empty.bin is written here, so the scan has to deal with their absence.
        QDir(m_installDir).removeRecursively();
        QDir(m_cacheDir).removeRecursively();
        QVERIFY(m_tree.writeFiles(m_installDir, {"Data/good.bin", "Data/wrong.bin", "Data/short.bin"}));
        QByteArray wrong = m_tree.content("Data/wrong.bin");
        // XOR with a non-zero value is sure to change the byte and keeps the size at 2500, so it
        // takes a hash to find the damage.
        wrong[100] = char(wrong[100] ^ 0x5a);
        QVERIFY(writeBytes(m_installDir + "/Data/wrong.bin", wrong));
        QVERIFY(writeBytes(m_installDir + "/Data/short.bin", m_tree.content("Data/short.bin").left(4000)));
        QVERIFY(m_tree.writeFiles(m_cacheDir, {"/Data/cached.bin"}));
        QVERIFY(writeBytes(m_installDir + "/Res/kept.pak", diskKeptContent()));
        QByteArray tail = m_tree.content("Data/tail.bin");
        tail[tail.size() - 1] = char(tail[tail.size() - 1] ^ 0x01);
        QVERIFY(writeBytes(m_installDir + "/Data/tail.bin", tail));
    }

    void removeCheckLists()
    {
        for (const QString &name : checkListFiles(m_roots->cacheFolder()))
            QFile::remove(m_roots->cacheFolder() + "/vy_check_list/" + name);
    }

    std::unique_ptr<VYTestRoots> m_roots;
    QString m_installDir;
    QString m_cacheDir;
    VYGameTreeBuilder m_tree;
};

QTEST_GUILESS_MAIN(TstVYGameFileCheck)
#include "tst_vygamefilecheck.moc"
