/*
 * Collects which files of an ignore list need a download and which do not, and writes the two
 * groups as JSON reports into the cache folder. The add methods fill two lists that grow until
 * clearIgnoreDiffList empties them, so a new comparison should start with that call and end with
 * exportIgnoreDiffListFile. The reports also name the previous and current game lists, taken from
 * the model and the local cache info set beforehand. All of this state is guarded by m_mutex.
 */
#include "Game/VYGameListDiffManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "System/VYSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <new>

namespace {
QJsonObject gameInfoObject(const VYGameListInfo &info)
{
    QJsonObject object;
    object.insert(QStringLiteral("fileName"), info.fileName);
    object.insert(QStringLiteral("md5"), info.md5);
    object.insert(QStringLiteral("version"), info.version);
    return object;
}
}

VYGameListDiffManager *VYGameListDiffManager::instance()
{
    return VYSingleton<VYGameListDiffManager>::instance();
}

void VYGameListDiffManager::setGameIgnoreResDiffData(const QJsonObject *defaultObject)
{
    if (!defaultObject) {
        VY_LOG_I("pJsonGameData == null");
        return;
    }
    // Built before the lock is taken, so other threads wait only for the pointer swap. If the
    // allocation fails, the earlier model stays in place.
    std::shared_ptr<const VYGameIgnoreResDiffModel> model(new (std::nothrow) VYGameIgnoreResDiffModel(defaultObject));
    if (!model)
        return;
    QMutexLocker locker(&m_mutex);
    m_model = std::move(model);
}

std::shared_ptr<const VYGameIgnoreResDiffModel> VYGameListDiffManager::getGameIgnoreResDiffModel()
{
    QMutexLocker locker(&m_mutex);
    // The caller gets a share of the model, so it stays valid after setGameIgnoreResDiffData
    // installs another one; being const, it can be read without the lock.
    return m_model;
}

void VYGameListDiffManager::addIgnoreNeedUpdateFile(const QString &path, qint64 size)
{
    QMutexLocker locker(&m_mutex);
    if (path.isEmpty()) {
        VY_LOG_I("addIgnoreNeedUpdateFile empty!!!");
        return;
    }
    // The path is listed even when its size is not positive; only the total skips it. Sizes 100, 0
    // and 50 give three paths and a total of 150. Repeated paths are not filtered out and count
    // each time.
    m_needUpdateFiles.append(path);
    if (size > 0)
        m_needUpdateTotalSize += size;
    else
        VY_LOG_I("%s, fileSize=%lld", qUtf8Printable(path), static_cast<long long>(size));
}

void VYGameListDiffManager::addIgnoreNoNeedUpdateFile(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    if (path.isEmpty()) {
        VY_LOG_I("addIgnoreNoNeedUpdateFile empty!!!");
        return;
    }
    m_noNeedUpdateFiles.append(path);
}

// Resets both lists and the total together, so the total keeps matching its list. The model and
// the local cache info stay for the next export.
void VYGameListDiffManager::clearIgnoreDiffList()
{
    QMutexLocker locker(&m_mutex);
    m_needUpdateFiles.clear();
    m_noNeedUpdateFiles.clear();
    m_needUpdateTotalSize = 0;
}

void VYGameListDiffManager::exportIgnoreDiffListFile()
{
    // Held across both writes, so the two reports and the logged counts describe the same state;
    // the add methods wait meanwhile.
    QMutexLocker locker(&m_mutex);
    saveIgnoreDiffFile(QLatin1String(kNeedDownloadFileName));
    saveIgnoreDiffFile(QLatin1String(kNoNeedDownloadFileName));
    VY_LOG_I("igonreList: needDownload fileNums:%d, no needDownload fileNums:%d", int(m_needUpdateFiles.size()),
             int(m_noNeedUpdateFiles.size()));
}

void VYGameListDiffManager::setLocalCacheGameInfo(const VYGameListInfo &info)
{
    QMutexLocker locker(&m_mutex);
    m_localCacheInfo = info;
}

// Must be called with m_mutex held: it reads the lists, the model and the cache info without
// locking. The file name also selects the content, so a name other than the two known ones is
// turned away.
void VYGameListDiffManager::saveIgnoreDiffFile(const QString &name)
{
    if (name.isEmpty()) {
        VY_LOG_I("saveIgnoreDiffFile fileName empty !!!");
        return;
    }
    const bool needList = name == QLatin1String(kNeedDownloadFileName);
    if (!needList && name != QLatin1String(kNoNeedDownloadFileName)) {
        VY_LOG_I("%s, unkown ignoreDiff type", qUtf8Printable(name));
        return;
    }
    const QString folder = VYSystem::instance()->getCacheDirectoryPath();
    const QString path = QStringLiteral("%1/%2").arg(folder, name);
    VY_LOG_I("save ignoreDiff file:%s", qUtf8Printable(path));
    // Without this check an empty folder would leave "/" plus the name, a path in the root
    // directory.
    if (folder.isEmpty()) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return;
    }

    QJsonObject root;
    if (m_model) {
        // The locally cached list, when its info is complete, takes precedence over the model's
        // previous one. The log below prints both, which shows where the reported values came
        // from.
        const VYGameListInfo &previous = m_localCacheInfo.isComplete() ? m_localCacheInfo : m_model->previousGameInfo;
        root.insert(QStringLiteral("previousGameInfo"), gameInfoObject(previous));
        root.insert(QStringLiteral("currentGameInfo"), gameInfoObject(m_model->currentGameInfo));
        const VYGameListInfo &modelPrevious = m_model->previousGameInfo;
        const VYGameListInfo &current = m_model->currentGameInfo;
        VY_LOG_I("previous: fileName:%s,md5:%s,version:%s  current: fileName:%s,md5:%s,version:%s, localCache: "
                 "fileName:%s,md5:%s,version:%s",
                 qUtf8Printable(modelPrevious.fileName), qUtf8Printable(modelPrevious.md5),
                 qUtf8Printable(modelPrevious.version), qUtf8Printable(current.fileName), qUtf8Printable(current.md5),
                 qUtf8Printable(current.version), qUtf8Printable(m_localCacheInfo.fileName),
                 qUtf8Printable(m_localCacheInfo.md5), qUtf8Printable(m_localCacheInfo.version));
    } else {
        // The same keys are written with the values of a default VYGameListInfo, so a reader finds
        // the same structure with or without a model.
        root.insert(QStringLiteral("previousGameInfo"), gameInfoObject(VYGameListInfo()));
        root.insert(QStringLiteral("currentGameInfo"), gameInfoObject(VYGameListInfo()));
        VY_LOG_I("%s,GameIgnoreResDiffModel is null", qUtf8Printable(name));
    }
    if (needList) {
        root.insert(QStringLiteral("res_diff_need_download"), QJsonArray::fromStringList(m_needUpdateFiles));
        // Stored as a double, the number type of JSON in Qt, which is exact for whole numbers up
        // to 2^53. Only this report carries a total, since no sizes are collected for the other
        // list.
        root.insert(QStringLiteral("res_diff_file_total_size_need_download"), double(m_needUpdateTotalSize));
    } else {
        root.insert(QStringLiteral("res_diff_no_need_download"), QJsonArray::fromStringList(m_noNeedUpdateFiles));
    }
    // The old report stays whole until the new one is complete.
    if (!VYFileUtil::writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        VY_LOG_I("fail to write :%s", qUtf8Printable(name));
}
