#pragma once

#include <QString>

// The launcher's own settings and the single-instance check.
class VYLauncherSetting
{
public:
    static VYLauncherSetting *instance();

    int languageIndex() const { return m_languageIndex; }

    // True when another launcher runs (its window has been asked to the front);
    // false when this process is now the one launcher.
    bool isRunning();

private:
    template <typename> friend class VYSingleton;
    VYLauncherSetting() = default;

    int m_languageIndex = 1;
};
