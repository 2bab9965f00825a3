/*
 * Runs game file scans in child processes over one temporary folder and checks what a later run
 * still hashes, queues, lists and shows as progress. The parent lays out the files, then
 * scanInChild starts a process with --scan, which main routes to runScanChild. The child loads the
 * tree's JSON, scans, and prints one RESULT line of JSON that the parent parses and compares.
 * Results pass from run to run only through the files under the root, since each child starts with
 * fresh memory. Parent and child build the tree separately through gameTree, so both must get the
 * same content from it.
 */
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformFile.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileCheckThread.h"
#include "support/VYChildProcess.h"
#include "support/VYGameTreeBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>

// A scan that follows an earlier one in a new run trusts the earlier results: each run
// is a child process over the same folders, as the launcher is started again.
namespace {
QBasicMutex g_hashMutex;
// Bare file names in the order they were hashed, duplicates kept, so a file hashed twice in one
// run fails the comparison.
QStringList g_hashed;

// Hash observer. It takes the lock because check threads can report at the same time.
void noteHashed(const QString &path)
{
    QMutexLocker locker(&g_hashMutex);
    g_hashed << QFileInfo(path).fileName();
}

// Answers 1 TiB for any path, so the real free space of the machine cannot change a scan's
// outcome.
qint64 plentyOfSpace(const QString &)
{
    return 1LL << 40;
}

VYGameTreeBuilder gameTree()
{
    VYGameTreeBuilder tree;
    tree.addGeneratedFile("Data/missing.bin", 3000, 1)
        .addGeneratedFile("Data/short.bin", 5000, 2)
        .addGeneratedFile("Data/wrong.bin", 2500, 3)
        .addGeneratedFile("Data/good1.bin", 6000, 4)
        .addGeneratedFile("Data/good2.bin", 300000, 5)
        .addGeneratedFile("Data/cached.bin", 7000, 6);
    tree.addCdn("https://cdn.test/").setSampleHashSwitch(1).setSampleHashInfo(8, 2048);
    return tree;
}

// The game's cache folder G4 lies beside this folder, under the same games folder.
QString installDir(const QString &root)
{
    return root + QStringLiteral("/games/Install");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every dest the cached check lists of the scan's kind hold, over their four files.
QStringList listedDests(int checkFrom)
{
    // Only origin 2 reads the repair lists; any other value reads the hash lists.
    const char *name = checkFrom == 2 ? VYGameFileCheckCachedManager::kRepairFileName
                                      : VYGameFileCheckCachedManager::kHashFileName;
    QStringList dests;
    for (int index = 0; index < VYGameFileCheckCachedManager::kFileCount; ++index) {
        QFile file(QStringLiteral("%1/%2/%3_%4")
                       .arg(VYSystem::instance()->getCacheDirectoryPath(),
                            QLatin1String(VYGameFileCheckCachedManager::kFolderName))
                       .arg(index)
                       .arg(QLatin1String(name)));
        // A list file that cannot be opened adds nothing; its missing dests then show up in the
        // comparison with the full tree.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Entries are added without removing duplicates, so a file recorded twice appears twice in
        // the result.
        for (const QJsonValue &item : QJsonDocument::fromJson(file.readAll()).object().value("resources").toArray())
            dests << item.toObject().value("dest").toString();
    }
    dests.sort();
    return dests;
}

// Child: one scan with the given origin; prints what it hashed and queued, the scan
// progress it showed and what the cached check lists hold afterwards.
int runScanChild(int checkFrom)
{
    vyApplyChildRoots();
    const QString root = qEnvironmentVariable("VY_TEST_ROOT");
    VYGameFileDataManager::setHashObserver(&noteHashed);
    VYPlatformFile::setFreeSpaceSource(&plentyOfSpace);
    VYGameFileManager::instance()->setInstallDirectory(installDir(root));
    const VYGameTreeBuilder tree = gameTree();
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    // Exit codes 3, 4 and 5 tell apart a failed load, a scan that did not start and a scan that
    // did not end in time.
    if (data->setConfigJsonData(tree.configJson()) != 0 || data->setFilesJsonData(tree.fileListJson()) != 0)
        return 3;
    bool finished = false;
    // Queued to the application object, so the flag is set in the main thread while qWaitFor runs
    // the event loop, and needs no lock.
    QObject::connect(VYGameFileManager::instance(), &VYGameFileManager::checkGameFinished, QCoreApplication::instance(),
                     [&finished]() { finished = true; }, Qt::QueuedConnection);
    QList<float> progress;
    QObject::connect(VYGameDownManager::instance(), &VYGameDownManager::updateCheckFilesProgressSignal,
                     QCoreApplication::instance(), [&progress](float value) { progress << value; },
                     Qt::QueuedConnection);
    if (data->checkGameFileModes(checkFrom == 2, checkFrom) != 0)
        return 4;
    // The finished signal alone is not enough: the check threads must also be gone before their
    // results are read. The 30 seconds stay below the parent's 60, so a stuck scan normally ends
    // with code 5 and not with the parent's timeout.
    if (!QTest::qWaitFor([&finished]() { return finished && VYGameFileCheckThread::liveCount() == 0; }, 30000))
        return 5;
    QStringList queued;
    // Empties the queue until getMode returns null. The order in which threads queue files is not
    // fixed, hence the sort.
    while (std::unique_ptr<VYGameFileMode> mode = data->getMode())
        queued << mode->dest;
    queued.sort();
    // Read without the lock, as no check thread is live any more.
    QStringList hashed = g_hashed;
    hashed.sort();
    // Delivers progress signals still waiting in the event queue, so that the last value is really
    // the last.
    QCoreApplication::processEvents();
    const QJsonObject result{{"hashed", QJsonArray::fromStringList(hashed)},
                             {"queued", QJsonArray::fromStringList(queued)},
                             {"maxProgress", progress.isEmpty() ? -1.0 : double(*std::max_element(progress.begin(), progress.end()))},
                             {"lastProgress", progress.isEmpty() ? -1.0 : double(progress.last())},
                             {"listed", QJsonArray::fromStringList(listedDests(checkFrom))}};
    std::printf("RESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

QJsonObject scanInChild(const QString &root, int checkFrom)
{
    VYChildProcess child(root, {QStringLiteral("--scan"), QString::number(checkFrom)});
    // A failed child gives an empty object. Its lists read as empty, so the callers' comparisons
    // with non-empty lists fail.
    if (child.waitForExit(60000) != 0)
        return QJsonObject();
    for (const QByteArray &line : child.process().readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT "))
            return QJsonDocument::fromJson(line.mid(7)).object();
    }
    return QJsonObject();
}

QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &item : value.toArray())
        texts << item.toString();
    return texts;
}
}

// Every row of a test gets its own temporary root, so cached lists carry over between the runs of
// one row but not between rows.
class TstVYGameFileCheckCached : public QObject
{
    Q_OBJECT

private slots:
    void secondScanTrustsEarlierResults_data()
    {
        QTest::addColumn<int>("checkFrom");
        QTest::newRow("install scan, hash lists") << 0;
        QTest::newRow("repair scan, repair lists") << 2;
    }

