/*
 * Keeps the results of game file checks on disk, in two kinds, ordinary and repair, each spread
 * over kFileCount JSON files. The constructor loads them into lookup tables that tell whether a
 * file needed downloading at its last check. New results collect as pending items; a save moves
 * these into the stored table of one index and rewrites that file whole. They do not enter the
 * lookup tables, which keep what was loaded until the lists are dropped. Where a file mutex and
 * m_mutex are both needed, the file mutex comes first.
 */
#include "Game/VYGameFileCheckCachedManager.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileDataManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformOwnFile.h"
#include "System/VYSystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <vector>

namespace {
QJsonObject itemObject(const VYGameFileCheckItem &item)
{
    QJsonObject object;
    object.insert(QStringLiteral("dest"), item.dest);
    object.insert(QStringLiteral("md5"), item.md5);
    object.insert(QStringLiteral("sampleHash"), item.sampleHash);
    // A double holds whole numbers exactly up to 2^53, so sizes up to that are written without
    // loss.
    object.insert(QStringLiteral("size"), double(item.size));
    object.insert(QStringLiteral("isNeedDownload"), item.isNeedDownload);
    return object;
}

// Leaves isNeedDownload to the caller, which has to treat an absent field differently from a
// stored 0.
VYGameFileCheckItem itemFrom(const QJsonObject &element)
{
    VYGameFileCheckItem item;
    // Lists written by earlier versions may hold a dest as the server spelled it.
    item.dest = VYFileUtil::collapseSeparators(element.value(QLatin1String("dest")).toString());
    item.md5 = element.value(QLatin1String("md5")).toString();
    item.sampleHash = element.value(QLatin1String("sampleHash")).toString();
    item.size = VYGameFileMode::toInt64(element.value(QLatin1String("size")).toVariant());
    return item;
}

bool parseListObject(const QString &path, const QByteArray &content, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // isEmpty also refuses an object without members, which parses without error. A top-level
    // array with elements passes and yields an empty object, in which the callers then miss their
    // field. The output is set only on success.
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        VY_LOG_I("fail to parse json data:%s,:%s", qUtf8Printable(path), qUtf8Printable(error.errorString()));
        return false;
    }
    object = document.object();
    return true;
}
}

VYGameFileCheckCachedManager *VYGameFileCheckCachedManager::instance()
{
    return VYSingleton<VYGameFileCheckCachedManager>::instance();
}

VYGameFileCheckCachedManager::VYGameFileCheckCachedManager()
{
    const QString cacheFolder = VYSystem::instance()->getCacheDirectoryPath();
    // Without a cache folder the path stays empty: listFilePath then returns an empty path, reads
    // fail, and saves and removals return early.
    if (!cacheFolder.isEmpty())
        m_checkListDirPath = QStringLiteral("%1/%2").arg(cacheFolder, QLatin1String(kFolderName));
    if (!m_checkListDirPath.isEmpty() && (QDir(m_checkListDirPath).exists() || QDir().mkpath(m_checkListDirPath))) {
        // The ascending order matters: loadListFile takes a dest away from lower indexes only, so
        // the highest file holding it wins.
        for (int index = 0; index < kFileCount; ++index) {
            getLocalCheckedFileList(index);
            getLocalRepairCheckedFilelist(index);
        }
    }
    // With 0 as the last save time, the first item recorded for an index triggers a save once the
    // tick counter has reached kSaveIntervalMs.
    for (int index = 0; index < kFileCount; ++index)
        m_tickCountMap.insert(index, 0);
    const bool folderExists = !m_checkListDirPath.isEmpty() && QDir(m_checkListDirPath).exists();
    VY_LOG_I("bFoldExist:%d,path:%s", folderExists ? 1 : 0, qUtf8Printable(m_checkListDirPath));
}

QString VYGameFileCheckCachedManager::listFilePath(const QString &fileName, int index) const
{
    if (m_checkListDirPath.isEmpty())
        return QString();
    // Index 2 with the name list.json gives 2_list.json inside the folder, so each index has its
    // own file for each kind.
    return QStringLiteral("%1/%2_%3").arg(m_checkListDirPath).arg(index).arg(fileName);
}

bool VYGameFileCheckCachedManager::readListFile(const QString &path, QByteArray &content)
{
    content.clear();
    if (path.isEmpty())
        return false;
    // A list that is missing, or not a regular file within its size, reads as empty:
    // one that does not parse, as a damaged list does.
    return VYFileUtil::readRecord(path, VYFileUtil::kFileListRecordMaxBytes, content) != VYPlatformOwnFile::Unreadable;
}

// --- Start-up tables ---

