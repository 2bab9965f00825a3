/*
 * Holds the install folder, the installed version and the scan sizes in memory, and keeps the
 * first two in the preferences across runs. The constructor loads the stored values; a scan then
 * sets the sizes, and updateGameConfigInfo uses them to decide whether the remote version may
 * become the installed one. The members are shared between threads under m_mutex, which is held
 * only for short reads and writes. Disk work, signals and calls to other managers happen outside
 * it.
 */
#include "Game/VYGameFileManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFilePreference.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileDataManager.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char *const kInstallDirKey = "installDirPath";
const char *const kCurrentVersionKey = "currentVersion";

void reportSelfError(const QString &message)
{
    VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
}

// Runs whenever the tracking side asks for the version. It locks m_mutex, which is not recursive,
// so it must not be reached from code that already holds that lock.
QString installedVersionForReports()
{
    return VYGameFileManager::instance()->getLocalGameVersion();
}
}

VYGameFileManager *VYGameFileManager::instance()
{
    // Tracking records carry the installed version from now on. Registered only once
    // the object exists: a report sent while it is being built must not build it again.
    return VYSingleton<VYGameFileManager>::instance(
        [](VYGameFileManager *) { VYTrackReportThread::setGameVersionSource(&installedVersionForReports); });
}

VYGameFileManager::VYGameFileManager()
{
    initializeData();
}

QString VYGameFileManager::withoutTrailingSeparators(const QString &path)
{
    int length = path.size();
    // Stopping at length 1 keeps the root: "/games/a//" becomes "/games/a", "/" stays "/", and an
    // empty path stays empty.
    while (length > 1 && path.at(length - 1) == QLatin1Char('/'))
        --length;
    return path.left(length);
}

// A value that cannot be read leaves its member empty, and the rest of the class takes empty as
// "no folder chosen" or "no game installed".
void VYGameFileManager::initializeData()
{
    QString installDirectory;
    const bool hasInstallDirectory =
        VYFilePreference::instance()->read(QLatin1String(kInstallDirKey), installDirectory) == 0;
    QString version;
    const bool hasVersion = VYFilePreference::instance()->read(QLatin1String(kCurrentVersionKey), version) == 0;
    {
        QMutexLocker locker(&m_mutex);
        if (hasInstallDirectory)
            m_installDirectory = withoutTrailingSeparators(installDirectory);
        if (hasVersion)
            m_localVersion = version;
    }
    VY_LOG_I("Game Dir:%s", qUtf8Printable(installDirectory));
}

QString VYGameFileManager::getInstallDirectory()
{
    QMutexLocker locker(&m_mutex);
    return m_installDirectory;
}

void VYGameFileManager::setInstallDirectory(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // A folder loaded from the preferences counts as well, so after an install this call changes
    // nothing.
    if (!getInstallDirectory().isEmpty()) {
        VY_LOG_W("dir is exist");
        return;
    }
    QDir dir(folder);
    // QDir::mkdir creates only the last level, so the parent must exist. folder should be
    // absolute, since a relative name would be resolved against dir itself.
    if (!dir.exists() && !dir.mkdir(folder)) {
        reportSelfError(QStringLiteral("error install dir, %1 not exist").arg(folder));
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        // Checked again because the lock was free during the disk work: if two threads pass the
        // first check, the first to get here sets the folder and the other leaves without touching
        // the record.
        if (!m_installDirectory.isEmpty())
            return;
        m_installDirectory = folder;
    }
    writeInstallRecord(folder);
}

bool VYGameFileManager::replaceInstallDirectory(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QString stored;
    // Either sign is enough to refuse. The stored path is written by storeInstallPathOnce at the
    // end of a completed update, so from then on the folder can no longer be replaced.
    if (!getLocalGameVersion().isEmpty()
        || VYFilePreference::instance()->read(QLatin1String(kInstallDirKey), stored) == 0) {
        VY_LOG_W("game installed, install dir kept");
        return false;
    }
    QDir dir(folder);
    if (!dir.exists() && !dir.mkdir(folder)) {
        reportSelfError(QStringLiteral("error install dir, %1 not exist").arg(folder));
        return false;
    }
    {
        QMutexLocker locker(&m_mutex);
        m_installDirectory = folder;
    }
    writeInstallRecord(folder);
    VY_LOG_I("install dir replaced:%s", qUtf8Printable(folder));
    return true;
}

