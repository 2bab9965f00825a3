#include "System/VYStartup.h"

#include "Appsflyer/VYAppsflyerManager.h"
#include "Common/VYCommonUtil.h"
#include "Common/VYFileterHandle.h"
#include "Common/VYLog.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileManager.h"
#include "IPC/VYIPCManager.h"
#include "Platform/VYPlatformProcess.h"
#include "Platform/VYSingleInstance.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "System/VYLauncherSetting.h"
#include "System/VYSystemDevice.h"
#include "System/VYlanguageManager.h"
#include "Widget/Home/VYHomeWidget.h"

#include <QApplication>
#include <QTextCodec>

int VYStartup::run(int argc, char *argv[], const std::function<void()> &beforeExec)
{
    // The launcher paints with the raster engine only: on X11, loading the OpenGL
    // integration (Mesa, LLVM) when the first window is made would cost each start
    // about 150 ms of CPU for nothing. Unset again once the window is shown, so the
    // game started later does not inherit it.
    const char glIntegration[] = "QT_XCB_GL_INTEGRATION";
    const bool glChosen = qEnvironmentVariableIsSet(glIntegration);
    if (!glChosen)
        qputenv(glIntegration, "none");
    QApplication application(argc, argv);
    const quint32 launchTick = VYCommonUtil::tickCount();
    VYAppInfo::instance()->setLaunchTick(launchTick);

    application.installNativeEventFilter(new VYFileterHandle);
    if (QTextCodec *codec = QTextCodec::codecForName("UTF-8"))
        QTextCodec::setCodecForLocale(codec);

    VY_LOG_I("win_serial:%s", VYSystemDevice::instance()->getDiskSerialNumber().toUtf8().constData());
    VYlanguageManager::instance()->installTranslator();

    if (VYLauncherSetting::instance()->isRunning()) {
        VY_LOG_E("exit -> isRunning");
        endProcess(0);
    }

    VYAppsflyerManager *attribution = VYAppsflyerManager::instance();
    attribution->init();
    attribution->trackEvent(QStringLiteral("starter_init_begin"), QString());
    VYIPCManager::instance()->initExternalProcess();
    VYGameFileManager::instance();   // tracking records carry the installed game version
    VYTrackReportThread::instance()->pushReportTrackData(new VYTrackData(10006, QStringLiteral("starter_init_begin")));

    auto *home = new VYHomeWidget;
    home->show();
    home->activateWindow();
    if (!glChosen)
        qunsetenv(glIntegration);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, [home] { quit(home); },
                     Qt::DirectConnection);
    if (beforeExec)
        beforeExec();
    return application.exec();
}

void VYStartup::quit(VYHomeWidget *home)
{
    home->releaseUI();
    home->hideTrayIcon();
    VYGameDownManager::instance()->stopDownload();
    endProcess(0);
}

void VYStartup::endProcess(int code)
{
    VYLog::instance()->flush();
    VYSingleInstance::release();
    VYPlatformProcess::exitNow(code);
}