void VYGameFileCheckCachedManager::getLocalCheckedFileList(int index)
{
    loadListFile(m_hash, index);
}

void VYGameFileCheckCachedManager::getLocalRepairCheckedFilelist(int index)
{
    loadListFile(m_repair, index);
}

void VYGameFileCheckCachedManager::loadListFile(Kind &kind, int index)
{
    const QString path = listFilePath(QLatin1String(kind.fileName), index);
    QByteArray content;
    // An unreadable file ends the load here and leaves the files of its kind in place. Content
    // that was read but does not parse, empty content included, removes them all below.
    if (!readListFile(path, content)) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return;
    }
    // A list that cannot be trusted costs every list of its kind.
    QJsonObject root;
    if (!parseListObject(path, content, root)) {
        removeKindFiles(kind);
        return;
    }
    const QJsonValue resources = root.value(QLatin1String("resources"));
    if (!resources.isArray()) {
        removeKindFiles(kind);
        VY_LOG_I("json does not contain resources or resources is not array");
        return;
    }
    const QJsonArray elements = resources.toArray();
    int needDownloadCount = 0;
    int presentCount = 0;
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        if (!element.contains(QLatin1String("dest"))) {
            VY_LOG_I("json does not contain dest");
            continue;
        }
        // A missing flag counts as download needed, and so does 1. Any other value, or one that is
        // not a number, counts as present, because toInt then returns 0.
        const bool needDownload = !element.contains(QLatin1String("isNeedDownload"))
                                  || element.value(QLatin1String("isNeedDownload")).toInt() == 1;
        VYGameFileCheckItem item = itemFrom(element);
        item.isNeedDownload = needDownload ? 1 : 0;
        kind.lastChecked.insert(item.dest, needDownload);
        // A dest also held by an earlier file keeps the later result, as the table does.
        for (int other = 0; other < index; ++other)
            kind.stored[other].remove(item.dest);
        kind.stored[index].insert(item.dest, item);
        ++(needDownload ? needDownloadCount : presentCount);
    }
    VY_LOG_I("%stotalSize:%d,mapSize:%d,needDownloadCount:%d,DoNotNeedDownloadCount:%d", kind.logPrefix,
             int(elements.size()), int(kind.lastChecked.size()), needDownloadCount, presentCount);
}

// --- Lookups ---

void VYGameFileCheckCachedManager::findCheckedFile(const QString &dest, bool &bFound, bool &bCachedNeedDownload)
{
    findIn(m_hash, dest, bFound, bCachedNeedDownload);
}

void VYGameFileCheckCachedManager::findRepairCheckedFile(const QString &dest, bool &bFound, bool &bCachedNeedDownload)
{
    findIn(m_repair, dest, bFound, bCachedNeedDownload);
}

