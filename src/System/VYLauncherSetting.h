#pragma once

#include <QString>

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

    // Gives the installer its owner's execute bit, starts it detached with the single
    // argument "install" and ends the event loop: true. An empty path, a missing file
    // or a failed start is reported and the launcher keeps running: false.
    bool restartAfterInstall(const QString &installerPath);

    // True when another launcher runs (its window has been asked to the front);
    // false when this process is now the one launcher.
    bool isRunning();

private:
    template <typename> friend class VYSingleton;
    VYLauncherSetting();

    void readPreferences();
    void readAutoStart();
    static void updatePreference(const char *key, const QString &value);

    bool m_autoStart = false;
    bool m_exit = true;
    QString m_language;
    int m_languageIndex = 1;
};
