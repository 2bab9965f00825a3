/*
 * Builds the frameless main window and connects its parts to the code that does the work. The
 * constructor creates the helper objects first, then the widgets and the tray icon, and then
 * starts the news and version checks and the background animation. Top bar clicks, tray actions
 * and window events end in short methods here, which pass leaving the window to closePolicy,
 * downloads to startupChecks and the current page to the UI manager. Several members may be null,
 * since the tray icon depends on its picture and releaseUI takes widgets away early, so the
 * methods that use them later test them first.
 */
#include "Widget/Home/VYHomeWidget.h"

#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "System/VYlanguageManager.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYCommonAlertManager.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "Widget/VYDialogParts.h"
#include "Widget/Home/VYExtentdWidget.h"
#include "Widget/Home/VYHomeClosePolicy.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeStartupChecks.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYSelfUpdatePrompt.h"
#include "Widget/Setting/VYSettingDialog.h"
#include "Widget/VYWidgetUtil.h"
#include "Widget/VYUIManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {
const char *const kTopBarBackgroundPath = ":/vy/backgroud/top_bar_bg.png";
const char *const kIconPath = ":/vy/home/icon.png";
const char *const kLogoPath = ":/vy/home/logo_en.png";
constexpr int kMainColumnWidth = 454;
constexpr int kMainColumnHeight = 660;

void sendEvent(int eventId)
{
    VYTrackReportThread::instance()->pushReportTrackData(new VYTrackData(eventId, VYTrackEventId::name(eventId)));
}

QString homeText(const char *source)
{
    // The source text is the key of the look-up together with the context name, so changing either
    // loses the translation and shows the source text itself.
    return QCoreApplication::translate("VYHomeWidget", source);
}

// The game's title as the window, the tray and the top bar show it after a language
// change. Its source is the full title, which the single-instance look-up finds the
// window by.
QString translatedTitle()
{
    return homeText(VYAppInfo::kGameTitle);
}
}

VYHomeWidget::VYHomeWidget(QWidget *parent)
    : QWidget(parent)
    , topBarBackground(QString::fromLatin1(kTopBarBackgroundPath))
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(VYAppInfo::instance()->getGameTitle());
    setFixedSize(kWidth, kHeight);
    updateShapeMask(this, [] { return roundedRectRegion(QSize(kWidth, kHeight), VYAnimateBgPlayer::kCornerRadius); });
    // These three come before the set-up calls below: checkNewsResourceData, checkInstallerVersion
    // and addVersionEvent use them without a null test.
    closePolicy = new VYHomeClosePolicy(this);
    startupChecks = new VYHomeStartupChecks(this);
    updatePrompt = new VYSelfUpdatePrompt(this);

    sendEvent(VYTrackEventId::StarterShowUiBegin);
    setUpUI();
    setUpTrayIcon();
    checkNewsResourceData();
    checkAnimationBgRes();
    checkInstallerVersion();
    addVersionEvent();
    sendEvent(VYTrackEventId::StarterShowUiEnd);
    VYUIManager::instance()->setHomeWidget(this);
}

VYHomeWidget::~VYHomeWidget()
{
    VYGameFileDataManager::instance()->clearModes();
    VYUpdateManager::instance()->release();
}

