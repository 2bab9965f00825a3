// The main window with the game panel on each of its pages.
#include "VYShotRegistry.h"
#include "Widget/Home/Game/VYCheckGameFiles.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"

#include <functional>

namespace {
// The main window showing the panel's page, filled in by fill.
QWidget *homeOnPage(int page, const std::function<void(VYDownHomeWidget *)> &fill)
{
    // Each shot builds a main window of its own, which the program deletes afterwards because keep
    // stays false.
    auto *home = new VYHomeWidget;
    // The shot deletes the window: nothing may find it through the registration later.
    VYUIManager::instance()->setHomeWidget(nullptr);
    VYDownHomeWidget *panel = home->getHomeMainWidget()->getDownHomeWidget();
    panel->showPage(page);
    // Runs after the page is selected and before the window is shown, so the first paint already
    // has the sample values.
    fill(panel);
    // The picture is grabbed from the screen, so the whole window has to lie on it: at 1280 x 760
    // from (40, 40), the screen must be at least 1320 x 800.
    home->move(40, 40);
    home->show();
    return home;
}

// One page serves two shots. With update set, the latest version 1.1.0 is ahead of the current
// 1.0.0 and the content button appears; otherwise both versions are 1.0.0 and the button is
// hidden.
void fillStartPage(VYDownHomeWidget *panel, bool update)
{
    VYStartupGame *start = panel->startupWidget();
    start->setUpdateMode(update);
    start->setLatestVersion(update ? QStringLiteral("1.1.0") : QStringLiteral("1.0.0"));
    start->setCurrentVersion(QStringLiteral("1.0.0"));
    start->setContentButtonVisible(update);
    start->enableGameBtn(true, QString());
}

// Page and fill function belong together: each fill sets values on the widget of the page named
// beside it, so a changed page needs a matching fill.
const VYShotRegistrar registrar({
    {QStringLiteral("home_page_install_folder"), {1280, 760},
     [] {
         return homeOnPage(VYPageChooseFolder, [](VYDownHomeWidget *panel) {
             panel->startDownloadWidget()->setLatestVersion(QStringLiteral("1.0.0"));
             panel->startDownloadWidget()->updateDiskSpaceInfo();
         });
     }},
    {QStringLiteral("home_page_checking"), {1280, 760},
     [] {
         return homeOnPage(VYPageCheck, [](VYDownHomeWidget *panel) {
             panel->checkWidget()->setUpdateTitleVisible(true);
             // A fixed value with a fraction, so the picture is the same in every run and shows
             // how decimals are displayed.
             panel->checkWidget()->setProgress(42.5f, QString());
         });
     }},
    {QStringLiteral("home_page_downloading"), {1280, 760},
     [] {
         return homeOnPage(VYPageDownload, [](VYDownHomeWidget *panel) {
             VYDownloadGame *download = panel->downloadWidget();
             download->setTipText(QString());
             download->setVersion(QStringLiteral("1.0.0"));
             download->setSpeed(QStringLiteral("12.40M"));
             download->setLeftTime(QStringLiteral("00:03:27"));
             // The percentage is passed separately from the text, so the two must be kept in step
             // by hand: 632.50 of 1000.00 is 63.25 percent. Speed and time left are plain sample
             // strings, not calculated from these.
             download->setProgress(63.25f, QStringLiteral("632.50M/1000.00M"));
             download->setDownloading(true);
         });
     }},
    {QStringLiteral("home_page_start"), {1280, 760},
     [] { return homeOnPage(VYPageStartGame, [](VYDownHomeWidget *panel) { fillStartPage(panel, false); }); }},
    {QStringLiteral("home_page_update"), {1280, 760},
     [] { return homeOnPage(VYPageStartUpdate, [](VYDownHomeWidget *panel) { fillStartPage(panel, true); }); }},
});
}
