/*
 * Runs one scan of the game files and turns its outcome into progress, status and tracking events.
 * run() claims a process-wide flag, empties and refills the shared queue of scan models, starts
 * the workers, waits for them, and then lets finishScan() compare the total size of the list with
 * the bytes found valid. The queue and the sizes sit in singletons, so the order counts: clear,
 * measure, queue, scan, report, and release the claim last. checkRunningMutex guards only the
 * claim and the count of live objects.
 */
#include "Thread/VYGameFileCheckThread.h"

#include "Common/VYLog.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileListFilter.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameListDiffManager.h"
#include "Model/VYGameFileMode.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileSampleHashCheckThread.h"
#include "Widget/VYUIManager.h"

#include <memory>
#include <vector>

namespace {
void sendScanEvent(int eventId, const QList<QPair<QString, QString>> &params = {})
{
    auto *record = new VYTrackData(eventId, VYTrackEventId::name(eventId));
    for (const auto &param : params)
        record->addParam(param.first, param.second);
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
}

VYGameFileCheckThread::VYGameFileCheckThread(const QVariantList &list, bool bForceFullHashCheck, int checkFrom,
                                             QObject *parent)
    : QThread(parent), gameFileList(list), bForceFullHashCheck(bForceFullHashCheck), checkFrom(checkFrom)
{
    QMutexLocker locker(&checkRunningMutex);
    ++s_liveCount;
}

VYGameFileCheckThread::~VYGameFileCheckThread()
{
    // Waiting comes before the lock: run() takes the same mutex in releaseScan(), so waiting while
    // holding it would deadlock.
    wait();
    QMutexLocker locker(&checkRunningMutex);
    --s_liveCount;
}

int VYGameFileCheckThread::liveCount()
{
    QMutexLocker locker(&checkRunningMutex);
    return s_liveCount;
}

// Test and set happen under one lock, so of two threads arriving together only one gets true. Only
// that one may call releaseScan().
bool VYGameFileCheckThread::claimScan()
{
    QMutexLocker locker(&checkRunningMutex);
    if (bCheckRunning)
        return false;
    bCheckRunning = true;
    return true;
}

void VYGameFileCheckThread::releaseScan()
{
    QMutexLocker locker(&checkRunningMutex);
    bCheckRunning = false;
}

void VYGameFileCheckThread::run()
{
    // Returns before anything shared is touched, and without releasing: the flag belongs to the
    // scan already running.
    if (!claimScan()) {
        VY_LOG_W("is runing");
        return;
    }
    sendScanEvent(VYTrackEventId::StarterFixScan);
    VYGameDownManager *downManager = VYGameDownManager::instance();
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    downManager->markCheckStart();
    VYUIManager::instance()->setGameStatus(checkFrom == VYCheckRepair ? VYGameRepairing : VYGameChecking);

    const QString localVersion = VYGameFileManager::instance()->getLocalGameVersion();
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    VY_LOG_I("GameFilesNum:%d, ignoreCheck after localGameVersion:%s, InstallDir:%s,cacheDir:%s",
             int(gameFileList.size()), qUtf8Printable(localVersion), qUtf8Printable(installDir),
             qUtf8Printable(cacheDir));

    // Leftovers of an earlier scan go before prepareScanQueue() adds the new files; otherwise old
    // entries would be scanned along with them.
    data->clearModes();
    data->clearRemoteFileDests();
    data->clearScanModels();
    totalFileSize = VYGameFileListFilter::totalSize(gameFileList);
    const bool bHashCacheCheckAccSwitch = data->isHashCacheCheckAccSwitchOn();
    startProgress(bHashCacheCheckAccSwitch);

    VYGameListDiffManager::instance()->clearIgnoreDiffList();
    data->getLocalGameListCacheData();
    // Has to be complete before runWorkers(), which reads the queue's count once as the total for
    // all workers.
    prepareScanQueue();

    bool bSampleHashSwitch = data->isSampleHashSwitchOn();
    const qint64 sampleNum = data->getSampleNum();
    const qint64 sampleBlockMaxSize = data->getSampleBlockMaxSize();
    VY_LOG_I("bForceFullHashCheck:%d, bHashCacheCheckSwitch:%d, bSampleHashSwitch:%d, sampleNums:%lld,"
             "sampleBlockMaxSize:%lld,totalModelSize:%d,totalFileSize:%lld",
             bForceFullHashCheck ? 1 : 0, bHashCacheCheckAccSwitch ? 1 : 0, bSampleHashSwitch ? 1 : 0,
             static_cast<long long>(sampleNum), static_cast<long long>(sampleBlockMaxSize),
             data->getScanModelCount(), static_cast<long long>(totalFileSize));
    // A forced full check switches sampling off before the parameters are tested, so bad ones are
    // not reported for a scan that does not use them.
    if (bForceFullHashCheck)
        bSampleHashSwitch = false;
    if (bSampleHashSwitch && (sampleNum <= 0 || sampleBlockMaxSize <= 0)) {
        // Unusable sampling parameters: every file is checked by its full MD5, so the
        // scan still finds what is missing.
        const QByteArray message = QStringLiteral("file data error, sampleHashInfo is unvalid, sampleNum:%1,"
                                                  "sampleBlockMaxSize:%2")
                                       .arg(sampleNum)
                                       .arg(sampleBlockMaxSize)
                                       .toUtf8();
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
        bSampleHashSwitch = false;
    }

    // Returns only when each worker has ended, so the end mark and the sizes read below come after
    // their last result.
    runWorkers(bHashCacheCheckAccSwitch, bSampleHashSwitch);
    downManager->markCheckEnd();
    finishScan(bHashCacheCheckAccSwitch);
    // Released after finishScan(), which still reads the shared data; any earlier, a new scan
    // could reset it in between.
    releaseScan();
}

// Sets the starting point of the progress display and resets the size totals before any worker
// runs. With cached results for 50 of 200 files it starts at 25 percent; with the switch off it
// starts at 0, and so does an empty list, which also avoids dividing by zero.
void VYGameFileCheckThread::startProgress(bool bHashCacheCheckAccSwitch)
{
    const qint64 cachedCount = bHashCacheCheckAccSwitch ? countCachedResults() : 0;
    const int fileCount = int(gameFileList.size());
    const float progress = fileCount > 0 ? 100.0f * float(cachedCount) / float(fileCount) : 0.0f;
    VYGameDownManager *downManager = VYGameDownManager::instance();
    downManager->setCheckProgress(cachedCount, progress);
    downManager->resetProgress();
    VYGameFileDataManager::instance()->resetLocalValidSize();
    // Each scan counts only what it queues itself.
    VYGameFileDataManager::instance()->resetNeedDownloadSize();
    VY_LOG_I("checkFrom:%d,GameFile totalSize:%lld,localFileSize:%lld,totalFileCount:%d,nCachedFileCheckSize:%lld,"
             "fCurCheckProgress:%f",
             checkFrom, static_cast<long long>(totalFileSize),
             static_cast<long long>(VYGameFileDataManager::instance()->getLocalValidSize()), fileCount,
             static_cast<long long>(cachedCount), double(progress));
}

// The files of this list whose cached results the workers will not count again
// (VYGameFileSampleHashCheckThread::countsForProgress): each file counts once.
qint64 VYGameFileCheckThread::countCachedResults() const
{
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    qint64 count = 0;
    for (const QVariant &file : qAsConst(gameFileList)) {
        const QString dest = file.toMap().value(QStringLiteral("dest")).toString();
        bool bFound = false;
        // The defaults describe an unknown file, not found and still to download, in case the
        // lookup leaves them as they are.
        bool bCachedNeedDownload = true;
        if (checkFrom == VYCheckRepair)
            cached->findRepairCheckedFile(dest, bFound, bCachedNeedDownload);
        else
            cached->findCheckedFile(dest, bFound, bCachedNeedDownload);
        // The rule comes from the worker class, which keeps this start value in step with what the
        // workers add later.
        if (VYGameFileSampleHashCheckThread::countedAtStart(checkFrom, bFound, bCachedNeedDownload))
            ++count;
    }
    return count;
}

void VYGameFileCheckThread::prepareScanQueue()
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    for (const QVariant &file : qAsConst(gameFileList)) {
        const QVariantMap entry = file.toMap();
        // An entry without dest adds no remote path, but its model is still queued for scanning.
        if (entry.contains(QStringLiteral("dest")))
            data->addRemoteFileDest(entry.value(QStringLiteral("dest")).toString());
        auto mode = std::make_unique<VYGameFileMode>();
        mode->fromMap(entry);
        data->addScanModel(std::move(mode));
    }
}