    void secondScanTrustsEarlierResults()
    {
        QFETCH(int, checkFrom);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char *folder : {"app", "appdata", "config"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(folder)));
        const VYGameTreeBuilder tree = gameTree();
        const QString install = installDir(root.path());
        QVERIFY(tree.writeFiles(install, {"Data/good1.bin", "Data/good2.bin", "Data/wrong.bin"}));
        QByteArray wrong = tree.content("Data/wrong.bin");
        // One flipped bit keeps the size at 2500 bytes, so only the hash can show that the file is
        // wrong.
        wrong[7] = char(wrong[7] ^ 0x20);
        QVERIFY(writeBytes(install + "/Data/wrong.bin", wrong));
        // With 10 of 5000 bytes the size already shows the fault, so this file is queued without
        // being hashed.
        QVERIFY(writeBytes(install + "/Data/short.bin", tree.content("Data/short.bin").left(10)));
        // Present only in the cache folder, this file is hashed on the first run and not queued.
        QVERIFY(tree.writeFiles(root.path() + "/games/G4", {"Data/cached.bin"}));

        const QStringList wrongOnes{"Data/missing.bin", "Data/short.bin", "Data/wrong.bin"};
        const QJsonObject first = scanInChild(root.path(), checkFrom);
        QCOMPARE(textsOf(first.value("queued")), wrongOnes);
        QCOMPARE(textsOf(first.value("hashed")), QStringList({"cached.bin", "good1.bin", "good2.bin", "wrong.bin"}));

        // The files found good are not hashed again; the one that needed a download
        // and still has its size is.
        const QJsonObject second = scanInChild(root.path(), checkFrom);
        QCOMPARE(textsOf(second.value("queued")), wrongOnes);
        QCOMPARE(textsOf(second.value("hashed")), QStringList{"wrong.bin"});
    }

    // Each run records every file again: the lists keep one result per file, and the
    // scan's progress counts a file once even when files found good before have gone.
    void listsAndProgressCountEachFileOnce_data()
    {
        secondScanTrustsEarlierResults_data();
    }

    void listsAndProgressCountEachFileOnce()
    {
        QFETCH(int, checkFrom);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char *folder : {"app", "appdata", "config"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(folder)));
        const VYGameTreeBuilder tree = gameTree();
        const QString install = installDir(root.path());
        QVERIFY(tree.writeFiles(install));
        QStringList all;
        for (const VYGameTreeBuilder::File &file : tree.files())
            all << file.dest;
        all.sort();

        // Were results appended on each run, the six files would give 12 entries after the second
        // run.
        for (int run = 0; run < 3; ++run) {
            const QJsonObject result = scanInChild(root.path(), checkFrom);
            QCOMPARE(textsOf(result.value("listed")), all);
            QCOMPARE(result.value("lastProgress").toDouble(), 100.0);
        }
        // Files the lists hold as good vanish: they are checked and queued again,
        // each counted once.
        for (const char *gone : {"Data/good1.bin", "Data/good2.bin", "Data/cached.bin", "Data/short.bin"})
            QVERIFY(QFile::remove(install + "/" + gone));
        // Four of the six files are gone now. Counting them both as found good earlier and as
        // checked again would push the progress past 100.
        const QJsonObject result = scanInChild(root.path(), checkFrom);
        QCOMPARE(textsOf(result.value("queued")),
                 QStringList({"Data/cached.bin", "Data/good1.bin", "Data/good2.bin", "Data/short.bin"}));
        QVERIFY2(result.value("maxProgress").toDouble() <= 100.0,
                 qPrintable(QString::number(result.value("maxProgress").toDouble())));
        QCOMPARE(result.value("lastProgress").toDouble(), 100.0);
        QCOMPARE(textsOf(result.value("listed")), all);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--scan") {
        // Qt sees only the program name, while argv[2] stays readable for the scan's origin. The
        // count is a variable because QCoreApplication keeps a reference to it.
        int childArgc = 1;
        QCoreApplication application(childArgc, argv);
        return runScanChild(QByteArray(argv[2]).toInt());
    }
    QCoreApplication application(argc, argv);
    TstVYGameFileCheckCached test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vygamefilecheckcached.moc"