// Sets the outputs only on a hit. On an empty dest or a miss both keep the caller's values, so the
// caller must set bFound to false beforehand.
void VYGameFileCheckCachedManager::findIn(const Kind &kind, const QString &dest, bool &bFound,
                                          bool &bCachedNeedDownload)
{
    if (dest.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    const auto found = kind.lastChecked.constFind(dest);
    if (found == kind.lastChecked.constEnd())
        return;
    bFound = true;
    bCachedNeedDownload = found.value();
}

// Counts in the loaded table, so results recorded since the start are not included.
qint64 VYGameFileCheckCachedManager::cachedGoodFileCount()
{
    QMutexLocker locker(&m_mutex);
    qint64 count = 0;
    for (const bool needDownload : qAsConst(m_hash.lastChecked)) {
        if (!needDownload)
            ++count;
    }
    return count;
}

qint64 VYGameFileCheckCachedManager::repairCachedFileCount()
{
    QMutexLocker locker(&m_mutex);
    // Counts every loaded repair entry, whether it needed downloading or not, unlike
    // cachedGoodFileCount.
    return m_repair.lastChecked.size();
}

// --- Recording and saving ---

int VYGameFileCheckCachedManager::addGameFileCheckItem(const VYGameFileMode *entry, bool bNeedDownload, int threadIndex)
{
    return addItem(m_hash, entry, bNeedDownload, threadIndex);
}

int VYGameFileCheckCachedManager::addRepairGameFileCheckItem(const VYGameFileMode *entry, bool bNeedDownload,
                                                            int threadIndex)
{
    return addItem(m_repair, entry, bNeedDownload, threadIndex);
}

// Returns -1 only for a null entry. A dest already recorded is logged and skipped, and the call
// still returns 0.
int VYGameFileCheckCachedManager::addItem(Kind &kind, const VYGameFileMode *entry, bool bNeedDownload, int threadIndex)
{
    if (!entry)
        return -1;
    bool saveNow = false;
    {
        QMutexLocker locker(&m_mutex);
        // A save empties pendingItems but not pendingDests, so the first result for a dest stands,
        // even after it was written, until clearPendingItems runs.
        if (kind.pendingDests.contains(entry->dest)) {
            VY_LOG_I("exist localCached Model:%s", qUtf8Printable(entry->dest));
        } else {
            VYGameFileCheckItem item;
            item.md5 = entry->md5;
            item.sampleHash = entry->sampleHash;
            item.dest = entry->dest;
            item.size = entry->size;
            item.isNeedDownload = bNeedDownload ? 1 : 0;
            kind.pendingItems.append(item);
            kind.pendingDests.insert(entry->dest, entry->dest);
        }
        // Both kinds share this time, so saving an ordinary result also puts off the next timed
        // save of a repair result for the same index.
        const quint32 lastSave = m_tickCountMap.value(threadIndex, 0);
        if (quint32(VYCommonUtil::tickCount() - lastSave) >= kSaveIntervalMs) {
            // Stamped under the lock before the save begins, so another call for this index does
            // not start a second save while the first is writing.
            m_tickCountMap.insert(threadIndex, VYCommonUtil::tickCount());
            saveNow = true;
        }
    }
    // Runs after m_mutex is released, because saveItems takes the file mutex and then m_mutex
    // again.
    if (saveNow)
        saveItems(kind, threadIndex);
    return 0;
}

// A result recorded within the interval stays pending, so the end of a scan needs this call, or
// the repair one, to get the last results onto disk.
void VYGameFileCheckCachedManager::saveGameFileItemToFile(int index)
{
    saveItems(m_hash, index);
}

void VYGameFileCheckCachedManager::saveRepairGameItemToFile(int index)
{
    saveItems(m_repair, index);
}

void VYGameFileCheckCachedManager::saveItems(Kind &kind, int index)
{
    // The index selects an element of m_fileMutex and of the stored tables. One out of range saves
    // nothing, and the items stay pending.
    if (index < 0 || index >= kFileCount)
        return;
    // Held until the file is written, so two saves of one index cannot finish in the wrong order
    // and leave the older list on disk.
    QMutexLocker fileLocker(&m_fileMutex[index]);
    const QString path = listFilePath(QLatin1String(kind.fileName), index);
    if (path.isEmpty())
        return;
    // The workers wait on m_mutex: it is held only while the results are copied.
    const QList<VYGameFileCheckItem> items = takePendingInto(kind, index);
    QJsonArray resources;
    for (const VYGameFileCheckItem &item : items)
        resources.append(itemObject(item));
    if (&kind == &m_hash)
        VY_LOG_I("totalSize:%d", int(resources.size()));

    QJsonObject versionInfo;
    // checkHashCacheAccSwitchAndIsCrossVersion later compares this version to decide whether the
    // lists still fit the game.
    versionInfo.insert(QStringLiteral("version"), VYGameFileDataManager::instance()->getRemoteVersion());
    QJsonObject root;
    root.insert(QStringLiteral("resources"), resources);
    root.insert(QStringLiteral("check_game_version_info"), versionInfo);
    // Replaced whole: a crash while writing leaves the earlier results in place.
    if (!VYFileUtil::writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        VY_LOG_I("fail to write :%s", qUtf8Printable(path));
}

// Moves all pending items, whichever thread recorded them, into the table of this index and out of
// the other tables, so that a dest is stored once. The returned list also holds the items stored
// earlier, because the file is replaced whole.
QList<VYGameFileCheckItem> VYGameFileCheckCachedManager::takePendingInto(Kind &kind, int index)
{
    QMutexLocker locker(&m_mutex);
    for (const VYGameFileCheckItem &item : qAsConst(kind.pendingItems)) {
        for (int other = 0; other < kFileCount; ++other) {
            if (other != index)
                kind.stored[other].remove(item.dest);
        }
        kind.stored[index].insert(item.dest, item);
    }
    kind.pendingItems.clear();
    return kind.stored[index].values();
}

// Clearing the dests along with the items is what lets a file be recorded again.
void VYGameFileCheckCachedManager::clearPendingItems()
{
    QMutexLocker locker(&m_mutex);
    for (Kind *kind : {&m_hash, &m_repair}) {
        kind->pendingItems.clear();
        kind->pendingDests.clear();
    }
}

// --- Dropping the lists ---

void VYGameFileCheckCachedManager::removeLocalCachedCheckFileAndRepairCheckFile()
{
    // No save may write a list back after it is removed.
    std::vector<std::unique_ptr<QMutexLocker>> fileLockers;
    // Takes the file mutexes first and m_mutex after them, the order saveItems follows. The
    // opposite order could deadlock with a save that holds its file mutex and waits for m_mutex.
    for (QMutex &fileMutex : m_fileMutex)
        fileLockers.push_back(std::make_unique<QMutexLocker>(&fileMutex));
    QMutexLocker locker(&m_mutex);
    removeHashCacheFiles();
    removeRepairCacheFiles();
    const int hashCount = m_hash.lastChecked.size();
    const int repairCount = m_repair.lastChecked.size();
    const int tickCount = m_tickCountMap.size();
    m_hash.lastChecked.clear();
    m_repair.lastChecked.clear();
    // An index missing from the map reads as 0, so the save interval starts over as it does after
    // construction.
    m_tickCountMap.clear();
    VY_LOG_I("LastCheckedFile size:[%d],RepairLastCheckedFile size:[%d],tickCountMap Size:[%d]", hashCount,
             repairCount, tickCount);
}

void VYGameFileCheckCachedManager::removeHashCacheFiles()
{
    removeKindFiles(m_hash);
}

void VYGameFileCheckCachedManager::removeRepairCacheFiles()
{
    removeKindFiles(m_repair);
}

// Takes no lock itself: removeLocalCachedCheckFileAndRepairCheckFile already holds them all when
// it gets here. It drops the files and stored tables; the lookup table is left to that caller.
void VYGameFileCheckCachedManager::removeKindFiles(Kind &kind)
{
    for (int index = 0; index < kFileCount; ++index) {
        removeCachedFile(listFilePath(QLatin1String(kind.fileName), index));
        kind.stored[index].clear();
    }
}

void VYGameFileCheckCachedManager::removeCachedFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (!QFile::exists(path)) {
        VY_LOG_I("path not exist:%s", qUtf8Printable(path));
        return;
    }
    VYFileUtil::deleteFile(path);
}

// Sets version only when the file holds one. Otherwise it keeps the caller's text, so an empty
// string passed in still means unknown afterwards.
void VYGameFileCheckCachedManager::getGameCheckFileVerion(const QString &fileName, int index, QString &version)
{
    const QString path = listFilePath(fileName, index);
    QByteArray content;
    if (!readListFile(path, content)) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return;
    }
    QJsonObject root;
    if (!parseListObject(path, content, root))
        return;
    const QJsonValue info = root.value(QLatin1String("check_game_version_info"));
    if (!info.isObject())
        return;
    const QJsonObject versionInfo = info.toObject();
    if (versionInfo.contains(QLatin1String("version")))
        version = versionInfo.value(QLatin1String("version")).toString();
    else
        VY_LOG_I("%s not contains version", qUtf8Printable(fileName));
}

