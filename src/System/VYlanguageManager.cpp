#include "System/VYlanguageManager.h"

#include "Common/VYSingleton.h"
#include "System/VYLauncherSetting.h"

VYlanguageManager *VYlanguageManager::instance()
{
    return VYSingleton<VYlanguageManager>::instance();
}

// Placeholder until the translations land: only the settings are read.
void VYlanguageManager::installTranslator()
{
    VYLauncherSetting::instance()->languageIndex();
}
