// The launcher's update prompt in each of its states, and the game-version notice.
#include "VYShotRegistry.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/VYDownloadBottomWidget.h"

#include <QCoreApplication>

namespace {
const char kChangeLog[] =
    "Version 1.5.0.0\n"
    "- Downloads resume where they stopped after a lost connection.\n"
    "- The install folder can be moved from the settings.\n"
    "- Faster start-up and a lighter animated background.\n"
    "- Fixes a crash when the news could not be loaded.";

// Holds characters outside ASCII, which is why the texts go through QString::fromUtf8; the source
// has to be compiled as UTF-8.
const char kChineseNotice[] =
    "版本 2.3.0 更新内容\n"
    "一、新增地图「灰烬港」，开放全新主线章节。\n"
    "二、优化多人匹配速度，修复部分场景下的卡顿问题。\n"
    "三、调整部分武器的伤害数值与冷却时间。\n"
    "四、修复若干已知问题，提升游戏稳定性。";

const char kEnglishNotice[] =
    "What's new in 2.3.0\n"
    "1. A new map, Ashen Harbour, opens the next chapter of the story.\n"
    "2. Faster matchmaking; fixes stutter in crowded scenes.\n"
    "3. Damage and cooldowns of several weapons rebalanced.\n"
    "4. Many smaller fixes for a steadier game.";

// Shows the prompt in one state without any download running. The state is set on the download bar
// inside the dialog, found by its type, so the dialog must contain such a bar: findChild gives
// null otherwise and the result is used unchecked.
QWidget *updatePrompt(bool optional, int state)
{
    auto *dialog = new VYPlacardDialog(1, optional);
    dialog->setTitle(QCoreApplication::translate("VYHomeWidget", "启动器版本更新"));
    dialog->setContent(QString::fromUtf8(kChangeLog));
    auto *bar = dialog->findChild<VYDownloadBottomWidget *>();
    bar->setState(state);
    // Only these two states get progress figures. They are fixed texts that agree with each other:
    // 4.77M is half of 9.54M, hence 50.
    if (state == VYDownloadRunning || state == VYDownloadPaused)
        bar->updateProgress(50.0f, QStringLiteral("4.77M/9.54M"), QStringLiteral("00:00:05"), QStringLiteral("1.14M"));
    dialog->show();
    return dialog;
}

// The same dialog as the update prompt, but created with VYDownloadNothing and with its bar left
// untouched.
QWidget *gameNotice(const char *text)
{
    auto *dialog = new VYPlacardDialog(VYDownloadNothing, true);
    dialog->setTitle(QCoreApplication::translate("VYStartupGame", "游戏版本更新"));
    dialog->setContent(QString::fromUtf8(text));
    dialog->show();
    return dialog;
}

// The first argument of updatePrompt tells the optional update from the forced one; the second is
// the state to show.
const VYShotRegistrar registrar({
    {QStringLiteral("update_optional_ready"), {648, 464}, [] { return updatePrompt(true, VYDownloadReady); }},
    {QStringLiteral("update_forced_ready"), {648, 464}, [] { return updatePrompt(false, VYDownloadReady); }},
    {QStringLiteral("update_downloading"), {648, 464}, [] { return updatePrompt(true, VYDownloadRunning); }},
    {QStringLiteral("update_forced_paused"), {648, 464}, [] { return updatePrompt(false, VYDownloadPaused); }},
    {QStringLiteral("update_finished"), {648, 464}, [] { return updatePrompt(true, VYDownloadFinished); }},
    {QStringLiteral("game_notice_chinese"), {648, 464}, [] { return gameNotice(kChineseNotice); }},
    {QStringLiteral("game_notice_english"), {648, 464}, [] { return gameNotice(kEnglishNotice); }},
});
}
