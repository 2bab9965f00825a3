#include "System/VYLauncherSetting.h"

#include "Common/VYSingleton.h"
#include "Platform/VYSingleInstance.h"
#include "System/VYAppInfo.h"

#include <QApplication>
#include <QWidget>

namespace {
// Restores and raises the top-level window that carries the game title.
void raiseMainWindow()
{
    const QString title = VYAppInfo::instance()->getGameTitle();
    if (title.isEmpty())
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowTitle() != title)
            continue;
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
}
}

VYLauncherSetting *VYLauncherSetting::instance()
{
    return VYSingleton<VYLauncherSetting>::instance();
}

bool VYLauncherSetting::isRunning()
{
    VYSingleInstance::setActivationHandler(&raiseMainWindow);
    return VYSingleInstance::claimOrActivate(VYAppInfo::instance()->getSingleInstanceKey());
}