void VYHomeWidget::setUpUI()
{
    mainLayout = new QVBoxLayout;
    mainLayout->setContentsMargins(0, 0, 0, 0);

    topBar = new VYHomeTopBar;
    topBar->setLogoAndTitle(QString::fromLatin1(kIconPath), VYAppInfo::instance()->getGameTitle());
    mainLayout->addWidget(topBar, 0, Qt::AlignTop);
    connectTopBar();
    mainLayout->addSpacing(5);

    bodyLayout = new QGridLayout;
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    logoLayout = new QVBoxLayout;
    logoLayout->setContentsMargins(0, 0, 0, 0);
    extentdWidget = new VYExtentdWidget;
    extentdWidget->setLogo(QString::fromLatin1(kLogoPath));
    logoLayout->addWidget(extentdWidget);
    bodyLayout->addLayout(logoLayout, 0, 0);

    homeMainWidget = new VYHomeMainWidget;
    homeMainWidget->setFixedSize(kMainColumnWidth, kMainColumnHeight);
    bodyLayout->addWidget(homeMainWidget, 0, 1);
    bodyLayout->addItem(new QSpacerItem(48, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 2, 2, 1);

    mainLayout->addLayout(bodyLayout);
    mainLayout->addSpacing(24);
    setLayout(mainLayout);

    // The label is a child outside every layout and is placed by hand: it starts 30 px above the
    // bottom edge and is 20 px high, which leaves 10 px below it.
    versionLabel = new QLabel(this);
    versionLabel->setGeometry(10, kHeight - 30, 100, 20);
    VYDialogParts::applyFont(versionLabel, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    QPalette palette = versionLabel->palette();
    palette.setBrush(QPalette::WindowText, QBrush(Qt::gray, Qt::SolidPattern));
    versionLabel->setPalette(palette);
    versionLabel->setText(QStringLiteral(VY_LAUNCHER_VERSION));
}

void VYHomeWidget::connectTopBar()
{
    connect(topBar, &VYHomeTopBar::closeWindow, this, [this] { closePolicy->onCloseButton(); });
    connect(topBar, &VYHomeTopBar::minimizeWindow, this, [this] { showMinimized(); });
    connect(topBar, &VYHomeTopBar::openSettingView, this, [this] { openSettings(); });
    connect(topBar, &VYHomeTopBar::repairTool, this, [this] { onRepair(); });
    connect(VYGameFileManager::instance(), &VYGameFileManager::checkGameFinished, this, [this] { onScanFinished(); });
}

void VYHomeWidget::openSettings()
{
    // The dialog lives on the stack and exec runs its own event loop, so onLanguageChanged can run
    // while the dialog is still open. Raising the window afterwards puts it back in front.
    VYSettingDialog dialog;
    centreWidgetOn(this, &dialog);
    connect(&dialog, &VYSettingDialog::onClickOtherLanaguge, this, [this] { onLanguageChanged(); });
    dialog.exec();
    raise();
}

// Another language was stored: the translation is installed again (the windows then
// re-translate themselves on QEvent::LanguageChange), the news panels are emptied and
// the news document is fetched again.
void VYHomeWidget::onLanguageChanged()
{
    VYlanguageManager::instance()->installTranslator();
    if (homeMainWidget)
        homeMainWidget->clearNews();
    checkNewsResourceData();
}

void VYHomeWidget::setUpTrayIcon()
{
    const QPixmap icon(QString::fromLatin1(kIconPath));
    // Without the picture there is no tray icon, menu or action; hideTrayIcon and retranslateUI
    // test for that.
    if (icon.isNull())
        return;
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setIcon(QIcon(icon));
    trayIcon->setToolTip(VYAppInfo::instance()->getGameTitle());
    trayIcon->show();

    trayMenu = new QMenu(this);
    openAction = new QAction(homeText("打开"), this);
    connect(openAction, &QAction::triggered, this, [this] {
        // A minimised window still counts as visible in Qt, so showNormal restores it; one hidden
        // to the tray carries Qt::Tool and goes through the close policy instead.
        if (isVisible())
            showNormal();
        else
            showFromTray();
    });
    trayMenu->addAction(openAction);
    exitAction = new QAction(homeText("退出"), this);
    connect(exitAction, &QAction::triggered, this, [this] { closePolicy->onTrayExit(); });
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);
    trayIcon->setContextMenu(trayMenu);

    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            openAction->trigger();
    });
}

void VYHomeWidget::hideTrayIcon()
{
    if (trayIcon)
        trayIcon->hide();
}

