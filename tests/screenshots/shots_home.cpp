// The main window: plain, and with each question it asks over it.
#include "VYShotRegistry.h"
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QCoreApplication>

namespace {
QString homeText(const char *source)
{
    return QCoreApplication::translate("VYHomeWidget", source);
}

VYHomeWidget *shownHome()
{
    auto *home = new VYHomeWidget;
    // The shot deletes the window: nothing may find it through the registration later.
    VYUIManager::instance()->setHomeWidget(nullptr);
    home->move(40, 40);
    home->show();
    return home;
}

// The home window with a question centred over it, as its handlers place it; the
// question goes with the window.
QWidget *homeWithQuestion(QWidget *question, bool repairButton = false)
{
    VYHomeWidget *home = shownHome();
    home->showRepairBtn(repairButton);
    centreWidgetOn(home, question);
    QObject::connect(home, &QObject::destroyed, question, &QObject::deleteLater);
    question->show();
    question->raise();
    return home;
}

const VYShotRegistrar registrar({
    {QStringLiteral("home_plain"), {1280, 760}, [] { return shownHome(); }},
    {QStringLiteral("home_exit_question"), {1280, 760},
     [] {
         return homeWithQuestion(new VYAlertDialog(homeText("提示"), homeText("退出启动器会中断游戏下载，是否确认关闭？")));
     }},
    {QStringLiteral("home_repair_question"), {1280, 760},
     [] {
         return homeWithQuestion(new VYCommonAlert(
             homeText("游戏修复提示"),
             homeText("您确定要进行游戏客户端修复吗？确定修复后，将对您当前已安装的游戏目录进行扫描和修复，请耐心等待。")),
             true);
     }},
});
}
