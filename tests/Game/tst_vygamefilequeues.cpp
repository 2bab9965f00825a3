/*
 * Exercises the game file data manager: its download queue, its scan queue, its byte counters and
 * its free-space rule. The manager is a singleton, so state survives from one test to the next,
 * and cleanup empties the queues and puts the real free-space source back after each test and data
 * row. Qt Test runs the slots in the order they are declared, and that order matters:
 * withoutInstallFolder needs a manager with no folder, and setInstallFolder then gives it the one
 * the later tests use. Entries go in through pushMode or addScanModel and come out as owned
 * pointers, with null meaning an empty queue. Results are read from counts, files on disk and
 * captured log lines.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformFile.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// A well-formed digest of 32 hexadecimal digits. No content here hashes to it on purpose; it only
// lets an entry pass the check for a missing md5.
const char *const kMd5 = "0123456789abcdef0123456789abcdef";

// Guards the two variables below. The free-space source is installed as a bare function with no
// context argument, so its answer and the record of its calls have to live at namespace scope.
QBasicMutex g_freeSpaceMutex;
qint64 g_freeSpace = -1;
QStringList g_freeSpaceAsked;

qint64 testFreeSpace(const QString &path)
{
    QMutexLocker locker(&g_freeSpaceMutex);
    g_freeSpaceAsked << path;
    return g_freeSpace;
}

// Forgets the paths asked so far as well, so a later comparison with g_freeSpaceAsked sees just
// the calls made after this one.
void setFreeSpace(qint64 bytes)
{
    QMutexLocker locker(&g_freeSpaceMutex);
    g_freeSpace = bytes;
    g_freeSpaceAsked.clear();
}

// The default md5 makes an entry valid unless the test spoils a field. Size matters too: above
// zero the entry is queued, at zero the file is written at once and nothing is queued.
std::unique_ptr<VYGameFileMode> entry(const QString &dest, qint64 size, const QString &md5 = QLatin1String(kMd5))
{
    auto mode = std::make_unique<VYGameFileMode>();
    mode->dest = dest;
    mode->md5 = md5;
    mode->size = size;
    return mode;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The result of mkpath needs no check: if the folder could not be made, opening the file fails
    // and the function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file below folder, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system files are included so that a stray file of any such kind shows up in a
    // before-and-after comparison. The sort below is needed because directory iteration has no
    // fixed order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Takes entries until getMode returns null, so the result is in queue order and the queue is empty
// afterwards.
QStringList drainDownloadQueue()
{
    QStringList dests;
    while (std::unique_ptr<VYGameFileMode> mode = VYGameFileDataManager::instance()->getMode())
        dests << mode->dest;
    return dests;
}
}

class TstVYGameFileQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        // Only the path is built. The folder is not created and the manager is not told of it,
        // because withoutInstallFolder must run first.
        m_installDir = m_roots->root() + QStringLiteral("/games/Install");
    }

    void cleanup()
    {
        VYGameFileDataManager::instance()->clearModes();
        VYPlatformFile::setFreeSpaceSource(nullptr);
    }

    // Runs before any install folder is known.
    void withoutInstallFolder()
    {
        // The source would report 10 TiB, yet the manager must answer that space is unknown,
        // because there is no folder whose volume it could ask about.
        VYPlatformFile::setFreeSpaceSource(&testFreeSpace);
        setFreeSpace(10LL << 40);
        VYLogCapture log;
        QVERIFY(!VYGameFileDataManager::instance()->isDiskEnoughDownload(0));
        // Unknown space counts as -1 and the reserve is still subtracted: -1 - 104857600 =
        // -104857601, which also shows the reserve to be 100 MiB.
        QVERIFY(log.contains("diskAvailable size:[-1], leftSize:[-104857601]", VYLogInfo));

        // An empty file has no place to go: nothing is written anywhere.
        const QString probe = QStringLiteral("vy_queue_probe_%1.bin").arg(QCoreApplication::applicationPid());
        // The process id keeps the name from matching a file that already exists. With an empty
        // install folder the two spellings could end up in the current directory or in the file
        // system root, so both places are checked below.
        VYGameFileDataManager::instance()->pushMode(entry(probe, 0));
        VYGameFileDataManager::instance()->pushMode(entry(QLatin1Char('/') + probe, 0));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
        QVERIFY(!QFileInfo::exists(QLatin1Char('/') + probe));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(probe)));
    }

    void setInstallFolder()
    {
        // Only the parent is made; the install folder itself appears later, when a test needs it
        // or an empty file is created in it.
        QVERIFY(QDir().mkpath(QFileInfo(m_installDir).absolutePath()));
        VYGameFileManager::instance()->setInstallDirectory(m_installDir);
        QCOMPARE(VYGameFileManager::instance()->getInstallDirectory(), m_installDir);
    }

    void sameDestIsQueuedOnce()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        VYLogCapture log;
        data->pushMode(entry("Data/a.pak", 10));
        data->pushMode(entry("Data/b.pak", 20));
        // The dest alone is the key. This entry differs in size and is still refused, and the
        // first one keeps its place and its size of 10.
        data->pushMode(entry("Data/a.pak", 30));
        QCOMPARE(log.count("exist mode : Data/a.pak", VYLogError), 1);
        QCOMPARE(data->getModeCount(), 2);

        std::unique_ptr<VYGameFileMode> first = data->getMode();
        QVERIFY(first);
        QCOMPARE(first->dest, QStringLiteral("Data/a.pak"));
        QCOMPARE(first->size, qint64(10));
        // Taken out, the dest may be queued again, behind the others.
        data->pushMode(std::move(first));
        // Passes only if getMode drops the key together with the entry. A key left behind would
        // make the second push of Data/a.pak look like a duplicate.
        QCOMPARE(drainDownloadQueue(), QStringList({"Data/b.pak", "Data/a.pak"}));
        QVERIFY(!data->getMode());
        QCOMPARE(data->getModeCount(), 0);
    }

    void invalidEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("logLine");

        // Each expected line is made of the refused entry's own dest, size and md5, so an empty
        // dest leaves a line that starts with a comma.
        QTest::newRow("negative size") << "neg.bin" << qint64(-1) << kMd5
                                       << QStringLiteral("neg.bin,size:-1,md5:%1").arg(kMd5);
        QTest::newRow("empty dest") << "" << qint64(5) << kMd5 << QStringLiteral(",size:5,md5:%1").arg(kMd5);
        QTest::newRow("empty md5") << "nomd5.bin" << qint64(5) << "" << "nomd5.bin,size:5,md5:";
        // Size zero matters in this row and the next: such entries are written to disk straight
        // away, so a bad dest has to be caught before the file is created and not when the queue
        // is worked off.
        QTest::newRow("empty file leaving the folder")
            << "../escape.bin" << qint64(0) << kMd5 << QStringLiteral("../escape.bin,size:0,md5:%1").arg(kMd5);
        QTest::newRow("empty file without dest")
            << "" << qint64(0) << kMd5 << QStringLiteral(",size:0,md5:%1").arg(kMd5);
    }

    void invalidEntriesAreRefused()
    {
        QFETCH(QString, dest);
        QFETCH(qint64, size);
        QFETCH(QString, md5);
        QFETCH(QString, logLine);
        // The parent is watched, not the install folder, because ../escape.bin would land beside
        // the install folder.
        const QString parent = QFileInfo(m_installDir).absolutePath();
        const QStringList before = filesBelow(parent);
        VYLogCapture log;
        VYGameFileDataManager::instance()->pushMode(entry(dest, size, md5));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
        QVERIFY(log.contains(logLine, VYLogInfo));
        QCOMPARE(filesBelow(parent), before);

        // A null entry must be ignored without touching the queue.
        VYGameFileDataManager::instance()->pushMode(nullptr);
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
    }

    void emptyFileIsCreatedInPlace()
    {
        const QString replaced = m_installDir + QStringLiteral("/Data/zero.bin");
        // Old content proves that an existing file is really emptied. Without it a skipped write
        // could pass for success.
        QVERIFY(writeBytes(replaced, "old content"));
        const QString fresh = m_installDir + QStringLiteral("/New/Deep/zero.bin");
        VYLogCapture log;
        VYGameFileDataManager::instance()->pushMode(entry("Data/zero.bin", 0));
        // The leading and the doubled slash must collapse, so this names New/Deep/zero.bin below
        // the install folder, and its missing folders have to be made on the way.
        VYGameFileDataManager::instance()->pushMode(entry("/New//Deep/zero.bin", 0));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);

        QVERIFY(QFileInfo(replaced).isFile());
        QCOMPARE(QFileInfo(replaced).size(), qint64(0));
        QVERIFY(QFileInfo(fresh).isFile());
        QCOMPARE(QFileInfo(fresh).size(), qint64(0));
        // The log must show a removal followed up by a creation for the existing file, and a
        // created folder for the fresh one.
        QVERIFY(log.contains("success to remove file:" + replaced, VYLogInfo));
        QVERIFY(log.contains("ret: 1,create file :" + replaced, VYLogInfo));
        QVERIFY(log.contains("bmkPath:1,fold:" + QFileInfo(fresh).absolutePath(), VYLogInfo));
        QVERIFY(log.contains("ret: 1,create file :" + fresh, VYLogInfo));
    }

    void emptyFileNeverGoesThroughAFolderLink()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // The install folder must exist before a link can be placed in it.
        QVERIFY(QDir().mkpath(m_installDir));
        const QString link = m_installDir + QStringLiteral("/Linked");
        QVERIFY(QFile::link(elsewhere.path(), link));

        VYGameFileDataManager::instance()->pushMode(entry("Linked/Deep/zero.bin", 0));

        // The target of the link stays empty and the link itself gives way to a real folder that
        // holds the file. Following the link would have written outside the install folder.
        QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(link + QStringLiteral("/Deep/zero.bin")).isFile());
    }

    void scanQueueIsFirstInFirstOut()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QVERIFY(!data->takeScanModel());
        data->addScanModel(entry("one", 1));
        data->addScanModel(entry("two", 2));
        // Null is not queued, so the count below is 2 and not 3.
        data->addScanModel(nullptr);
        QCOMPARE(data->getScanModelCount(), 2);
        std::unique_ptr<VYGameFileMode> taken = data->takeScanModel();
        QVERIFY(taken);
        QCOMPARE(taken->dest, QStringLiteral("one"));
        // One entry, "two", is still waiting here, so the clear has something to remove.
        data->clearScanModels();
        QCOMPARE(data->getScanModelCount(), 0);
        QVERIFY(!data->takeScanModel());

        // clearModes empties both queues and the keys of the download queue.
        data->addScanModel(entry("three", 3));
        data->pushMode(entry("four", 4));
        data->clearModes();
        QCOMPARE(data->getScanModelCount(), 0);
        QCOMPARE(data->getModeCount(), 0);
        // If clearModes kept the key of "four", this push would be refused as a duplicate and the
        // count would be 0.
        data->pushMode(entry("four", 4));
        QCOMPARE(data->getModeCount(), 1);
    }

    void needDownloadSize_data()
    {
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<qint64>("kib");
        QTest::newRow("1023 adds nothing") << QList<qint64>{1023} << qint64(0);
        QTest::newRow("2047 adds one") << QList<qint64>{2047} << qint64(1);
        QTest::newRow("negative adds nothing") << QList<qint64>{-4096} << qint64(0);
        // Each size is cut to whole KiB before it is added: 1536 / 1024 gives 1, three times, so
        // 3. Summing first would give 4608 / 1024 = 4.
        QTest::newRow("remainders are dropped per file") << QList<qint64>{1536, 1536, 1536} << qint64(3);
        QTest::newRow("large") << QList<qint64>{5LL << 30} << qint64(5LL << 20);
    }

    void needDownloadSize()
    {
        QFETCH(QList<qint64>, added);
        QFETCH(qint64, kib);
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The counter lives in the singleton, so it is reset before and after to keep the rows
        // independent.
        data->resetNeedDownloadSize();
        for (const qint64 bytes : added)
            data->addNeedDownloadSize(bytes);
        QCOMPARE(data->getNeedDownloadSizeKB(), kib);
        data->resetNeedDownloadSize();
        QCOMPARE(data->getNeedDownloadSizeKB(), qint64(0));
    }

    void presentBytesNeverNegative()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        data->resetLocalValidSize();
        data->addLocalValidSize(-100);
        data->addLocalValidSize(0);
        QCOMPARE(data->getLocalValidSize(), qint64(0));
        data->addLocalValidSize(10);
        data->addLocalValidSize(-3);
        // A negative amount is ignored, not subtracted: 10 followed by -3 stays 10. Clamping the
        // sum at zero would have given 7.
        QCOMPARE(data->getLocalValidSize(), qint64(10));
        data->resetLocalValidSize();
        QCOMPARE(data->getLocalValidSize(), qint64(0));
    }

    void diskRule_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("need");
        QTest::addColumn<bool>("enough");
        const qint64 reserve = VYGameFileDataManager::kDiskReserveBytes;
        const qint64 gib = 1LL << 30;
        // The comparison is strict: free space less the reserve must be greater than the need.
        // Here both sides are equal, so the answer is no; the next row asks for one byte less and
        // passes.
        QTest::newRow("exactly the reserve below") << 5 * gib << 5 * gib - reserve << false;
        QTest::newRow("one byte less") << 5 * gib << 5 * gib - reserve - 1 << true;
        QTest::newRow("nothing needed, room") << 5 * gib << qint64(0) << true;
        // Free space equal to the reserve leaves 0, which is not greater than a need of 0, so even
        // an empty download is refused.
        QTest::newRow("nothing needed, less than the reserve") << reserve << qint64(0) << false;
        QTest::newRow("free space unknown") << qint64(-1) << qint64(0) << false;
    }

    void diskRule()
    {
        QFETCH(qint64, available);
        QFETCH(qint64, need);
        QFETCH(bool, enough);
        VYPlatformFile::setFreeSpaceSource(&testFreeSpace);
        setFreeSpace(available);
        VYLogCapture log;
        QCOMPARE(VYGameFileDataManager::instance()->isDiskEnoughDownload(need), enough);
        // The volume asked about is the one that holds the install folder.
        QCOMPARE(g_freeSpaceAsked, QStringList{m_installDir});
        // The logged leftSize is what remains after the reserve: for 5 GiB, 5368709120 - 104857600
        // = 5263851520.
        QVERIFY(log.contains(QStringLiteral("diskAvailable size:[%1], leftSize:[%2]")
                                 .arg(available)
                                 .arg(available - VYGameFileDataManager::kDiskReserveBytes),
                             VYLogInfo));
    }

    // Without a replaced source the volume of the (not yet created) folder answers: its
    // free space is what the volume itself reports, and the rule is applied to it.
    void diskRuleOnTheRealVolume()
    {
        const qint64 free = QStorageInfo(m_roots->root()).bytesAvailable();
        const qint64 reserve = VYGameFileDataManager::kDiskReserveBytes;
        // The extra 1 GiB keeps the first check below from flipping when other programs write to
        // the volume during the test.
        if (free < reserve + (1LL << 30))
            QSKIP("the test volume has less than 1 GiB above the reserve free");
        VYLogCapture log;
        QVERIFY(VYGameFileDataManager::instance()->isDiskEnoughDownload(0));
        // Asking for the whole free space must fail, since the reserve comes off it first.
        QVERIFY(!VYGameFileDataManager::instance()->isDiskEnoughDownload(free));
        // The logged free space is the volume's, give or take what others wrote meanwhile.
        const QRegularExpression logged(QStringLiteral("diskAvailable size:\\[(\\d+)\\]"));
        QRegularExpressionMatch match;
        // Keeps the first line that matches, which belongs to the first of the two calls above.
        for (const VYLogCapture::Line &line : log.lines()) {
            if (!match.hasMatch())
                match = logged.match(QString::fromUtf8(line.text));
        }
        QVERIFY(match.hasMatch());
        QVERIFY(qAbs(match.captured(1).toLongLong() - free) < (512LL << 20));
    }

    // Producers and consumers on several threads: every entry is taken exactly once and
    // the queue and its keys stay in step.
    void queueSharedByThreads()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 400;
        VYTrackCapture tracks;
        QMutex takenMutex;
        QStringList taken;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([t]() {
                // The size is i + 1 because a size of 0 would create a file instead of queueing an
                // entry. The dests p0/f0 to p3/f399 are distinct, so none is refused as a
                // duplicate.
                for (int i = 0; i < kPerThread; ++i)
                    VYGameFileDataManager::instance()->pushMode(entry(QStringLiteral("p%1/f%2").arg(t).arg(i), i + 1));
            }));
            threads.emplace_back(QThread::create([&taken, &takenMutex]() {
                int idle = 0;
                // A consumer gives up after 2000 empty reads in a row, and a successful take
                // starts the count again. It may therefore leave before the producers are done.
                while (idle < 2000) {
                    // The count is thrown away; the call only adds a third kind of access that
                    // runs against pushes and takes.
                    VYGameFileDataManager::instance()->getModeCount();
                    std::unique_ptr<VYGameFileMode> mode = VYGameFileDataManager::instance()->getMode();
                    if (!mode) {
                        ++idle;
                        QThread::yieldCurrentThread();
                        continue;
                    }
                    idle = 0;
                    QMutexLocker locker(&takenMutex);
                    taken << mode->dest;
                }
            }));
        }
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(30000));
        // Collects what was pushed after the consumers had given up, so the totals below do not
        // depend on thread timing.
        taken << drainDownloadQueue();
        QCOMPARE(taken.size(), kThreads * kPerThread);
        // The list size shows that nothing was lost, and the set size that nothing was taken
        // twice.
        QCOMPARE(QSet<QString>(taken.begin(), taken.end()).size(), kThreads * kPerThread);
        QVERIFY(tracks.events(90001).isEmpty());
    }

private:
    std::unique_ptr<VYTestRoots> m_roots;
    QString m_installDir;
};

// A QCoreApplication is enough here, since no test opens a window.
QTEST_GUILESS_MAIN(TstVYGameFileQueues)
#include "tst_vygamefilequeues.moc"
