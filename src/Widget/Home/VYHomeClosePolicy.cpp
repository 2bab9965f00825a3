/*
 * Decides what closing the window or choosing exit in the tray leads to. The close button hides or
 * minimises the window unless the launcher setting says to exit; in that case, as for the tray's
 * exit, the game status decides between asking first and quitting directly. Both ways of quitting
 * send a tracking event with an elapsed time, then hide the window and leave the rest to a timer,
 * which closes it and exits the process.
 */
#include "Widget/Home/VYHomeClosePolicy.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Game/VYGameDownManager.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppExit.h"
#include "System/VYAppInfo.h"
#include "System/VYLauncherSetting.h"
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int VYHomeClosePolicy::s_quitDelayMs = 1000;

namespace {
// While null, Qt itself is asked whether there is a tray.
VYHomeClosePolicy::TrayAvailableSource g_trayAvailableSource = nullptr;

QString homeText(const char *source)
{
    return QCoreApplication::translate("VYHomeWidget", source);
}

// The tracking event with one parameter: the milliseconds since the given tick.
void sendElapsedEvent(int eventId, const char *parameter, quint32 sinceTick)
{
    auto *record = new VYTrackData(eventId, VYTrackEventId::name(eventId));
    // Unsigned subtraction stays right when the 32-bit tick count wraps: from 4294967290 to 4 it
    // gives 10.
    const quint32 elapsed = VYCommonUtil::tickCount() - sinceTick;
    record->addParam(QString::fromLatin1(parameter), QString::number(elapsed));
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
}

VYHomeClosePolicy::VYHomeClosePolicy(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void VYHomeClosePolicy::setQuitFunction(QuitFunction function)
{
    VYAppExit::setExitFunction(function);
}

bool VYHomeClosePolicy::isTrayAvailable()
{
    return g_trayAvailableSource ? g_trayAvailableSource() : QSystemTrayIcon::isSystemTrayAvailable();
}

void VYHomeClosePolicy::setTrayAvailableSource(TrayAvailableSource source)
{
    g_trayAvailableSource = source;
}

void VYHomeClosePolicy::quitNow()
{
    VYAppExit::exit(0);
}

void VYHomeClosePolicy::hideToTray(QWidget *window)
{
    window->hide();
    window->setWindowFlags(window->windowFlags() | Qt::Tool);
}

void VYHomeClosePolicy::showFromTray(QWidget *window)
{
    window->setWindowFlags(window->windowFlags() & ~Qt::Tool);
    // setWindowFlags() hides the widget, so show() has to come after it.
    window->show();
}

void VYHomeClosePolicy::onCloseButton()
{
    if (!VYLauncherSetting::instance()->isExit()) {
        hideToTrayOrMinimise();
        return;
    }
    const int activity = VYUIManager::instance()->gameStatus();
    if (activity != VYGameIdle) {
        askExitQuestion(activity, From::CloseButton);
        return;
    }
    quitWhenIdle();
}

// True when the window was minimised to the taskbar, false when it went to the tray.
bool VYHomeClosePolicy::hideToTrayOrMinimise()
{
    if (isTrayAvailable()) {
        hideToTray(m_window);
        return false;
    }
    minimiseWithoutTray();
    return true;
}

// The window goes to the taskbar instead of the tray, and the game installation goes on.
void VYHomeClosePolicy::minimiseWithoutTray()
{
    // Static, so the message is logged once per process, however often the window is minimised.
    static bool logged = false;
    if (!logged) {
        logged = true;
        VY_LOG_I("no system tray: the window minimises instead");
    }
    m_window->showMinimized();
}

void VYHomeClosePolicy::onTrayExit()
{
    const int activity = VYUIManager::instance()->gameStatus();
    if (activity != VYGameIdle) {
        askExitQuestion(activity, From::Tray);
        return;
    }
    quitWhenIdle();
}

void VYHomeClosePolicy::askExitQuestion(int activity, From from)
{
    QString question;
    // The repair text needs the close button as well: the tray's exit during a repair gets the
    // download text, like the remaining activities.
    if (activity == VYGameMoving)
        question = homeText("退出启动器会中断游戏安装，是否确认关闭？");
    else if (activity == VYGameRepairing && from == From::CloseButton)
        question = homeText("正在修复游戏客户端，关闭将打断游戏修复，是否确定关闭？");
    else
        question = homeText("退出启动器会中断游戏下载，是否确认关闭？");

    VYAlertDialog dialog(homeText("提示"), question);
    if (from == From::CloseButton)
        centreWidgetOn(m_window, &dialog);
    // Only this signal leads on to quitting; when exec() returns without it, the window and the
    // game activity are left as they were.
    connect(&dialog, &VYAlertDialog::onExitEvent, this, &VYHomeClosePolicy::onExitConfirmed);
    dialog.exec();
}

void VYHomeClosePolicy::onExitConfirmed()
{
    // Sent for whichever activity was interrupted, not just a repair, with the time since
    // checkStartTick().
    sendElapsedEvent(VYTrackEventId::StarterFixScanCancel, "ms", VYGameDownManager::instance()->checkStartTick());
    hideAndQuitLater();
}

void VYHomeClosePolicy::quitWhenIdle()
{
    sendElapsedEvent(VYTrackEventId::StarterExit, "duration", VYAppInfo::instance()->getLaunchTick());
    hideAndQuitLater();
}

void VYHomeClosePolicy::hideAndQuitLater()
{
    m_window->hide();
    QWidget *window = m_window;
    // The event loop runs on during the delay, 1000 ms by default, so the report thread has time
    // to work before the process exits. With the window as context, the timer's function is not
    // called once the window is destroyed.
    QTimer::singleShot(s_quitDelayMs, window, [window] {
        window->close();
        quitNow();
    });
}
