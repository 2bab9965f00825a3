// The alerts and dialogs of the main window and game panel.
#include "Game/VYGameFileManager.h"
#include "VYShotRegistry.h"
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/AlertDlg/VYErrorDialog.h"
#include "Widget/Home/Log/VYLogDialog.h"

#include <QApplication>
#include <QPushButton>
#include <cerrno>

namespace {
// The context has to be the class the text is filed under. Without a matching entry translate()
// returns the source itself, so a missing translation shows up in the picture as Chinese.
QString tr(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

// Uses show(), which returns at once, so the factory can hand the window back to the program for
// grabbing.
QWidget *shown(QWidget *window)
{
    window->show();
    return window;
}

// The flag picks text and buttons together: true gives the repair question with Cancel, false the
// notice without it.
QWidget *commonAlert(bool withCancel)
{
    auto *alert = new VYCommonAlert(QString(), QString());
    if (withCancel)
        alert->setContent(tr("VYHomeWidget", "游戏修复提示"),
                          tr("VYHomeWidget", "您确定要进行游戏客户端修复吗？确定修复后，将对您当前已安装的游戏目录进行扫描和修复，请耐心等待。"));
    else
        alert->setContent(tr("VYHomeWidget", "提示"), tr("VYHomeWidget", "正在修复游戏客户端，请等待操作完成后重试。"));
    alert->setCancelVisible(withCancel);
    return shown(alert);
}

// The question alert with Confirm under the mouse and Cancel held down.
QWidget *alertButtonStates()
{
    QWidget *alert = commonAlert(true);
    // No real mouse moves during the run, so the hover is a synthetic event. sendEvent() delivers
    // it before returning, which is why it may live on the stack.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(alert->findChild<QPushButton *>(QStringLiteral("confirmButton")), &enter);
    auto *cancel = alert->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    // setDown() changes only the button's look and emits nothing, so pressed() is emitted by hand
    // for whatever is connected to it.
    cancel->setDown(true);
    emit cancel->pressed();
    return alert;
}

QWidget *logWithRows()
{
    VYLogDialog *log = VYLogDialog::instance();
    const char *files[] = {"Game/Binaries/HLX.exe", "Game/Content/Paks/base_000.pak", "Game/Content/Paks/base_001.pak",
                           "Game/Content/Paks/audio_en.pak", "Game/Content/Movies/intro.bk2",
                           "Game/Config/DefaultGame.ini",
                           "Game/Content/Paks/a_rather_long_folder_name/with_a_file_whose_name_wraps_inside_its_row.pak"};
    for (const char *file : files) {
        log->addLog(QStringLiteral("%1 download finished").arg(QLatin1String(file)));
        // Compares pointers, not text: true only in the first pass, so the failure becomes the
        // second of eight entries.
        if (file == files[0]) {
            // A file given up: its cache copy's place cannot be opened.
            log->addLog(QStringLiteral("Game/Content/Paks/locked.pak download failed, cannot open "
                                       "/home/player/Trevanis Ashmoor/Game/Content/Paks/locked.pak: %1")
                            .arg(qt_error_string(EACCES)));
        }
    }
    return shown(log);
}

QWidget *diskAlert()
{
    VYDiskAlert *alert = VYDiskAlert::instance();
    alert->refreshText();
    return shown(alert);
}

// The registrar runs during static initialisation, before QApplication exists, so it may store
// only the functions that build windows, not the windows. The trailing true sets keep for the two
// windows obtained from instance(): they are closed after the shot but not deleted, as instance()
// still owns access to them.
const VYShotRegistrar registrar({
    {QStringLiteral("alert_question"), {540, 348}, [] { return commonAlert(true); }},
    {QStringLiteral("alert_notice"), {540, 348}, [] { return commonAlert(false); }},
    {QStringLiteral("alert_hover_and_press"), {540, 348}, alertButtonStates},
    {QStringLiteral("low_disk_alert"), {540, 348}, diskAlert, true},
    {QStringLiteral("install_log"), {648, 464}, logWithRows, true},
    {QStringLiteral("exit_confirmation_main"), {540, 348},
     [] {
         // Translated when the shot is taken, after main() has installed the English catalogue.
         // Evaluated at registration, it would give the Chinese source.
         return shown(new VYAlertDialog(tr("VYHomeWidget", "提示"),
                                        tr("VYHomeWidget", "退出启动器会中断游戏下载，是否确认关闭？")));
     }},
    {QStringLiteral("exit_confirmation_update"), {540, 348},
     [] { return shown(new VYAlertDialog(tr("VYPlacardDialog", "退出"), tr("VYPlacardDialog", "是否退出启动器？"))); }},
    {QStringLiteral("error_install"), {720, 456}, [] { return shown(new VYErrorDialog(true)); }},
    {QStringLiteral("error_download"), {720, 456}, [] { return shown(new VYErrorDialog(false)); }},
});
}