// Writes a small JSON object with the folder under "path". A failure is only reported: the folder
// in memory stays in use.
void VYGameFileManager::writeInstallRecord(const QString &folder)
{
    const QString cachePath = VYAppInfo::instance()->getCachePathWithGameIdAppId();
    if (cachePath.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("CachePathWithGameIdAppId is empty", -1);
        return;
    }
    const QString path = cachePath + QLatin1Char('/') + QLatin1String(kInstallRecordFileName);
    QJsonObject record;
    record.insert(QStringLiteral("path"), folder);
    if (!VYFileUtil::writeFileAtomically(path, QJsonDocument(record).toJson(QJsonDocument::Compact)))
        reportSelfError(QStringLiteral("open %1 fail").arg(path));
}

QString VYGameFileManager::getLocalGameVersion()
{
    QMutexLocker locker(&m_mutex);
    return m_localVersion;
}

void VYGameFileManager::setLocalSize(qint64 total, qint64 local)
{
    // A negative size is dropped before anything is stored, and then neither signal is sent, so a
    // listener gets no end-of-scan notice from such a call.
    if (total < 0 || local < 0) {
        VYEventReport::reportSelfErrorMessage("set local size unvalid", -1);
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        m_localSize = local;
        m_totalSize = total;
    }
    // Taken from the arguments, not the members, so the signal matches this scan even if
    // addLocalSize runs in between. A total of 100 with 60 local gives true; 0 and 0 gives false.
    const bool needUpdate = local < total;
    // Emitted with the lock released: a directly connected slot may call getTotalSize or
    // getLocalSize, which would deadlock on a held m_mutex.
    emit checkGameFilesResult(needUpdate);
    emit checkGameFinished();
    VY_LOG_I("total:%lld, local:%lld : update:%d", static_cast<long long>(total), static_cast<long long>(local),
             needUpdate ? 1 : 0);
}

void VYGameFileManager::addLocalSize(qint64 bytes)
{
    if (bytes <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    // Adds to the scan's result without a cap at m_totalSize and without a signal;
    // updateGameConfigInfo reads the sum later.
    m_localSize += bytes;
}

qint64 VYGameFileManager::getTotalSize()
{
    QMutexLocker locker(&m_mutex);
    return m_totalSize;
}

qint64 VYGameFileManager::getLocalSize()
{
    QMutexLocker locker(&m_mutex);
    return m_localSize;
}

void VYGameFileManager::setRemoteTotalSize(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_remoteTotalSize = bytes;
}

qint64 VYGameFileManager::getRemoteTotalSize()
{
    QMutexLocker locker(&m_mutex);
    return m_remoteTotalSize;
}

// Runs its checks in order (sizes, remote version, scanned list) and leaves at the first that
// fails, before any stored or cached value has changed.
void VYGameFileManager::updateGameConfigInfo()
{
    const qint64 total = getTotalSize();
    const qint64 local = getLocalSize();
    // A new version is recorded only for a complete install.
    if (local < total) {
        reportSelfError(QStringLiteral("download finished error, total(%1),download(%2)").arg(total).arg(local));
        return;
    }
    const QString remoteVersion = VYGameFileDataManager::instance()->getRemoteVersion();
    // An empty version must not be recorded, because replaceInstallDirectory reads it as no game
    // being installed.
    if (remoteVersion.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("download finished error, remote GameVersion is error", -1);
        VY_LOG_I("failed, attention:only finished Dowing and Moving to update local GameVersion:%s",
                 qUtf8Printable(remoteVersion));
        return;
    }
    // What was installed is what the last scan checked: the list of another version
    // (one that arrived after it, or an earlier one scanned before it came) is not.
    if (!VYGameFileDataManager::instance()->isScannedListOf(remoteVersion)) {
        reportSelfError(QStringLiteral("download finished error, file list of %1 not checked").arg(remoteVersion));
        return;
    }
    if (VYFilePreference::instance()->update(QLatin1String(kCurrentVersionKey), remoteVersion) != 0)
        VY_LOG_E("update GameVerison fail");
    VY_LOG_I("attention:only finished Dowing and Moving to update local GameVersion:%s", qUtf8Printable(remoteVersion));
    {
        QMutexLocker locker(&m_mutex);
        m_localVersion = remoteVersion;
    }
    storeInstallPathOnce();
}

void VYGameFileManager::storeInstallPathOnce()
{
    QString stored;
    // A path already stored wins and is never overwritten here, so later updates keep the folder
    // of the first install. initializeData reads the same key at the next start.
    if (VYFilePreference::instance()->read(QLatin1String(kInstallDirKey), stored) == 0) {
        VY_LOG_I("InstallPath already exist:%s", qUtf8Printable(stored));
        return;
    }
    const QString installDirectory = getInstallDirectory();
    if (VYFilePreference::instance()->update(QLatin1String(kInstallDirKey), installDirectory) == 0)
        VY_LOG_I("succeed in saving path:%s", qUtf8Printable(installDirectory));
    else
        VY_LOG_I("failed to save path:%s", qUtf8Printable(installDirectory));
}