void VYGameFileCheckThread::runWorkers(bool bHashCacheCheckAccSwitch, bool bSampleHashSwitch)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    const qint64 totalModelSize = data->getScanModelCount();
    const double sampleNums = double(data->getSampleNum());
    const qint64 sampleBlockMaxSize = data->getSampleBlockMaxSize();
    std::vector<std::unique_ptr<VYGameFileSampleHashCheckThread>> workers;
    for (int threadIndex = 0; threadIndex < kWorkerCount; ++threadIndex) {
        auto worker = std::make_unique<VYGameFileSampleHashCheckThread>(
            threadIndex, bHashCacheCheckAccSwitch, bSampleHashSwitch, sampleNums, sampleBlockMaxSize, totalModelSize,
            totalFileSize, checkFrom);
        // This object lives in the GUI thread: the handler runs there.
        connect(
            worker.get(), &VYGameFileSampleHashCheckThread::signalFileCheckFinished, this,
            [](const QString &threadId) { VY_LOG_I("threadId:%s end to check files", qUtf8Printable(threadId)); },
            Qt::QueuedConnection);
        // The workers start in this loop and are waited for in the next one; waiting here would
        // run them one after another.
        worker->start();
        workers.push_back(std::move(worker));
    }
    // The vector destroys the workers on return, and a QThread must not be destroyed while it is
    // running.
    for (const auto &worker : workers)
        worker->wait();
}

