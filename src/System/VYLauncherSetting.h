#pragma once

#include <QString>

class QFile;

// The launcher's own settings: start at login, whether closing the main window quits,
// the stored interface-language name and the language index. Read once when first
// asked for, each change written straight back. Also restarts into a downloaded
// installer and carries the single-instance check. GUI thread only.
class VYLauncherSetting
{
public:
    static VYLauncherSetting *instance();

    bool isAutoStart() const { return m_autoStart; }
    // Writes or removes the login autostart entry of this executable.
    void setAutoStart(bool autoStart);

    bool isExit() const { return m_exit; }
    void setExit(bool exit);

    QString language() const { return m_language; }
    // An empty name changes nothing.
    void setLanguage(const QString &language);

    int languageIndex() const { return m_languageIndex; }

    enum InstallerStart { Started = 0, NoInstaller = -1, InstallerRefused = -2, StartFailed = -3 };
    // Starts the downloaded installer. Just before the start the file is opened without
    // following a link, its MD5 checked against installerMd5 on that descriptor (a file
    // of more than installerMaxBytes, the release's byte limit, is not read) and its
    // owner's execute bit set through it; only a file that passed, and that the path
    // still names, is started detached with the single argument "install", and the
    // event loop ends: Started. Otherwise the launcher keeps running and the failure is
    // reported: NoInstaller (empty path, no file), InstallerRefused (a link, not a
    // regular file, larger than the limit, another MD5, replaced meanwhile) or
    // StartFailed.
    int restartAfterInstall(const QString &installerPath, const QString &installerMd5, qint64 installerMaxBytes);
    // Tests: runs between the installer's check and its start.
    static inline void (*s_afterInstallerCheck)(const QString &installerPath) = nullptr;

    // True when another launcher runs (its window has been asked to the front);
    // false when this process is now the one launcher.
    bool isRunning();

private:
    template <typename> friend class VYSingleton;
    VYLauncherSetting();

    void readPreferences();
    void readAutoStart();
    static void updatePreference(const char *key, const QString &value);
    static int checkInstaller(QFile &installer, const QString &installerPath, const QString &installerMd5,
                              qint64 installerMaxBytes);
    static int reportInstallerFailure(const QString &installerPath, const char *what, int result);

    bool m_autoStart = false;
    bool m_exit = true;
    QString m_language;
    int m_languageIndex = 1;
};
