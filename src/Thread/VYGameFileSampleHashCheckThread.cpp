/*
 * Decides for each queued file of the list whether it has to be downloaded, by comparing the
 * copies in the install and cache folders with the listed size and hash unless an earlier result
 * or the ignore rule settles it first. run() draws entries from the queue that
 * VYGameFileDataManager shares among the workers. Each entry passes through an optional look-up of
 * an earlier result, the check itself and an optional recording of the new result. It then either
 * moves on to the download queue or is freed here as present. Progress goes to VYGameDownManager,
 * without the files that the start progress already counted.
 */
#include "Thread/VYGameFileSampleHashCheckThread.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "Widget/VYUIManager.h"

#include <QFileInfo>
#include <memory>

VYGameFileSampleHashCheckThread::VYGameFileSampleHashCheckThread(int threadIndex, bool bHashCacheCheckAccSwitch,
                                                                 bool bSampleHashSwitch, double sampleNums,
                                                                 qint64 sampleBlockMaxSize, qint64 totalModelSize,
                                                                 qint64 totalFileSize, int checkFrom, QObject *parent)
    : QThread(parent),
      strThreadId(QStringLiteral("thread_%1").arg(threadIndex)),
      threadIndex(threadIndex),
      sampleNums(sampleNums),
      sampleBlockMaxSize(sampleBlockMaxSize),
      totalModelSize(totalModelSize),
      totalFileSize(qMax<qint64>(totalFileSize, 0)),
      bSampleHashSwitch(bSampleHashSwitch),
      bHashCacheCheckAccSwitch(bHashCacheCheckAccSwitch),
      checkFrom(checkFrom)
{
}

void VYGameFileSampleHashCheckThread::run()
{
    VY_LOG_I("%s,start to check file,sampleSwitch:%d,bHashCacheCheckAccSwitch:%d,sampleNums:%lf,"
             "sampleBlockMaxSize:%d,checkFrom:%d",
             qUtf8Printable(strThreadId), bSampleHashSwitch ? 1 : 0, bHashCacheCheckAccSwitch ? 1 : 0, sampleNums,
             int(sampleBlockMaxSize), checkFrom);
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    while (data->getScanModelCount() > 0) {
        // Sampling needs a positive block size and sample number. Without them the worker leaves
        // the remaining entries in the queue, but still makes the closing progress call and emits
        // its finished signal.
        if (bSampleHashSwitch && (sampleBlockMaxSize <= 0 || sampleNums <= 0)) {
            VY_LOG_I("%s :exit,blockMaxSize:%lld,smapleNums:%lf", qUtf8Printable(strThreadId),
                     static_cast<long long>(sampleBlockMaxSize), sampleNums);
            break;
        }
        handleCheckSampleHashFile();
    }
    VYGameDownManager::instance()->addCheckProgress(totalModelSize, true);
    emit signalFileCheckFinished(strThreadId);
    VY_LOG_I("%s,end check file:%d", qUtf8Printable(strThreadId), checkedCount);
}

void VYGameFileSampleHashCheckThread::handleCheckSampleHashFile()
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    std::unique_ptr<VYGameFileMode> entry = data->takeScanModel();
    // Another worker may take the last entry between the count check in run() and this call, so an
    // empty result is normal and nothing is counted for it.
    if (!entry) {
        VY_LOG_I("%s:model is nullptr", qUtf8Printable(strThreadId));
        return;
    }
    ++checkedCount;
    // These values stand for "no earlier result". With the cache switch off they reach the check
    // unchanged, so isLocalFileValid compares hashes instead of relying on the size.
    bool bFound = false;
    bool bCachedNeedDownload = true;
    if (bHashCacheCheckAccSwitch)
        lookUpCachedResult(entry->dest, bFound, bCachedNeedDownload);
    const bool bNeedDownload = CheckNeedDownFileModel(entry.get(), bFound, bCachedNeedDownload);
    if (bHashCacheCheckAccSwitch)
        recordResult(entry.get(), bNeedDownload);
    if (bNeedDownload) {
        // The size is read first because std::move leaves entry null; recordResult has to run
        // before this branch for the same reason.
        const qint64 size = entry->size;
        data->pushMode(std::move(entry));
        if (size > 0)
            data->addNeedDownloadSize(size);
    } else {
        VYGameDownManager::instance()->addCheckedFileSize(entry->size, totalFileSize);
    }
    // The cached values decide here, not the fresh result: a file cached as present whose size has
    // changed since is downloaded, yet it was counted at the start and must not be counted twice.
    if (!countedAtStart(checkFrom, bFound, bCachedNeedDownload))
        VYGameDownManager::instance()->addCheckProgress(totalModelSize, false);
}

void VYGameFileSampleHashCheckThread::lookUpCachedResult(const QString &dest, bool &bFound, bool &bCachedNeedDownload)
{
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    if (checkFrom == VYCheckRepair)
        cached->findRepairCheckedFile(dest, bFound, bCachedNeedDownload);
    else
        cached->findCheckedFile(dest, bFound, bCachedNeedDownload);
}