// Writes out what is pending for each worker, by the same indexes 0 to 3 that runWorkers() gave
// out. It is called after the workers have ended, so none of them is still adding results.
void VYGameFileCheckThread::savePendingCheckResults()
{
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    for (int index = 0; index < kWorkerCount; ++index) {
        if (checkFrom == VYCheckRepair)
            cached->saveRepairGameItemToFile(index);
        else
            cached->saveGameFileItemToFile(index);
    }
}

// Reports one of three results as scan_result: 0 for nothing missing, 1 for missing data that fits
// on the disk, 2 for missing data that does not fit.
void VYGameFileCheckThread::finishScan(bool bHashCacheCheckAccSwitch)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    VYGameDownManager *downManager = VYGameDownManager::instance();
    const qint64 needDownloadKB = data->getNeedDownloadSizeKB();
    const qint64 presentBytes = data->getLocalValidSize();
    // A list of 1000 bytes with 700 valid leaves 300 missing. Zero or less means there is nothing
    // to download.
    const qint64 missingBytes = totalFileSize - presentBytes;
    const bool bNeedDownGame = missingBytes > 0;
    const QString ms = QString::number(downManager->checkDuration());
    // Sent before the disk is looked at, so an update check that ends with result 2 reports this
    // event too.
    if (checkFrom == VYCheckUpdate)
        sendScanEvent(VYTrackEventId::StarterGameUpdateScanSucc, {{QStringLiteral("ms"), ms}});
    if (bHashCacheCheckAccSwitch)
        savePendingCheckResults();
    downManager->setNeedDownloadGame(bNeedDownGame);
    const bool bDiskEnough = data->isDiskEnoughDownload(missingBytes);

    // Lack of space matters only when something is missing, so a complete game takes this branch
    // even on a full disk.
    if (bDiskEnough || !bNeedDownGame) {
        data->readHistoryFilesConfig();
        VYGameFileManager::instance()->setLocalSize(totalFileSize, presentBytes);
        VYGameListDiffManager::instance()->exportIgnoreDiffListFile();
        sendScanEvent(VYTrackEventId::StarterFixScanSucc,
                      {{QStringLiteral("scan_result"), bNeedDownGame ? QStringLiteral("1") : QStringLiteral("0")},
                       {QStringLiteral("ms"), ms}});
        VY_LOG_I("bDiskEnough:%d,totalFileSize:%lld,localFileSize:%lld,needDownloadGameFileSize:%lld, bNeedDownGame:%d",
                 bDiskEnough ? 1 : 0, static_cast<long long>(totalFileSize), static_cast<long long>(presentBytes),
                 static_cast<long long>(needDownloadKB), bNeedDownGame ? 1 : 0);
        return;
    }
    // The missing data does not fit: the check results saved above are dropped again, pending and
    // on disk, and the scan models are cleared.
    VYGameFileCheckCachedManager::instance()->clearPendingItems();
    VYGameFileCheckCachedManager::instance()->removeLocalCachedCheckFileAndRepairCheckFile();
    data->clearScanModels();
    data->emitShowDiskIsEnoughAlertDlgSignal(false, checkFrom);
    // The game panel re-enables its repair entry at the end of every scan.
    emit VYGameFileManager::instance()->checkGameFinished();
    VY_LOG_I("eCheckFrom:%d,bDiskEnough:%d,bNeedDownGame:%d,remoteToalSize:[%lld], llLocalFileSize:[%lld], "
             "llNeedDownGameFileSize:[%lld], abort download game!!!",
             checkFrom, bDiskEnough ? 1 : 0, bNeedDownGame ? 1 : 0, static_cast<long long>(totalFileSize),
             static_cast<long long>(presentBytes), static_cast<long long>(needDownloadKB));
    sendScanEvent(VYTrackEventId::StarterFixScanSucc,
                  {{QStringLiteral("scan_result"), QStringLiteral("2")}, {QStringLiteral("ms"), ms}});
}
