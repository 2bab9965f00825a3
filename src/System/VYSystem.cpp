/*
 * Works out the launcher's folders on first use, creates most of them and remembers the paths. A
 * getter copies the remembered value under the mutex, does its file work without the lock, and
 * stores the result; two threads may therefore do the same work twice, but no thread waits on
 * another's disk access. An empty string means failure throughout and is what an unset field
 * holds, so a failed getter tries again on its next call. The game cache folder is the special
 * case: it can be chosen through setGameCachedDirectoryPath(), and it must not overlap the install
 * folder.
 */
#include "System/VYSystem.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformPaths.h"
#include "Report/VYEventReport.h"
#include "System/VYAppInfo.h"

#include <QDir>

namespace {

// mkpath() also creates missing parent folders.
bool ensureFolderTree(const QString &path)
{
    QDir dir(path);
    return dir.exists() || dir.mkpath(path);
}

// For app id 4 the name is "G4".
QString gameCacheFolderName(int appId)
{
    return QStringLiteral("G") + QString::number(appId);
}
}

VYSystem *VYSystem::instance()
{
    return VYSingleton<VYSystem>::instance();
}

// The field comes in by reference so that the copy is made while the lock is held; passed by
// value, it would be read before the lock is taken.
QString VYSystem::stored(const QString &field)
{
    QMutexLocker locker(&m_pathMutex);
    return field;
}

void VYSystem::store(QString &field, const QString &value)
{
    QMutexLocker locker(&m_pathMutex);
    field = value;
}

// Keeps a value another thread stored meanwhile; returns the value that holds.
QString VYSystem::storeIfEmpty(QString &field, const QString &value)
{
    QMutexLocker locker(&m_pathMutex);
    if (field.isEmpty())
        field = value;
    return field;
}

QString VYSystem::getApplicationDirPath()
{
    QString path = stored(m_applicationDirPath);
    // Threads that get here together ask for the same path, so it does not matter whose store
    // comes last.
    if (path.isEmpty()) {
        path = VYPlatformPaths::applicationDirPath();
        store(m_applicationDirPath, path);
    }
    return path;
}

QString VYSystem::getCacheDirectoryPath()
{
    const QString known = stored(m_cacheDirectoryPath);
    if (!known.isEmpty())
        return known;
    const QString applicationDir = getApplicationDirPath();
    if (applicationDir.isEmpty())
        return QString();
    const QString path = applicationDir + QStringLiteral("/vy_game_cache");
    // Stored only once the folder is there, so callers never receive a remembered path whose
    // creation failed.
    if (!VYFileUtil::ensureFolder(path))
        return QString();
    store(m_cacheDirectoryPath, path);
    return path;
}

// Only joins the names; the file itself is neither created nor looked for.
QString VYSystem::getCacheFilePath(const QString &fileName)
{
    const QString folder = getCacheDirectoryPath();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + fileName;
}

QString VYSystem::getAppDataPath()
{
    const QString known = stored(m_appDataPath);
    if (!known.isEmpty())
        return known;
    const QString roaming = VYPlatformPaths::roamingAppDataPath();
    if (roaming.isEmpty())
        return QString();
    const QString path = roaming + QStringLiteral("/VYInstall_tavi");
    if (!ensureFolderTree(path))
        return QString();
    store(m_appDataPath, path);
    return path;
}

QString VYSystem::getImageDirectoryPath()
{
    const QString known = stored(m_imageDirectoryPath);
    if (!known.isEmpty())
        return known;
    VYAppInfo *info = VYAppInfo::instance();
    return getImageDirectoryPathFor(info->getGameId(), info->getAppId());
}

// Takes the ids as parameters and never calls VYAppInfo::instance(), so it can run without that
// object. The first successful call fixes the folder: later calls return it whatever ids they
// pass.
QString VYSystem::getImageDirectoryPathFor(const QString &gameId, int appId)
{
    const QString known = stored(m_imageDirectoryPath);
    if (!known.isEmpty())
        return known;
    QString path = getAppDataPath();
    if (path.isEmpty())
        return QString();
    if (!gameId.isEmpty()) {
        path += QLatin1Char('/') + gameId;
        if (!VYFileUtil::ensureFolder(path)) {
            VY_LOG_E("error of path");
            return QString();
        }
    }
    // Game id "V143" and app id 4 give "V143/C4/images" below the app data folder; with an empty
    // game id it is "C4/images". Each level is made before the next is appended.
    path += QStringLiteral("/C") + QString::number(appId);
    if (!VYFileUtil::ensureFolder(path)) {
        VY_LOG_E("error of path");
        return QString();
    }
    path += QStringLiteral("/images");
    if (VYFileUtil::ensureFolder(path))
        store(m_imageDirectoryPath, path);
    else
        VY_LOG_E("error of path");
    // Read back instead of returning path: after a failure this is empty, unless another thread
    // has stored a folder meanwhile.
    return stored(m_imageDirectoryPath);
}

