// The launcher's scan of a game tree, timed.
//
//   vybench_scan list <tree> <md5sum-output> <sampleNum> <sampleBlockMaxSize> <list-out>
//       writes the remote file list of the tree: md5 from md5sum's output, the sampled
//       hash and the size from the files themselves.
//   vybench_scan scan <sampled|repair|lists> <tree> <list> <work-folder>
//       runs one scan of <tree> as its install folder against <list> and prints its
//       figures. sampled and repair keep the cached check lists off, so every file of
//       the right size is hashed; lists is a sampled scan with the lists on, which reads
//       the lists an earlier run left in <work-folder> and writes them back.
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Common/VYMd5.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformPaths.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Widget/VYUIManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {
// Atomic so that countHashed() may run on several threads at once. Relaxed ordering is enough
// because the counter publishes no other data.
std::atomic<int> g_hashed{0};

void countHashed(const QString &)
{
    g_hashed.fetch_add(1, std::memory_order_relaxed);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns each usable line of md5sum's output into one entry. The MD5 is copied from that output,
// while the size and the sampled hash are read from the file now, so the tree must not change
// between the two steps.
int writeList(const QString &tree, const QString &md5Output, qint64 sampleNum, qint64 sampleBlockMaxSize,
              const QString &listPath)
{
    const QDir treeDir(tree);
    QJsonArray resource;
    // A line is 32 hex digits, two separator characters and the path from index 34 on. Anything
    // under 35 characters has no path, which also drops the empty piece after the last newline.
    for (const QByteArray &line : readAll(md5Output).split('\n')) {
        // "<md5>  <path>"
        if (line.size() < 35)
            continue;
        const QString path = QString::fromUtf8(line.mid(34));
        QJsonObject entry;
        // The list stores paths relative to the tree: with tree /g, the file /g/a/b.pak becomes
        // a/b.pak. The file itself is opened by the path md5sum printed, so a relative one must
        // resolve from the current directory.
        entry.insert(QStringLiteral("dest"), treeDir.relativeFilePath(path));
        entry.insert(QStringLiteral("md5"), QString::fromLatin1(line.left(32)));
        entry.insert(QStringLiteral("size"), double(QFileInfo(path).size()));
        // Hashed with the same two figures that go into sampleHashInfo below; the list must carry
        // the parameters its hashes were made with.
        entry.insert(QStringLiteral("sampleHash"),
                     QString::fromLatin1(VYMd5::sampleFileHash(path, QFileInfo(path).size(), sampleBlockMaxSize, double(sampleNum))));
        resource.append(entry);
    }
    QJsonObject info;
    info.insert(QStringLiteral("sampleNum"), double(sampleNum));
    info.insert(QStringLiteral("sampleBlockMaxSize"), double(sampleBlockMaxSize));
    QJsonObject list;
    list.insert(QStringLiteral("resource"), resource);
    list.insert(QStringLiteral("sampleHashInfo"), info);
    QFile out(listPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    out.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    std::printf("entries %d\n", int(resource.size()));
    return 0;
}

// Builds the configuration in memory, so a scan needs no server. Only hashCacheCheckAccSwitch
// differs between modes: it is 1 for lists and 0 for sampled and repair.
QByteArray configDocument(bool checkLists)
{
    QJsonObject cdn;
    // The .invalid domain is reserved and never resolves, so nothing can be fetched from here.
    cdn.insert(QStringLiteral("url"), QStringLiteral("https://cdn.invalid/"));
    cdn.insert(QStringLiteral("P"), 1);
    cdn.insert(QStringLiteral("K1"), 1);
    cdn.insert(QStringLiteral("K2"), 1);
    QJsonObject defaults;
    defaults.insert(QStringLiteral("resourcesBasePath"), QStringLiteral("res/"));
    defaults.insert(QStringLiteral("version"), QStringLiteral("1.0.0"));
    defaults.insert(QStringLiteral("changelog"), QJsonObject{{QStringLiteral("en"), QString()}});
    defaults.insert(QStringLiteral("resources"), QStringLiteral("files.json"));
    defaults.insert(QStringLiteral("cdnList"), QJsonArray{cdn});
    defaults.insert(QStringLiteral("sampleHashSwitch"), 1);
    QJsonObject config;
    config.insert(QStringLiteral("default"), defaults);
    config.insert(QStringLiteral("hashCacheCheckAccSwitch"), checkLists ? 1 : 0);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// A mode other than repair or lists runs as sampled, since only those two words are compared.
int runScan(const QString &mode, const QString &tree, const QString &listPath, const QString &work)
{
    const bool repair = mode == QLatin1String("repair");
    for (const char *folder : {"app", "appdata", "config"})
        QDir(work).mkpath(QLatin1String(folder));
    // Set before the first instance() call, so that an engine object reading these paths while it
    // is created already gets the work folder.
    VYPlatformPaths::setApplicationDirOverride(work + QStringLiteral("/app"));
    VYPlatformPaths::setRoamingAppDataOverride(work + QStringLiteral("/appdata"));
    VYPlatformPaths::setConfigHomeOverride(work + QStringLiteral("/config"));
    VYGameFileManager::instance()->setInstallDirectory(tree);
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    // The configuration goes in first, and the file list is only handed over once it was accepted.
    if (data->setConfigJsonData(QString::fromUtf8(configDocument(mode == QLatin1String("lists")))) != 0
        || data->setFilesJsonData(QString::fromUtf8(readAll(listPath))) != 0) {
        std::fprintf(stderr, "bad configuration or file list\n");
        return 1;
    }
    // Installed before the scan starts, so that no hashed file is missed in the count.
    VYGameFileDataManager::setHashObserver(&countHashed);

    QEventLoop loop;
    // Queued, because a quit() that ran before loop.exec() would be lost and the loop would then
    // wait forever. As a posted event it is handled once the loop runs, even if the scan finishes
    // very early.
    QObject::connect(VYGameFileManager::instance(), &VYGameFileManager::checkGameFinished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    const auto start = std::chrono::steady_clock::now();
    const int origin = repair ? VYCheckRepair : VYCheckNewFolder;
    // A non-zero result leaves before the loop, which has no time-out of its own.
    if (data->checkGameFileModes(repair, origin) != 0)
        return 1;
    loop.exec();
    // Taken before the wait below, so the time the check threads need to wind down is not part of
    // the printed seconds.
    const auto end = std::chrono::steady_clock::now();
    // The figures are read only after the last check thread is gone. Events are still processed
    // meanwhile, in case a thread's end depends on one, and the short sleep keeps the wait from
    // spinning.
    while (VYGameFileCheckThread::liveCount() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    int queued = 0;
    // Counts by taking entries until getMode() returns null, which uses the queue up; nothing
    // after this needs it.
    while (data->getMode())
        ++queued;
    std::printf("seconds %.6f\n", std::chrono::duration<double>(end - start).count());
    std::printf("files %d\n", int(data->getRemoteResources().size()));
    std::printf("total_bytes %lld\n", static_cast<long long>(VYGameFileManager::instance()->getTotalSize()));
    std::printf("present_bytes %lld\n", static_cast<long long>(data->getLocalValidSize()));
    std::printf("queued %d\n", queued);
    std::printf("hashed %d\n", g_hashed.load());
    return 0;
}
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The counts include the program name and the command word: 7 is list with five arguments, 6
    // below is scan with four.
    if (args.size() == 7 && args.at(1) == QLatin1String("list"))
        return writeList(args.at(2), args.at(3), args.at(4).toLongLong(), args.at(5).toLongLong(), args.at(6));
    if (args.size() == 6 && args.at(1) == QLatin1String("scan"))
        return runScan(args.at(2), args.at(3), args.at(4), args.at(5));
    std::fprintf(stderr,
                 "usage: %s list <tree> <md5sum-output> <sampleNum> <sampleBlockMaxSize> <list-out>\n"
                 "       %s scan <sampled|repair|lists> <tree> <list> <work-folder>\n",
                 argv[0], argv[0]);
    return 2;
}
