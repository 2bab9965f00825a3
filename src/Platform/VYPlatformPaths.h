#pragma once

#include <QString>

// Where the operating system keeps the launcher's folders. Tests point the roots at
// a temporary folder before the first service asks for them.
class VYPlatformPaths
{
public:
    // Folder of the executable ("/" separators).
    static QString applicationDirPath();
    // Full path of the running executable.
    static QString applicationFilePath();
    // The roaming application-data folder: $XDG_DATA_HOME, else ~/.local/share.
    static QString roamingAppDataPath();
    // The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
    static QString configHomePath();
    // A folder only this user can reach, for sockets and other per-user names:
    // $XDG_RUNTIME_DIR when it is ours and closed to others, else a 0700 folder of our
    // own below the temporary folder. Empty when neither can be had.
    static QString userRuntimePath();
    // Where a new game installs by default: <application folder>/<name> when this user
    // may write to the application folder, else <roaming application-data folder>/<name>
    // (a launcher installed for all users has a read-only folder). Empty without either.
    static QString defaultInstallFolder(const QString &name);

    static void setApplicationDirOverride(const QString &path);
    static void setRoamingAppDataOverride(const QString &path);
    static void setConfigHomeOverride(const QString &path);
};