QString VYSystem::getGameDirectoryPath()
{
    const QString known = stored(m_gameCachedPath);
    if (!known.isEmpty())
        return known;
    const QString applicationDir = getApplicationDirPath();
    if (applicationDir.isEmpty())
        return QString();
    const QString name = gameCacheFolderName(VYAppInfo::instance()->getAppId());
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    VY_LOG_I("GameDir :%s", qUtf8Printable(installDir));

    // The cache folder goes beside the install folder: "/games/Ash" with app id 4 gives
    // "/games/G4". An install path without a slash, the empty one included, falls back to the
    // application folder.
    const int slash = installDir.lastIndexOf(QLatin1Char('/'));
    const QString path = slash < 0 ? applicationDir + QLatin1Char('/') + name
                                   : installDir.left(slash) + QLatin1Char('/') + name;
    const QString prepared = prepareGameCacheFolder(installDir, path);
    if (prepared.isEmpty())
        return QString();
    // Runs after the folder is prepared and before it is stored, so a test can make a competing
    // choice in that gap.
    if (auto hook = s_beforeStoreGameDirectoryForTest.load())
        hook();
    // A folder chosen meanwhile (setGameCachedDirectoryPath) wins over this default.
    const QString kept = storeIfEmpty(m_gameCachedPath, prepared);
    VY_LOG_I("GameCachedDir :%s", qUtf8Printable(kept));
    return kept;
}

// Unlike getGameDirectoryPath(), this has no fallback to the application folder: a path without a
// slash gives an empty result, which the setter treats as a refusal.
QString VYSystem::gameCachePathBeside(const QString &installDir)
{
    const int slash = installDir.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return installDir.left(slash) + QLatin1Char('/') + gameCacheFolderName(VYAppInfo::instance()->getAppId());
}

// The two kinds of failure differ. An empty path or one without a slash returns before anything is
// stored and keeps the earlier cache folder; a folder that overlaps or cannot be made clears it.
// With the field empty, getGameDirectoryPath() works out its default again on the next call.
bool VYSystem::setGameCachedDirectoryPath(const QString &installDir)
{
    if (installDir.isEmpty()) {
        VY_LOG_I("Game CachedPath cannot empty!!!");
        return false;
    }
    const QString path = gameCachePathBeside(installDir);
    if (path.isEmpty()) {
        VY_LOG_E("GameInstallDir:%s, changeGameCached Failed", qUtf8Printable(installDir));
        return false;
    }
    const QString prepared = prepareGameCacheFolder(installDir, path);
    // A refused folder leaves no cache folder behind: nothing may run on it.
    store(m_gameCachedPath, prepared);
    if (prepared.isEmpty())
        return false;
    VY_LOG_I("succeed in set GameCachePath:%s", qUtf8Printable(prepared));
    return true;
}

QString VYSystem::prepareGameCacheFolder(const QString &installDir, const QString &path)
{
    // Compared before anything is made or removed: a link named like the cache folder
    // may be the install folder itself.
    if (!checkInstallDirAgainstCache(installDir, path))
        return QString();
    // The callers report the missing folder.
    if (!VYFileUtil::makeRealFolder(path)) {
        VY_LOG_E("game cache dir cannot be made:%s", qUtf8Printable(path));
        return QString();
    }
    return path;
}

// True means the two folders are separate. An overlap is also sent as an error event, so callers
// need not report it again.
bool VYSystem::checkInstallDirAgainstCache(const QString &installDir, const QString &cacheDir)
{
    if (!VYFileUtil::foldersOverlap(installDir, cacheDir))
        return true;
    VY_LOG_E("install dir:%s overlaps game cache dir:%s", qUtf8Printable(installDir), qUtf8Printable(cacheDir));
    VYEventReport::reportSelfErrorMessage("install dir overlaps game cache dir", -1);
    return false;
}

QString VYSystem::getAnimateBgResPath()
{
    const QString known = stored(m_animateBgPath);
    if (!known.isEmpty())
        return known;
    const QString path = getCacheFilePath(QStringLiteral("animate_bg"));
    if (path.isEmpty())
        return QString();
    // The folder is created inside the argument of the log call, so this line does real work and
    // must not be dropped as mere logging.
    if (!QDir(path).exists())
        VY_LOG_I("make animate dir:%d", ensureFolderTree(path) ? 1 : 0);
    store(m_animateBgPath, path);
    return path;
}

// Built anew on each call and not checked for existence.
QString VYSystem::getExternalProcessPath()
{
    const QString applicationDir = getApplicationDirPath();
    if (applicationDir.isEmpty())
        return QString();
    return applicationDir + QStringLiteral("/VYInstallExternal.exe");
}
