#include "System/VYlanguageManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "System/VYLauncherSetting.h"

#include <QCoreApplication>
#include <QTranslator>

// The translations are embedded in the static core library: its resources have to be
// registered by name before the first lookup.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(lanague);
}

namespace {
// One translator for the whole process, made before main and never freed.
QTranslator *const g_translator = new QTranslator;
}

VYlanguageManager *VYlanguageManager::instance()
{
    return VYSingleton<VYlanguageManager>::instance();
}

VYlanguageManager::VYlanguageManager()
{
    initTranslationResources();
}

bool VYlanguageManager::installTranslator()
{
    if (!g_translator->isEmpty()) {
        const bool removed = QCoreApplication::removeTranslator(g_translator);
        VY_LOG_I("removeTranslator:%d", removed ? 1 : 0);
    }
    VY_LOG_I("launguage-bSimpleLanague:%d", VYLauncherSetting::instance()->languageIndex());
    g_translator->load(QLatin1String(kEnglishCatalogue));
    return QCoreApplication::installTranslator(g_translator);
}
