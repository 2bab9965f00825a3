/*
 * Works out folder paths from an override first, then the environment or Qt, then a default below
 * the home folder. An empty result means that no place was found, and callers must check for it
 * before appending a name. defaultInstallFolder builds on applicationDirPath and
 * roamingAppDataPath, so their overrides reach it too. userRuntimePath has no override and is the
 * one function here that creates a folder.
 */
#include "Platform/VYPlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QBasicMutex g_overrideMutex;
QString *g_applicationDir = nullptr;
QString *g_roamingAppData = nullptr;
QString *g_configHome = nullptr;

QString overrideOf(QString *value)
{
    QMutexLocker locker(&g_overrideMutex);
    return value ? *value : QString();
}

// Takes the pointer by reference so that the global itself changes. The old string is freed, and
// an empty path removes the override.
void setOverride(QString *&slot, const QString &path)
{
    QMutexLocker locker(&g_overrideMutex);
    delete slot;
    slot = path.isEmpty() ? nullptr : new QString(QDir::fromNativeSeparators(path));
}

// A real folder (not a link) that belongs to this user and that nobody else may use.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // No group or other bit may be set: 0700 passes, while 0750 leaves 050 and fails. Because of
    // lstat, a link to a folder is not a folder here.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // A relative value is ignored as if the variable were unset: XDG_DATA_HOME set to "data" still
    // gives .local/share below the home folder.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return QString();
    return home + QLatin1Char('/') + fallbackBelowHome;
}
}

QString VYPlatformPaths::applicationDirPath()
{
    const QString overridden = overrideOf(g_applicationDir);
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath();
}

QString VYPlatformPaths::applicationFilePath()
{
    return QCoreApplication::applicationFilePath();
}

QString VYPlatformPaths::roamingAppDataPath()
{
    const QString overridden = overrideOf(g_roamingAppData);
    if (!overridden.isEmpty())
        return overridden;
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString VYPlatformPaths::configHomePath()
{
    const QString overridden = overrideOf(g_configHome);
    if (!overridden.isEmpty())
        return overridden;
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

void VYPlatformPaths::setApplicationDirOverride(const QString &path)
{
    setOverride(g_applicationDir, path);
}

void VYPlatformPaths::setRoamingAppDataOverride(const QString &path)
{
    setOverride(g_roamingAppData, path);
}

void VYPlatformPaths::setConfigHomeOverride(const QString &path)
{
    setOverride(g_configHome, path);
}

QString VYPlatformPaths::userRuntimePath()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset, relative or shared folder is no error; the search goes on to the folder below the
    // temporary one.
    if (QDir::isAbsolutePath(fromEnvironment) && isPrivateFolder(QDir::cleanPath(fromEnvironment)))
        return QDir::cleanPath(fromEnvironment);
    const QString own = QDir::tempPath() + QStringLiteral("/vy-runtime-") + QString::number(::geteuid());
    // EEXIST is accepted because an earlier run normally left the folder there; isPrivateFolder
    // then decides whether it may be used. mkdir sets 0700 at creation, so the folder is at no
    // time open to others.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A name someone else made first (or a link) is never used.
    return isPrivateFolder(own) ? own : QString();
}

QString VYPlatformPaths::defaultInstallFolder(const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QString applicationDir = applicationDirPath();
    // Making an entry in a folder needs both the right to write to it and the right to pass
    // through it. The install folder itself is not created here.
    if (!applicationDir.isEmpty() && ::access(QFile::encodeName(applicationDir).constData(), W_OK | X_OK) == 0)
        return applicationDir + QLatin1Char('/') + name;
    const QString roaming = roamingAppDataPath();
    if (roaming.isEmpty())
        return QString();
    return roaming + QLatin1Char('/') + name;
}