void VYGameFileSampleHashCheckThread::recordResult(const VYGameFileMode *entry, bool bNeedDownload)
{
    VYGameFileCheckCachedManager *cached = VYGameFileCheckCachedManager::instance();
    if (checkFrom == VYCheckRepair)
        cached->addRepairGameFileCheckItem(entry, bNeedDownload, threadIndex);
    else
        cached->addGameFileCheckItem(entry, bNeedDownload, threadIndex);
}

// The start progress counted the cached results of the list's files: for a repair
// every result of the repair kind, otherwise the hash kind's results that need no
// download. Every other file is counted once, by the worker that checks it.
bool VYGameFileSampleHashCheckThread::countedAtStart(int checkFrom, bool bFound, bool bCachedNeedDownload)
{
    // A found result that asks for a download gives true here but false below, where the worker
    // counts the file after checking it.
    if (checkFrom == VYCheckRepair)
        return bFound;
    return bFound && !bCachedNeedDownload;
}

bool VYGameFileSampleHashCheckThread::CheckNeedDownFileModel(VYGameFileMode *entry, bool bFound,
                                                             bool bCachedNeedDownload)
{
    if (!entry)
        return false;
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    // One empty folder is tolerated, since isLocalFileValid rejects it and the other is still
    // tried; with both empty no copy can be found.
    if (installDir.isEmpty() && cacheDir.isEmpty())
        return true;
    // An answer of 0 makes the file count as present without the hash check below, but only while
    // a local version is recorded. Without one the normal check decides.
    if (VYAppInfo::instance()->isIgnoreDiffDownload()
        && VYGameFileDataManager::instance()->isIgnoreDirDiffNeedDownload(
               entry->dest, entry->size, installDir, bFound, bCachedNeedDownload, bSampleHashSwitch)
               == 0) {
        if (!VYGameFileManager::instance()->getLocalGameVersion().isEmpty()) {
            markPresent(entry);
            return false;
        }
        VY_LOG_I("local version empty!!!");
    }
    // The install folder comes first, and a valid copy there ends the search, so the cache copy is
    // then neither hashed nor marked as verified.
    for (const QString &folder : {installDir, cacheDir}) {
        if (isLocalFileValid(folder, entry->dest, entry->size, entry->md5, entry->sampleHash, bFound,
                             bCachedNeedDownload)) {
            // The move into the install folder takes only cache copies verified in this run and
            // deletes other listed ones, so a copy accepted here has to be marked.
            if (folder == cacheDir)
                VYGameFileDataManager::instance()->markCacheFileVerified(entry->dest, entry->md5);
            markPresent(entry);
            return false;
        }
    }
    return true;
}

void VYGameFileSampleHashCheckThread::markPresent(VYGameFileMode *entry)
{
    entry->doneSize = entry->size;
    VYGameFileDataManager::instance()->addLocalValidSize(entry->size);
}

bool VYGameFileSampleHashCheckThread::isLocalFileValid(const QString &folder, const QString &dest, qint64 size,
                                                       const QString &md5, const QString &sampleHash, bool bFound,
                                                       bool bCachedNeedDownload)
{
    // The md5 is required even when sampling is on and only sampleHash is compared.
    if (folder.isEmpty() || dest.isEmpty() || md5.isEmpty())
        return false;
    QString path;
    if (!VYFileUtil::joinRemote(folder, dest, &path))
        return false;
    const QFileInfo info(path);
    // The cheap size test spares a wrong file the hashing. An entry with a listed size of 0 never
    // passes, so it goes to the download queue without adding to the bytes to download.
    if (!info.isFile() || info.size() != size || size <= 0)
        return false;
    // A result of an earlier scan that needed no download is trusted while the size matches.
    if (bFound && !bCachedNeedDownload)
        return true;
    if (bSampleHashSwitch)
        return sampledHashMatches(path, size, sampleHash);
    return fullHashMatches(path, size, md5);
}

bool VYGameFileSampleHashCheckThread::sampledHashMatches(const QString &path, qint64 size, const QString &sampleHash)
{
    VYGameFileDataManager::noteFileHashed(path);
    const QByteArray hash = VYMd5::sampleFileHash(path, size, sampleBlockMaxSize, sampleNums);
    if (hash.isEmpty())
        return false;
    return QString::fromLatin1(hash).endsWith(sampleHash);
}

bool VYGameFileSampleHashCheckThread::fullHashMatches(const QString &path, qint64 size, const QString &md5)
{
    VYGameFileDataManager::noteFileHashed(path);
    char hash[VYMd5::kDigestTextSize];
    if (VYMd5::fileMd5(path, size, hash) != 0)
        return false;
    // The listed text is compared with the end of the digest, so a shorter value such as "9f3a"
    // matches a digest ending in those characters. isLocalFileValid has already refused an empty
    // md5.
    return QString::fromLatin1(hash).endsWith(md5);
}