void VYHomeWidget::hideToTray(bool hide)
{
    if (hide) {
        // A window already hidden is left alone, so the flag keeps the answer of the hide that
        // took effect.
        if (isVisible())
            minimisedInsteadOfTray = closePolicy->hideToTrayOrMinimise();
        return;
    }
    // The flag separates our own minimising from the user's. After hideToTray(true) on a desktop
    // without a tray, hideToTray(false) finds the window not hidden but minimised with the flag
    // set and restores it; a window the user minimised has the flag clear and stays down.
    if (isHidden())
        showFromTray();
    else if (minimisedInsteadOfTray && isMinimized())
        showNormal();
    minimisedInsteadOfTray = false;
}

void VYHomeWidget::showFromTray()
{
    VYHomeClosePolicy::showFromTray(this);
}

void VYHomeWidget::showRepairBtn(bool visible)
{
    if (topBar)
        topBar->showRepairBtn(visible);
}

void VYHomeWidget::setRepairBtnEnabled(bool enabled)
{
    if (topBar)
        topBar->setRepairBtnEnabled(enabled);
}

void VYHomeWidget::onRepair()
{
    sendEvent(VYTrackEventId::StarterFix);
    // Page and activity are read once, before a dialog opens, so the log line at the end names the
    // page the click was made on.
    VYUIManager *ui = VYUIManager::instance();
    const int page = ui->currentPage();
    const int activity = ui->gameStatus();
    int result = -1;
    // A move into the install folder may run behind the start page: no scan meanwhile.
    if (page == VYPageStartUpdate || page == VYPageDownload || page == VYPageCheck || activity == VYGameMoving) {
        const QString text = activity == VYGameRepairing ? homeText("正在修复游戏客户端，请等待操作完成后重试。")
                                                         : homeText("正在更新游戏客户端，请等待操作完成后重试。");
        VY_LOG_I("eGameStatus:%d", activity);
        VYCommonAlertManager::instance()->showDiskAlertDlg(homeText("提示"), text, false);
    } else {
        const int answer = VYCommonAlertManager::instance()->showDiskAlertDlg(
            homeText("游戏修复提示"),
            homeText("您确定要进行游戏客户端修复吗？确定修复后，将对您当前已安装的游戏目录进行扫描和修复，请耐心等待。"), true);
        VY_LOG_I("ret:%d", answer);
        if (answer != 1) {
            sendEvent(VYTrackEventId::StarterFixCancel);
            return;
        }
        sendEvent(VYTrackEventId::StarterFixConfirm);
        ui->showPage(VYPageCheck);
        // The return code is used only in the log line, where the start value -1 stays when no
        // scan was asked for.
        result = VYGameFileDataManager::instance()->checkGameFileModes(true, VYCheckRepair);
    }
    VY_LOG_I("clicked repair:%d,homeUIStatus:%d", result, page);
}

void VYHomeWidget::onScanFinished()
{
    setRepairBtnEnabled(true);
    VY_LOG_I("resume repairBtn");
}

void VYHomeWidget::releaseUI()
{
    // Layouts are deleted from the inside out: deleting bodyLayout first would also delete its
    // child logoLayout, and the later delete would hit freed memory. A layout does not delete the
    // widgets it arranges, so homeMainWidget stays a child of the window. Nulling each pointer
    // turns later calls such as showRepairBtn into no-ops.
    delete extentdWidget;
    extentdWidget = nullptr;
    delete topBar;
    topBar = nullptr;
    delete logoLayout;
    logoLayout = nullptr;
    delete bodyLayout;
    bodyLayout = nullptr;
    delete mainLayout;
    mainLayout = nullptr;
}

void VYHomeWidget::mousePressEvent(QMouseEvent *event)
{
    // A drag starts only with the left button inside the bar's rectangle. A press on one of the
    // bar's buttons is taken by that button and does not get here.
    if (event->button() != Qt::LeftButton || !topBar)
        return;
    if (!QRect(QPoint(0, 0), topBar->size()).contains(event->pos()))
        return;
    dragging = true;
    dragStartGlobalPos = event->globalPos();
    // Both start points are kept so that each move is worked out from the start and lost or merged
    // move events cannot add up to an error. Pressed at (500,300) with the window at (400,280), a
    // pointer at (530,290) puts the window at (430,270).
    dragStartWindowPos = frameGeometry().topLeft();
}

void VYHomeWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(dragStartWindowPos + (event->globalPos() - dragStartGlobalPos));
}

void VYHomeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void VYHomeWidget::enterEvent(QEvent *)
{
    if (topBar)
        topBar->checkIssueHover();
}

void VYHomeWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The current frame of the animation, or the static background while it is off.
    if (!animateBg || !animateBg->paint(painter)) {
        // Two painters may not be active on one widget at the same time, so this one is ended
        // before the base class handles the event.
        painter.end();
        QWidget::paintEvent(event);
        return;
    }
    if (!topBarBackground.isNull())
        painter.drawPixmap(0, 0, topBarBackground);
}

// Plays the animation the previous run stored, when its folder is complete.
void VYHomeWidget::checkAnimationBgRes()
{
    // The player exists before didDownloadAnimationRes is connected, because onAnimationDownloaded
    // uses it without a null test. startFromCache comes last so that signals it sends find their
    // slots connected.
    animateBg = new VYAnimateBgPlayer(this);
    connect(animateBg, &VYAnimateBgPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    connect(animateBg, &VYAnimateBgPlayer::sloganChanged, this, [this](const QString &path) {
        if (extentdWidget)
            extentdWidget->setImage(path);
    });
    connect(VYUpdateManager::instance(), &VYUpdateManager::didDownloadAnimationRes, this,
            &VYHomeWidget::onAnimationDownloaded);
    animateBg->startFromCache();
}

// The animation the launcher index names has arrived (or failed), or the index
// switched the animation off. The player logs the outcome.
void VYHomeWidget::onAnimationDownloaded(bool success, const QString &folder, int frameRate, int duration)
{
    animateBg->didDownloadAnimationRes(VYUpdateManager::instance()->isAnimateBgOn(), success, folder, frameRate,
                                       duration);
}

void VYHomeWidget::checkNewsResourceData()
{
    startupChecks->checkNewsResourceData();
}

void VYHomeWidget::checkInstallerVersion()
{
    startupChecks->checkInstallerVersion();
}

void VYHomeWidget::addVersionEvent()
{
    updatePrompt->connectToUpdateManager();
}

void VYHomeWidget::closeEvent(QCloseEvent *event)
{
    // An accepted event would let Qt close the window itself; ignored, the window stays until the
    // event loop ends.
    event->ignore();
    VYHomeClosePolicy::quitNow();
}

void VYHomeWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    else if (event->type() == QEvent::ActivationChange && isHidden() && windowState() == Qt::WindowNoState
             && isActiveWindow())
        // Only an activation from outside brings the window back: the deactivation
        // that follows our own hide arrives once the window is hidden.
        showFromTray();
    QWidget::changeEvent(event);
}

// Every way of showing the window brings it back with its taskbar button: the tray's
// Open, the toast, and also a second launch, which only shows, raises and activates
// it. Only a window hidden to the tray carries Qt::Tool.
void VYHomeWidget::setVisible(bool visible)
{
    // Changing the flags hides a window, so this must come before the base call that shows it. The
    // flag test keeps the setWindowFlags call for the one case that needs it.
    if (visible && windowFlags().testFlag(Qt::Tool))
        setWindowFlags(windowFlags() & ~Qt::Tool);
    QWidget::setVisible(visible);
}

void VYHomeWidget::retranslateUI()
{
    if (extentdWidget)
        extentdWidget->setLogo(QString::fromLatin1(kLogoPath));
    // The tray icon and its actions are separate from the window's widgets and do not re-translate
    // themselves.
    if (trayIcon)
        trayIcon->setToolTip(translatedTitle());
    if (openAction)
        openAction->setText(homeText("打开"));
    if (exitAction)
        exitAction->setText(homeText("退出"));
    setWindowTitle(translatedTitle());
    if (topBar)
        topBar->retranslateUI();
    if (homeMainWidget)
        homeMainWidget->retranslateUI();
    VYDiskAlert::instance()->refreshText();
}