void VYGameFileCheckCachedManager::checkHashCacheAccSwitchAndIsCrossVersion(const QString &remoteVersion,
                                                                          bool bHashCacheAccSwitch)
{
    if (!bHashCacheAccSwitch) {
        // Pending results are dropped as well, or the next save would write them into a new list.
        clearPendingItems();
        removeLocalCachedCheckFileAndRepairCheckFile();
        VY_LOG_I("bHashCacheAccSwitch:%d", 0);
        return;
    }
    // With nothing to compare against, the lists are kept.
    if (remoteVersion.isEmpty()) {
        VY_LOG_I("remoteVersion is null or empty");
        return;
    }
    QString hashVersion;
    QString repairHashVersion;
    {
        // The block must end before the removal below, which locks m_mutex itself after the file
        // mutexes.
        QMutexLocker locker(&m_mutex);
        // Index 0 stands for all files of its kind here; the versions in the other files are not
        // compared.
        getGameCheckFileVerion(QLatin1String(kHashFileName), 0, hashVersion);
        getGameCheckFileVerion(QLatin1String(kRepairFileName), 0, repairHashVersion);
    }
    // An unknown version is no mismatch, so a missing list alone removes nothing. With 1.2 in the
    // ordinary list, none in the repair list and 1.3 remote, both kinds are dropped.
    const bool crossVersion = (!hashVersion.isEmpty() && hashVersion != remoteVersion)
                              || (!repairHashVersion.isEmpty() && repairHashVersion != remoteVersion);
    if (crossVersion) {
        clearPendingItems();
        removeLocalCachedCheckFileAndRepairCheckFile();
    }
    VY_LOG_I("bHashCacheAccSwitch:%d,bHandle:%d,hashVer:%s,repairHashVer:%s,remoteVer:%s", 1, crossVersion ? 1 : 0,
             qUtf8Printable(hashVersion), qUtf8Printable(repairHashVersion), qUtf8Printable(remoteVersion));
}
