/*
 * Runs the game panel: it switches between the install folder, download, check and start pages as
 * the game managers report. A version reply goes through hanlderGameCheckStyle, which picks the
 * page or starts a download. A click on Update or Download leads to a scan, its result to a
 * download or straight to the move, and the finished move to the start page. m_isChecking marks a
 * scan as due or running and keeps downloads from starting too early. Scans also wait for the file
 * list; holdUntilFileList disables the buttons and releaseHeldButtons frees them when the list
 * arrives.
 */
#include "Widget/Home/Game/VYDownHomeWidget.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "File/VYGameDownloadParams.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformGameProcess.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/AlertDlg/VYCommonAlertManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/Game/VYCheckGameFiles.h"
#include "Widget/Home/Game/VYCriticalMessage.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYDownloadBottomWidget.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYUIManager.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Must stay the same context name as in the two marked tips below: Qt finds a translation by
// context and source text together. The tips are kept untranslated and go to setTip with this
// context.
const char kPanelContext[] = "VYDownHomeWidget";
const char *const kVerifyingTip = QT_TRANSLATE_NOOP("VYDownHomeWidget", "正在检查游戏资源...");
const char *const kExtractingTip = QT_TRANSLATE_NOOP("VYDownHomeWidget", "正在解压文件，请勿关闭");

// Reads the page's own hidden flag, not isVisible, so a page counts as shown even while the window
// is minimized or the panel itself is hidden. The page decisions below depend on that.
bool isShown(const QWidget *page)
{
    return page && !page->isHidden();
}

QString remoteVersion()
{
    return VYGameFileDataManager::instance()->getRemoteVersion();
}

QString localVersion()
{
    return VYGameFileManager::instance()->getLocalGameVersion();
}

// A tracking event of the panel; with target, it names the remote game version.
void sendEvent(int eventId, bool withTarget, int code = VYTrackData::kUnsetCode, const QString &msg = QString(),
               const QMap<QString, QString> &params = {})
{
    auto *record = new VYTrackData(eventId, VYTrackEventId::name(eventId));
    if (withTarget)
        record->addParam(QStringLiteral("game_targetversion"), remoteVersion());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        record->addParam(it.key(), it.value());
    // kUnsetCode with an empty message means the event carries no result, so neither is written.
    // One of the two being set is enough to write both.
    if (code != VYTrackData::kUnsetCode || !msg.isEmpty())
        record->setCodeMessage(code, msg);
    VYTrackReportThread::instance()->pushReportTrackData(record);
}

QString formattedSize(qint64 bytes)
{
    QString text;
    VYFileUtil::formatSize(bytes, text);
    return text;
}
}

VYDownHomeWidget::VYDownHomeWidget(QWidget *parent)
    : QWidget(parent)
{
    buildPages();
    // Connected before the request below, so that a reply delivered during the call still finds
    // its slots. checkLocalGameStatus then chooses a first page from local data alone, without
    // waiting for the server.
    connectGameServices();
    checkGameVersion();
    checkLocalGameStatus();
    connect(VYGameFileManager::instance(), &VYGameFileManager::checkGameFilesResult, this,
            &VYDownHomeWidget::handlerGameFileCheckResult);
}

VYDownHomeWidget::~VYDownHomeWidget()
{
    // A running move ends on its own and deletes itself (finished -> deleteLater); it
    // must not be deleted before its run has returned, nor report to a gone panel.
    if (m_moveThread && m_moveThread->isRunning()) {
        // Cuts only the connections that end at this panel. The one from finished to the thread's
        // own deleteLater has the thread as receiver and stays, so the thread is still freed.
        // Nothing here waits: requestInterruption sets a flag that the run has to look at, and
        // quit ends only an event loop.
        disconnect(m_moveThread, nullptr, this, nullptr);
        m_moveThread->requestInterruption();
        m_moveThread->quit();
    }
}

void VYDownHomeWidget::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(40);

    m_downloadWidget = new VYDownloadGame;
    m_startDownloadWidget = new VYStartDownloadGame;
    m_startupWidget = new VYStartupGame(false);
    m_checkWidget = new VYCheckGameFiles;
    // addWidget makes the panel the parent and owner of each page. They are hidden right away
    // because later code takes a page that is not hidden as the current step; one left shown would
    // steer showUpdateGameWidget or showStartDownloadWidget the wrong way.
    for (QWidget *page : {static_cast<QWidget *>(m_downloadWidget), static_cast<QWidget *>(m_startDownloadWidget),
                          static_cast<QWidget *>(m_startupWidget), static_cast<QWidget *>(m_checkWidget)}) {
        layout->addWidget(page, 0);
        page->hide();
    }
    // Stays hidden until showUpdateGameWidget finds that the remote and local versions differ.
    m_startupWidget->setContentButtonVisible(false);

    connect(m_downloadWidget, &VYDownloadGame::restart, this, &VYDownHomeWidget::restartDownload);
    connect(m_downloadWidget, &VYDownloadGame::stop, this, &VYDownHomeWidget::onPauseDownload);
    connect(m_downloadWidget, &VYDownloadGame::cancel, this, &VYDownHomeWidget::onCancelDownload);
    connect(m_startDownloadWidget, &VYStartDownloadGame::onClicked, this, &VYDownHomeWidget::onInstallFolderClicked);
    connect(m_startupWidget, &VYStartupGame::onClickOpenGame, this, &VYDownHomeWidget::onOpenGameClicked);
    connect(m_startupWidget, &VYStartupGame::onClickOpenPlacard, this, [] {
        // exec runs a nested event loop, so the panel's slots can run and change pages while the
        // notice is open.
        VYPlacardDialog notice(VYDownloadNothing, true);
        notice.exec();
    });
}

void VYDownHomeWidget::connectGameServices()
{
    VYGameRequestManager *requests = VYGameRequestManager::instance();
    VYGameDownManager *downloads = VYGameDownManager::instance();
    VYGameFileDataManager *data = VYGameFileDataManager::instance();

    connect(requests, &VYGameRequestManager::requestCDNSytle, this, &VYDownHomeWidget::hanlderGameCheckStyle);
    connect(requests, &VYGameRequestManager::gamePalcardAndShowRepairBtn, this, &VYDownHomeWidget::onVersionContent);

    connect(downloads, &VYGameDownManager::updateDownloadUISpeed, this, &VYDownHomeWidget::onDownloadProgress);
    connect(downloads, &VYGameDownManager::downloadFilesDone, this, &VYDownHomeWidget::onDownloadFilesDone);
    connect(downloads, &VYGameDownManager::updateCheckFilesProgressSignal, this, &VYDownHomeWidget::onScanProgress);
    // Queued: shown once the call that started the download has returned.
    connect(downloads, &VYGameDownManager::downloadFoldersRefused, this, &VYDownHomeWidget::onDownloadFoldersRefused,
            Qt::QueuedConnection);

    connect(requests, &VYGameRequestManager::resumeStartupBtnStatus, this, &VYDownHomeWidget::onStartupButtonStatus);
    // The disk figures are refreshed first, since releaseHeldButtons then asks the same page
    // whether there is enough space before it enables the download button.
    connect(data, &VYGameFileDataManager::remoteGameFilesTotalSizeSiganl, this, [this] {
        if (m_startDownloadWidget)
            m_startDownloadWidget->updateDiskSpaceInfo();
        releaseHeldButtons();
    });
    // The signal's argument is ignored: this connection can show the repair button but not hide
    // it.
    connect(data, &VYGameFileDataManager::showRepairBtnSignal, this, [this](bool) {
        VY_LOG_I("show repair btn");
        showRepairButton(true);
    });
    connect(data, &VYGameFileDataManager::showRepairMoveFileResultTipsDlgSignal, this,
            &VYDownHomeWidget::onMoveResultNotice);
    connect(data, &VYGameFileDataManager::showDiskIsEnoughAlertDlgSignal, this, &VYDownHomeWidget::onLowDisk);
}

// Hides the four pages before showing one, so at most one remains; an unknown number leaves the
// panel empty. The two start pages share one widget and its mode is not touched here, so whoever
// asks for one of them must have called setUpdateMode.
void VYDownHomeWidget::showPage(int page)
{
    for (QWidget *each : {static_cast<QWidget *>(m_startDownloadWidget), static_cast<QWidget *>(m_downloadWidget),
                          static_cast<QWidget *>(m_startupWidget), static_cast<QWidget *>(m_checkWidget)}) {
        if (each)
            each->hide();
    }
    switch (page) {
    case VYPageChooseFolder:
        if (m_startDownloadWidget)
            m_startDownloadWidget->show();
        break;
    case VYPageStartUpdate:
    case VYPageStartGame:
        if (m_startupWidget)
            m_startupWidget->show();
        break;
    case VYPageDownload:
        showDownloadingWidget();
        break;
    case VYPageCheck:
        if (m_checkWidget)
            m_checkWidget->show();
        break;
    default:
        break;
    }
}

// Gives the page number, -1 when no page is shown and -2 when several are. With the start page
// shown in update mode the answer is VYPageStartUpdate; with the download page shown as well it is
// -2.
int VYDownHomeWidget::shownPage() const
{
    QList<int> shown;
    if (isShown(m_startDownloadWidget))
        shown << VYPageChooseFolder;
    if (isShown(m_startupWidget))
        shown << (m_startupWidget->isUpdateMode() ? VYPageStartUpdate : VYPageStartGame);
    if (isShown(m_downloadWidget))
        shown << VYPageDownload;
    if (isShown(m_checkWidget))
        shown << VYPageCheck;
    if (shown.isEmpty())
        return -1;
    return shown.size() > 1 ? -2 : shown.first();
}

void VYDownHomeWidget::retranslateUI()
{
    if (m_startDownloadWidget)
        m_startDownloadWidget->retranslateUI();
    if (m_downloadWidget)
        m_downloadWidget->retranslateUI();
    if (m_startupWidget)
        m_startupWidget->retranslateUI();
}

// --- Version check ---

void VYDownHomeWidget::checkGameVersion()
{
    const int error = VYGameRequestManager::instance()->requestGameConfigData();
    if (error != 0)
        VY_LOG_E("failed to check GameVersion: err:%d", error);
}

void VYDownHomeWidget::checkGrayGameVersion()
{
    const int error = VYGameRequestManager::instance()->requestGrayGameConfigData();
    if (error != 0)
        VY_LOG_E("failed to check Gray GameVersion: err:%d", error);
}

void VYDownHomeWidget::scheduleRetry(int &delaySeconds, void (VYDownHomeWidget::*request)())
{
    // delaySeconds refers to the caller's member, so the wait grows by one step with each failure
    // until it reaches kRetryMaxSeconds. The step is added before the first wait too. With the
    // panel as the timer's context, a retry still pending when the panel is destroyed is dropped.
    delaySeconds = qMin(delaySeconds + kRetryStepSeconds, kRetryMaxSeconds);
    QTimer::singleShot(delaySeconds * s_retryUnitMs, this, request);
}

// Besides the version reply, handlerGameFileCheckResult calls this directly with the scan's
// outcome, so each case has to work for both callers. The two failure cases keep separate delays,
// so one request failing does not slow the other's retries.
void VYDownHomeWidget::hanlderGameCheckStyle(VYGameRequestManager::VYSytle style)
{
    VY_LOG_I("GameDownload status: %d", int(style));
    switch (style) {
    case VYGameRequestManager::VYSytleNoLocalGame:
        showStartDownloadWidget();
        return;
    case VYGameRequestManager::VYSytleDownloadAfterCheck:
    case VYGameRequestManager::VYSytleUpdateAfterCheck:
        VYUIManager::instance()->showPage(VYPageDownload);
        VYGameDownManager::instance()->startDownload(false);
        return;
    case VYGameRequestManager::VYSytleDownload:
        VYGameDownManager::instance()->startDownload(false);
        showDownloadingWidget();
        return;
    case VYGameRequestManager::VYSytleUpdateAvailable:
        showUpdateGameWidget();
        return;
    case VYGameRequestManager::VYSytleRequestFailed:
        scheduleRetry(m_versionRetryDelay, &VYDownHomeWidget::checkGameVersion);
        return;
    case VYGameRequestManager::VYSytleGrayRequestFailed:
        scheduleRetry(m_grayRetryDelay, &VYDownHomeWidget::checkGrayGameVersion);
        return;
    case VYGameRequestManager::VYSytleNoUpdate:
    default:
        break;
    }
    VY_LOG_I("downloadVisible:%d,startWidget:%d", isShown(m_downloadWidget) ? 1 : 0,
             isShown(m_startDownloadWidget) ? 1 : 0);
    // Without an update, a download or folder page that is already shown is kept, because the user
    // is in the middle of that step. The start page appears only when neither is up, which is also
    // the case after a scan started from the start page.
    if (isShown(m_downloadWidget))
        return;
    if (m_downloadWidget)
        m_downloadWidget->hide();
    if (isShown(m_startDownloadWidget))
        return;
    if (m_startDownloadWidget)
        m_startDownloadWidget->hide();
    showStartupWidget();
}

// Three outcomes. No recorded version: the folder page. Recorded version and the executable in
// place: the start page, with its button disabled. Recorded version but no executable: the folder
// page again, unless the download page is already up.
void VYDownHomeWidget::checkLocalGameStatus()
{
    const QString local = localVersion();
    if (local.isEmpty()) {
        if (m_startDownloadWidget)
            m_startDownloadWidget->show();
        VY_LOG_I("localVerion is null");
        return;
    }
    if (!gameExePath().isEmpty()) {
        if (m_startupWidget) {
            m_startupWidget->show();
            m_startupWidget->setUpdateMode(false);
            m_startupWidget->setCurrentVersion(local);
            // Held until the server has answered; onStartupButtonStatus or, in update mode,
            // releaseHeldButtons enables it again.
            m_startupWidget->enableGameBtn(false, tr("正在检查更新"));
        }
        return;
    }
    if (isShown(m_downloadWidget)) {
        if (m_startDownloadWidget)
            m_startDownloadWidget->hide();
        return;
    }
    if (m_startDownloadWidget)
        m_startDownloadWidget->show();
    if (m_startupWidget)
        m_startupWidget->hide();
}

void VYDownHomeWidget::onStartupButtonStatus(bool bEnable)
{
    if (!m_startupWidget)
        return;
    // A retried configuration reply must not re-enable the button while the game runs.
    if (m_startupWidget->isRunning())
        return;
    VY_LOG_I("resumeStartupBtnStatus:%d", bEnable ? 1 : 0);
    m_startupWidget->setUpdateMode(false);
    // A reply that arrives during a move must not free the button, or the game could start on
    // half-moved files. The end of the move frees it through setGameButtonFree.
    m_startupWidget->enableGameBtn(bEnable && !VYGameFileMoveThread::isMoveUnderWay(), QString());
}

void VYDownHomeWidget::onVersionContent(const QString &data, bool bShowRepairBtn)
{
    if (bShowRepairBtn)
        showRepairButton(true);
    if (!data.isEmpty() && m_startupWidget)
        m_startupWidget->setVersionContent(data);
}

void VYDownHomeWidget::showRepairButton(bool visible)
{
    // With no home widget the request is dropped and not remembered.
    if (VYHomeWidget *home = VYUIManager::instance()->homeWidget())
        home->showRepairBtn(visible);
}

// --- Pages ---

void VYDownHomeWidget::showDownloadingWidget()
{
    for (QWidget *page : {static_cast<QWidget *>(m_checkWidget), static_cast<QWidget *>(m_startupWidget),
                          static_cast<QWidget *>(m_startDownloadWidget)}) {
        if (page)
            page->hide();
    }
    if (!m_downloadWidget)
        return;
    // The tip stays until the first progress report, when onDownloadProgress clears both it and
    // m_isChecking.
    if (m_isChecking)
        m_downloadWidget->setTip(kPanelContext, kVerifyingTip);
    VYGameFileManager *files = VYGameFileManager::instance();
    const qint64 total = files->getTotalSize();
    const qint64 done = files->getLocalSize();
    // Worked out in double, since a float cannot hold large byte counts exactly; 250 of 1000 bytes
    // gives 25.0. A total of 0, before sizes are known, gives 0 instead of a division by zero.
    const float percent = total > 0 ? float(100.0 * double(done) / double(total)) : 0.0f;
    m_downloadWidget->show();
    m_downloadWidget->setVersion(remoteVersion());
    m_downloadWidget->setProgress(percent, QStringLiteral("%1/%2").arg(formattedSize(done), formattedSize(total)));
    m_downloadWidget->setDownloading(true);
}

void VYDownHomeWidget::showStartDownloadWidget()
{
    if (m_startupWidget)
        m_startupWidget->hide();
    // A download page already on show means the folder was chosen earlier, so the user is not
    // asked again and the download goes on. While a scan is due or running nothing starts here;
    // handlerGameFileCheckResult starts the download from its result.
    if (isShown(m_downloadWidget)) {
        if (m_startDownloadWidget)
            m_startDownloadWidget->hide();
        VY_LOG_I("User Choose waiting in DownLoading UI, isChecking:%d", m_isChecking ? 1 : 0);
        if (!m_isChecking)
            VYGameDownManager::instance()->startDownload(false);
        return;
    }
    if (m_downloadWidget)
        m_downloadWidget->hide();
    VYUIManager::instance()->setCurrentPage(VYPageChooseFolder);
    if (!m_startDownloadWidget)
        return;
    m_startDownloadWidget->show();
    m_startDownloadWidget->setLatestVersion(remoteVersion());
    m_startDownloadWidget->updateDiskSpaceInfo();
    holdUntilFileList();
}

void VYDownHomeWidget::showUpdateGameWidget()
{
    if (isShown(m_startDownloadWidget) || isShown(m_downloadWidget)) {
        VY_LOG_I("jump to download step");
        VYUIManager::instance()->setCurrentPage(VYPageChooseFolder);
        // Only a scan fills the download queue: a download started before it would
        // end at once with nothing fetched and move (and record) an empty cache.
        if (!m_isChecking)
            VYGameDownManager::instance()->startDownload(false);
        return;
    }
    if (!m_startupWidget)
        return;
    const QString remote = remoteVersion();
    // Stands in for a missing version record, so the page has a number to show and the comparison
    // below finds a difference from a real remote version.
    QString local = localVersion();
    if (local.isEmpty())
        local = QStringLiteral("0.0.0");
    VYUIManager::instance()->setCurrentPage(VYPageStartUpdate);
    m_startupWidget->show();
    m_startupWidget->setUpdateMode(true);
    m_startupWidget->setLatestVersion(remote);
    m_startupWidget->setCurrentVersion(local);
    m_startupWidget->setContentButtonVisible(!VYCommonUtil::isEqual(remote, local));
    holdUntilFileList();
}

// Update and Download scan (or fill the download queue from) the file list of the
// configuration in use: before it has arrived, Update would check the installed files
// against the old list and Download would find no list to scan.
bool VYDownHomeWidget::holdUntilFileList()
{
    // True means the caller must stop: the list is missing and the buttons have been disabled. The
    // start button is touched only in update mode and with no game running, because starting an
    // installed game does not need the list.
    if (VYGameFileDataManager::instance()->isFileListReady())
        return false;
    if (m_startupWidget && m_startupWidget->isUpdateMode() && !m_startupWidget->isRunning())
        m_startupWidget->enableGameBtn(false, tr("正在检查更新"));
    if (m_startDownloadWidget)
        m_startDownloadWidget->downloadButton()->setEnabled(false);
    return true;
}

// Undoes holdUntilFileList once the list is ready and does nothing before that. Download comes
// back only with enough disk space, Update only while no game runs and no move is under way. A
// click kept by onInstallFolderClicked is then replayed.
void VYDownHomeWidget::releaseHeldButtons()
{
    if (!VYGameFileDataManager::instance()->isFileListReady())
        return;
    if (m_startDownloadWidget)
        m_startDownloadWidget->downloadButton()->setEnabled(m_startDownloadWidget->isEnoughSpace());
    if (m_startupWidget && m_startupWidget->isUpdateMode() && !m_startupWidget->isRunning()
        && !VYGameFileMoveThread::isMoveUnderWay()) {
        m_startupWidget->setUpdateMode(true);
        m_startupWidget->enableGameBtn(true, QString());
    }
    if (m_heldDownloadClick.held) {
        // Queued: the list's signal is still being delivered.
        QTimer::singleShot(0, this, &VYDownHomeWidget::runHeldDownloadClick);
    }
}

void VYDownHomeWidget::runHeldDownloadClick()
{
    // Copied and cleared before it is used. If the list signal came twice, two timers are pending
    // and the second finds held false, so the click runs once. Clearing first also means that a
    // click held anew by onInstallFolderClicked is not wiped afterwards.
    const HeldDownloadClick click = m_heldDownloadClick;
    m_heldDownloadClick = HeldDownloadClick();
    if (!click.held)
        return;
    // The panel may have moved on between the click and the list's arrival; acting on the old
    // folder choice would then start a scan or download the user no longer sees.
    if (!isShown(m_startDownloadWidget)) {
        VY_LOG_I("held download click dropped: the install folder page has gone");
        return;
    }
    onInstallFolderClicked(click.dirPath, click.isRedirect);
}

void VYDownHomeWidget::showStartupWidget()
{
    for (QWidget *page : {static_cast<QWidget *>(m_checkWidget), static_cast<QWidget *>(m_startDownloadWidget),
                          static_cast<QWidget *>(m_downloadWidget)}) {
        if (page)
            page->hide();
    }
    if (!m_startupWidget)
        return;
    VYUIManager::instance()->setCurrentPage(VYPageStartGame);
    m_startupWidget->show();
    m_startupWidget->setUpdateMode(false);
    const QString remote = remoteVersion();
    QString local = localVersion();
    // A scan can find nothing to download before a local version is on record, since the record is
    // updated only after the move. The remote version is then shown instead of an empty label.
    if (local.isEmpty())
        local = remote;
    m_startupWidget->setLatestVersion(remote);
    m_startupWidget->setCurrentVersion(local);
}

void VYDownHomeWidget::recordStartPage()
{
    // Both start pages are the same widget, so its mode has to tell which page number is recorded.
    const bool update = m_startupWidget && m_startupWidget->isUpdateMode();
    VYUIManager::instance()->setCurrentPage(update ? VYPageStartUpdate : VYPageStartGame);
}

void VYDownHomeWidget::showInstallFolderPageAgain()
{
    if (!m_startDownloadWidget)
        return;
    const qint64 done = VYGameFileManager::instance()->getLocalSize();
    m_startDownloadWidget->show();
    // The folder can be changed only while nothing has been downloaded: with 0 bytes it is
    // selectable, with a single byte it is fixed, because the partial download belongs to the
    // folder of record.
    m_startDownloadWidget->setFolderSelectable(done <= 0);
    m_startDownloadWidget->setLatestVersion(remoteVersion());
    m_startDownloadWidget->updateDiskSpaceInfo();
    holdUntilFileList();
    VYUIManager::instance()->setCurrentPage(VYPageChooseFolder);
}

// --- Starting the game ---

QString VYDownHomeWidget::gameExePath()
{
    // Gives the full path only when the install folder and the executable in it both exist,
    // otherwise an empty string. Callers test just for empty and cannot tell a missing folder from
    // a missing file.
    const QString folder = VYGameFileManager::instance()->getInstallDirectory();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    const QString exe = folder + QLatin1Char('/') + QLatin1String(VYStartupGame::kGameExecutableName);
    return QFileInfo(exe).isFile() ? exe : QString();
}

void VYDownHomeWidget::onOpenGameClicked(bool isUpdate)
{
    VY_LOG_I("ready to start checking:%d,isUpdate:%d", m_isChecking ? 1 : 0, isUpdate ? 1 : 0);
    if (VYGameFileMoveThread::isMoveUnderWay()) {
        VY_LOG_W("game files are being moved, click dropped");
        return;
    }
    VYUIManager *ui = VYUIManager::instance();
    if (!isUpdate) {
        ui->setCurrentPage(VYPageStartGame);
        onClickStartupWidget(false);
        return;
    }
    ui->setCurrentPage(VYPageStartUpdate);
    // The page number is recorded before this test, so it is right even when the click is refused.
    // Unlike an early Download click, an early Update click is not replayed: the user has to click
    // again once the button is free.
    if (holdUntilFileList()) {
        VY_LOG_W("update clicked before the file list of version:%s", qUtf8Printable(remoteVersion()));
        return;
    }
    sendEvent(VYTrackEventId::StarterGameUpdateBegin, true);
    // The check page goes up before the scan is started, so a scan that cannot start has to be
    // answered by going back to the update page. Otherwise the user would be left on a progress
    // bar that never moves.
    ui->showPage(VYPageCheck);
    const int error = VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckUpdate);
    if (error != 0)
        ui->showPage(VYPageStartUpdate);
    VY_LOG_W("checking:%d,isUpdate:%d,error:%d", m_isChecking ? 1 : 0, 1, error);
}

void VYDownHomeWidget::onClickStartupWidget(bool)
{
    sendEvent(VYTrackEventId::StarterGameOpenBegin, false);
    const QString exe = gameExePath();
    if (exe.isEmpty()) {
        showCriticalMessage(tr("错误"), tr("游戏不存在"));
        sendEvent(VYTrackEventId::StarterGameOpenFail, false, -1, QStringLiteral("%1 not exist").arg(exe));
        return;
    }
    const int error = VYPlatformGameProcess::start(exe);
    if (error == 0) {
        // From here isRunning holds the button: onStartupButtonStatus, holdUntilFileList,
        // releaseHeldButtons and setGameButtonFree leave it alone while it is true.
        if (m_startupWidget)
            m_startupWidget->setRunning(true);
        sendEvent(VYTrackEventId::StarterGameOpenSucc, false);
        return;
    }
    VY_LOG_E("start game fail:%s, errno:%d", qUtf8Printable(exe), error);
    sendEvent(VYTrackEventId::StarterGameOpenFail, false, -1, QStringLiteral("%1 not exist").arg(exe));
}

// --- Install folder, scan and download ---

void VYDownHomeWidget::adoptInstallFolder(const QString &dirPath)
{
    VYGameFileManager *files = VYGameFileManager::instance();
    const QString recorded = files->getInstallDirectory();
    // While nothing is installed or downloaded, a new choice replaces the folder of
    // record, and the new folder is scanned before anything downloads into it.
    if (!recorded.isEmpty() && recorded != dirPath && localVersion().isEmpty() && files->getLocalSize() <= 0) {
        // A scan is asked for only if the replacement succeeded. If it failed, the old folder
        // stays on record, which is why the cache path below is taken from getInstallDirectory and
        // not from dirPath. For example, with D:/A on record, no version and 0 bytes, choosing
        // E:/B replaces it; with some bytes already downloaded the other branch runs.
        if (files->replaceInstallDirectory(dirPath))
            m_isChecking = true;
    } else {
        files->setInstallDirectory(dirPath);
    }
    // The download cache always lies beside the folder of record.
    VYSystem::instance()->setGameCachedDirectoryPath(files->getInstallDirectory());
}

void VYDownHomeWidget::onInstallFolderClicked(const QString &dirPath, bool isRedirect)
{
    VY_LOG_I("isRedirect:%d,checking:%d", isRedirect ? 1 : 0, m_isChecking ? 1 : 0);
    if (holdUntilFileList()) {
        VY_LOG_W("download clicked before the file list of version:%s, run once it has arrived",
                 qUtf8Printable(remoteVersion()));
        m_heldDownloadClick = HeldDownloadClick{true, dirPath, isRedirect};
        return;
    }
    // Sent after the hold test, so a click that had to wait is reported once, when it is replayed,
    // and not also when it was made.
    sendEvent(VYTrackEventId::StarterGameDownBegin, true);
    adoptInstallFolder(dirPath);
    // Comes after adoptInstallFolder, which may just have set the flag for a new folder. The scan
    // goes first and handlerGameFileCheckResult carries on from its result. If the scan cannot
    // start, the folder page stays and the flag remains set, so the next click tries again.
    if (m_isChecking) {
        const int error = VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder);
        if (error == 0)
            VYUIManager::instance()->showPage(VYPageCheck);
        VY_LOG_I("error:%d", error);
        return;
    }
    if (isRedirect) {
        // Marks a scan as due, so that a version reply arriving meanwhile does not start a
        // download from showUpdateGameWidget or showStartDownloadWidget.
        m_isChecking = true;
        VYGameDownManager::instance()->onInstallPathRedirected();
        return;
    }
    // Reached only when no scan is due and the folder was not redirected, so the download can go
    // straight on.
    showDownloadingWidget();
    VYUIManager::instance()->setCurrentPage(VYPageDownload);
    VY_LOG_I("ShowDownloading, Only startDownload after check finished, Ischecking:%d", m_isChecking ? 1 : 0);
    VYGameDownManager::instance()->startDownload(false);
}

void VYDownHomeWidget::onScanProgress(float progressValue)
{
    if (m_checkWidget)
        m_checkWidget->setProgress(progressValue, QString());
}

void VYDownHomeWidget::handlerGameFileCheckResult(bool isNeedUpdate)
{
    if (m_checkWidget)
        m_checkWidget->hide();
    // Cleared before the dispatch below, because the page methods read it: while it is set,
    // showDownloadingWidget puts up the verifying tip and showUpdateGameWidget does not start a
    // download.
    m_isChecking = false;
    VY_LOG_I("*** checkGameFilesResult ***");
    if (!isNeedUpdate) {
        hanlderGameCheckStyle(VYGameRequestManager::VYSytleNoUpdate);
        VY_LOG_I("after checking, StartGame");
        // Nothing is left to fetch, but files of an earlier download may still lie in the cache,
        // so the move runs all the same. The flag tells onMoveResult not to report a finished
        // download. The start page is already up by now, and startMoveCacheFiles then holds its
        // button.
        m_isCacheFileUnMove = true;
        startMoveCacheFiles();
        return;
    }
    const QString local = localVersion();
    if (local.isEmpty()) {
        hanlderGameCheckStyle(VYGameRequestManager::VYSytleDownloadAfterCheck);
        VY_LOG_I("after checking, DownloadGame");
        return;
    }
    const QString remote = remoteVersion();
    const int comparison = VYGameFileHelper::instance()->compareVersion(local, remote);
    // 2 is the result that leaveWorkPages also treats as an installed version in need of an
    // update.
    if (comparison == 2) {
        hanlderGameCheckStyle(VYGameRequestManager::VYSytleUpdateAfterCheck);
        VY_LOG_I("after checking, UpdateGame: nCompareCurVerAndRemoteVerResult:%d, curVer:%s,remoteVer:%s", comparison,
                 qUtf8Printable(local), qUtf8Printable(remote));
        return;
    }
    VY_LOG_I("after checking, do nothing, exception!!!, isNeedUpdate:%d, localVersion:%s, remoteVersion:%s", 1,
             qUtf8Printable(local), qUtf8Printable(remote));
    // The scan found files missing although the versions do not call for an update, so they are
    // downloaded as for a new install. hanlderGameCheckStyle handles both after-check styles in
    // the same way; only the log lines differ.
    hanlderGameCheckStyle(VYGameRequestManager::VYSytleDownloadAfterCheck);
    VY_LOG_I("localFile check error, after checking, DownloadGame");
}

// Sends the user back to the page the scan was started from. The repair button is hidden for the
// two install-folder origins and shown for the others. The alert comes last, so the page behind it
// is already the right one; with bDiskEnough true the page still changes but no alert appears.
void VYDownHomeWidget::onLowDisk(bool bDiskEnough, int nCheckFrom)
{
    VY_LOG_I("bDiskEnough:%d,nCheckFrom:%d", bDiskEnough ? 1 : 0, nCheckFrom);
    VYUIManager *ui = VYUIManager::instance();
    ui->setGameStatus(VYGameIdle);
    bool repairVisible = true;
    switch (nCheckFrom) {
    case VYCheckNewFolder:
    case VYCheckExistingFolder:
        ui->showPage(VYPageChooseFolder);
        repairVisible = false;
        break;
    case VYCheckRepair:
        ui->showPage(VYPageStartGame);
        break;
    case VYCheckUpdate:
        ui->showPage(VYPageStartUpdate);
        break;
    default:
        break;
    }
    showRepairButton(repairVisible);
    if (!bDiskEnough)
        VYCommonAlertManager::instance()->showDiskAlertDlg(tr("提示"), tr("磁盘空间不足，请清理空间后重试。"), false);
}

void VYDownHomeWidget::onDownloadProgress(float progressValue, const QString &speed, const QString &leftTime,
                                          const QString &sizeValue)
{
    // Progress can still arrive after a cancel has hidden the page; it must not touch the labels
    // or clear a scan that has become due since.
    if (!isShown(m_downloadWidget))
        return;
    m_isChecking = false;
    m_downloadWidget->setSpeed(speed);
    m_downloadWidget->setLeftTime(leftTime);
    m_downloadWidget->setProgress(progressValue, sizeValue);
    m_downloadWidget->setTipText(QString());
}

void VYDownHomeWidget::restartDownload()
{
    VYGameDownManager::instance()->startDownload(true);
}

void VYDownHomeWidget::onPauseDownload()
{
    // A repair download has its own events, sent without the target version; the same split is
    // made on cancel and on completion.
    if (VYUIManager::instance()->gameCheckStatusFrom() == VYCheckRepair)
        sendEvent(VYTrackEventId::StarterFixDownPause, false);
    else
        sendEvent(VYTrackEventId::StarterGameDownSuspend, true);
    VYGameDownManager::instance()->stopDownload();
}

void VYDownHomeWidget::onCancelDownload()
{
    if (VYUIManager::instance()->gameCheckStatusFrom() == VYCheckRepair)
        sendEvent(VYTrackEventId::StarterFixDownCancel, false);
    else
        sendEvent(VYTrackEventId::StarterGameDownCancel, true);
    VYGameDownManager::instance()->stopDownload();
    if (m_downloadWidget)
        m_downloadWidget->hide();
    const int queued = VYGameFileDataManager::instance()->getModeCount();
    VYGameFileManager *files = VYGameFileManager::instance();
    const qint64 done = files->getLocalSize();
    const qint64 total = files->getTotalSize();
    VY_LOG_I("ModelFilesNumber:%d, totalFileSize:%lld, didDownloadSize:%lld", queued, static_cast<long long>(total),
             static_cast<long long>(done));
    // With an empty queue and every byte present there is nothing to resume, so the start page
    // returns; this includes 0 of 0 bytes. With 400 of 1000 bytes the folder page comes back
    // instead, and its folder is fixed because data is already there.
    if (queued <= 0 && done >= total) {
        if (m_startupWidget)
            m_startupWidget->show();
        recordStartPage();
        return;
    }
    showInstallFolderPageAgain();
}

void VYDownHomeWidget::sendDownloadFinishedEvent(bool withLocal, int checkFrom)
{
    if (checkFrom == VYCheckRepair) {
        sendEvent(VYTrackEventId::StarterFixDownSucc, false);
        return;
    }
    QString ms;
    int code = VYTrackData::kUnsetCode;
    QString msg;
    // A missing time does not suppress the event: it goes out with ms 0, code -1 and a message.
    // When the time is read, code and message stay unset and sendEvent leaves them out.
    if (VYGameDownloadParams::instance()->readParams(QStringLiteral("downloadTime"), ms) != 0) {
        ms = QStringLiteral("0");
        code = -1;
        msg = QStringLiteral("get time fail");
    }
    QMap<QString, QString> params;
    params.insert(QStringLiteral("ms"), ms);
    params.insert(QStringLiteral("size"),
                  QString::number(VYGameFileDataManager::instance()->getNeedDownloadSizeKB()));
    sendEvent(withLocal ? VYTrackEventId::StarterGameUpdateSucc : VYTrackEventId::StarterGameDownSuccess, true, code,
              msg, params);
}

void VYDownHomeWidget::onDownloadFilesDone()
{
    const bool withLocal = !localVersion().isEmpty();
    VY_LOG_I("downloadFilesDone--->isUpdate:%d", withLocal ? 1 : 0);
    const int left = VYGameFileDataManager::instance()->getModeCount();
    // The signal alone does not prove success. Files left in the queue make it a failure: for
    // example, 3 left sends the fail event with that number and returns before the move, so an
    // incomplete set is not put into the install folder.
    if (left > 0) {
        VY_LOG_E("downloadFilesDone,error fileNums:%d", left);
        sendEvent(withLocal ? VYTrackEventId::StarterGameUpdateFail : VYTrackEventId::StarterGameDownFail, true, -1,
                  QStringLiteral("error, leftFileNums%1").arg(left));
        return;
    }
    VYGameDownManager::instance()->stopDownloadInfoTimer();
    if (m_downloadWidget) {
        // Pause and cancel make no sense once the files are being moved. onMoveResult enables the
        // buttons again on success, and leaveWorkPages does so after a failure.
        m_downloadWidget->setButtonsEnabled(false);
        m_downloadWidget->setTip(kPanelContext, kExtractingTip);
    }
    // Must come before removeParams, since the event reads downloadTime. Removing it afterwards
    // keeps this download's time from being counted for the next one.
    sendDownloadFinishedEvent(withLocal, VYUIManager::instance()->gameCheckStatusFrom());
    if (VYGameDownloadParams::instance()->removeParams(QStringLiteral("downloadTime")) != 0)
        VY_LOG_E("error");
    VY_LOG_I("move cache file to install");
    startMoveCacheFiles();
    showRepairButton(true);
}

// --- Move ---

void VYDownHomeWidget::startMoveCacheFiles()
{
    auto *thread = new VYGameFileMoveThread;
    m_moveThread = thread;
    // Arms one failure notice for this move. Both onMoveFailed and onMoveResultNotice can report
    // the same failure, and raiseMoveFailureNotice lets only the first through.
    m_moveFailureNoticeDue = true;
    const QString origin = VYSystem::instance()->getGameDirectoryPath();
    const QString destination = VYGameFileManager::instance()->getInstallDirectory();
    if (thread->setMoveDirs(origin, destination) != 0) {
        VY_LOG_E("error");
        // A thread that never started never emits finished, so deleteLater would not run; it is
        // deleted by hand. The failure then takes the same way as one reported by a running move.
        delete thread;
        onMoveFailed(-1);
        return;
    }
    connect(thread, &VYGameFileMoveThread::onResult, this, &VYDownHomeWidget::onMoveResult);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Moving from here on: the game and anything that reads or writes the install
    // folder wait for the result.
    VYUIManager::instance()->setGameStatus(VYGameMoving);
    // Held before the thread starts, so there is no moment in which the game can be opened while
    // its files are being replaced.
    setGameButtonFree(false);
    thread->start();
}

// The start page's button, held while the move runs; the running game keeps its own state.
void VYDownHomeWidget::setGameButtonFree(bool free)
{
    if (m_startupWidget && !m_startupWidget->isRunning())
        m_startupWidget->enableGameBtn(free, QString());
}

void VYDownHomeWidget::onMoveResult(int error, const QString &)
{
    // Set for both outcomes and before anything else, so that no path leaves the launcher marked
    // as moving.
    VYUIManager::instance()->setGameStatus(VYGameIdle);
    if (error != 0) {
        onMoveFailed(error);
        return;
    }
    // Skipped when the move only cleared up the cache after a scan that had nothing to download.
    if (!m_isCacheFileUnMove)
        sendEvent(VYTrackEventId::StarterGameDownSucc, true);
    if (m_downloadWidget) {
        m_downloadWidget->setButtonsEnabled(true);
        m_downloadWidget->setTipText(QString());
    }
    showStartupWidget();
    setGameButtonFree(true);
    VYGameFileManager::instance()->updateGameConfigInfo();
    const QString remote = remoteVersion();
    // showStartupWidget read the local version before updateGameConfigInfo ran, so the label may
    // still show the former one. An empty remote version is not written over it.
    if (m_startupWidget && !remote.isEmpty())
        m_startupWidget->setCurrentVersion(remote);
    VY_LOG_I("error:%d,isCacheFileUnMove:%d, remoteVersion:%s", error, m_isCacheFileUnMove ? 1 : 0,
             qUtf8Printable(remote));
}

// A move that failed or could not start: nothing is recorded, the panel is usable
// again and the user is offered the repair scan.
void VYDownHomeWidget::onMoveFailed(int error)
{
    VY_LOG_E("move game files failed, error:%d", error);
    VYUIManager::instance()->setGameStatus(VYGameIdle);
    // Has to come before leaveWorkPages: that may reach showUpdateGameWidget, which disables the
    // button again when the file list is missing. In the other order this call would undo that
    // hold.
    setGameButtonFree(true);
    leaveWorkPages();
    raiseMoveFailureNotice();
}

// The download cache folder cannot be placed beside the install folder: the user
// hears of it and gets a page to act from (another folder while nothing is installed).
void VYDownHomeWidget::onDownloadFoldersRefused()
{
    VY_LOG_E("download refused: game cache dir cannot be placed beside:%s",
             qUtf8Printable(VYGameFileManager::instance()->getInstallDirectory()));
    // The page is changed first, so the user finds one to act from behind the message.
    leaveWorkPages();
    VYStartDownloadGame::showInvalidPathMessage();
}

// From the download or check page back to the page of what is installed.
void VYDownHomeWidget::leaveWorkPages()
{
    // Takes back the disabled buttons and the extracting tip of onDownloadFilesDone. Hiding the
    // page also matters for the call further down: showUpdateGameWidget takes a shown download
    // page as a sign to start downloading at once.
    if (m_downloadWidget) {
        m_downloadWidget->setButtonsEnabled(true);
        m_downloadWidget->setTipText(QString());
        m_downloadWidget->hide();
    }
    if (m_checkWidget)
        m_checkWidget->hide();
    const QString local = localVersion();
    if (local.isEmpty()) {
        // The next download click scans again: the cache keeps what was not moved.
        m_isChecking = true;
        if (m_startupWidget)
            m_startupWidget->hide();
        showInstallFolderPageAgain();
    } else if (VYGameFileHelper::instance()->compareVersion(local, remoteVersion()) == 2) {
        // Hidden for the same reason: with the folder page still shown, showUpdateGameWidget would
        // start a download instead of offering the update.
        if (m_startDownloadWidget)
            m_startDownloadWidget->hide();
        showUpdateGameWidget();
    } else {
        showStartupWidget();
    }
}

void VYDownHomeWidget::onMoveResultNotice(bool bSuccess)
{
    const int origin = VYUIManager::instance()->gameCheckStatusFrom();
    VY_LOG_I("showRepairMoveFileResultTipsDlg:%d,eCheckFrom:%d", bSuccess ? 1 : 0, origin);
    // A failure ends here, so neither a completion toast nor the repair result can follow it.
    if (!bSuccess) {
        raiseMoveFailureNotice();
        return;
    }
    QString toast;
    switch (origin) {
    case VYCheckNewFolder:
    case VYCheckExistingFolder:
        toast = tr("游戏安装完成");
        break;
    case VYCheckRepair:
        toast = tr("游戏修复完成");
        break;
    case VYCheckUpdate:
        toast = tr("游戏更新完成");
        break;
    default:
        break;
    }
    // Origins not listed above leave the text empty and get no toast.
    if (!toast.isEmpty())
        VYCommonAlertManager::instance()->showNotify(toast, VYAppInfo::instance()->getGameTitle());
    if (origin == VYCheckRepair)
        showRepairResultNotice();
}

void VYDownHomeWidget::showRepairResultNotice()
{
    // Tells a repair that had to fetch files from one that found them complete; only the wording
    // depends on it.
    const bool needed = VYGameDownManager::instance()->isNeedDownloadGame();
    VY_LOG_I("bNeedDownloadGame:%d", needed ? 1 : 0);
    const QString notice = needed ? tr("游戏修复完成，请开始游戏。") : tr("游戏文件完整，请开始游戏。");
    QWidget *top = window();
    // A dialog raised over a minimized window could go unnoticed, so the text is kept and
    // showEvent brings it up when the panel is shown again.
    if (top && top->isMinimized()) {
        m_pendingTip = true;
        m_pendingTipText = notice;
        return;
    }
    VYCommonAlertManager::instance()->showDiskAlertDlg(tr("提示"), notice, false);
}

void VYDownHomeWidget::raiseMoveFailureNotice()
{
    if (!m_moveFailureNoticeDue)
        return;
    // Cleared before the dialog opens, so a second report of the same failure arriving while it is
    // up is ignored. The retry timer calls showMoveFailureNotice directly, since this gate is
    // already closed by then.
    m_moveFailureNoticeDue = false;
    showMoveFailureNotice();
}

// Waits for another open alert instead of dropping the notice.
void VYDownHomeWidget::showMoveFailureNotice()
{
    const int answer = VYCommonAlertManager::instance()->showDiskAlertDlg(
        tr("提示"), tr("文件解压失败，请点击【修复】按钮进行检查和修复缺失的文件。"), true);
    // -1 means the alert could not be shown now, and the call is repeated after s_noticeRetryMs
    // until it can. 1 is the answer that starts the repair scan; other answers just close the
    // notice.
    if (answer == -1) {
        QTimer::singleShot(s_noticeRetryMs, this, &VYDownHomeWidget::showMoveFailureNotice);
        return;
    }
    int error = 0;
    if (answer == 1) {
        VYUIManager::instance()->showPage(VYPageCheck);
        error = VYGameFileDataManager::instance()->checkGameFileModes(true, VYCheckRepair);
    }
    VY_LOG_I("TipDlgRet:%d,error:%d", answer, error);
}

void VYDownHomeWidget::showEvent(QShowEvent *event)
{
    if (m_pendingTip && !m_pendingTipText.isEmpty()) {
        // Cleared at once, so a second show event within the 100 ms does not queue the same tip
        // twice. The text itself is kept until the timer has read it. The delay lets the panel
        // appear before the dialog opens.
        m_pendingTip = false;
        QTimer::singleShot(100, this, [this] {
            const QString text = m_pendingTipText;
            VYCommonAlertManager::instance()->showDiskAlertDlg(tr("提示"), text, false);
            m_pendingTipText.clear();
        });
    }
    QWidget::showEvent(event);
}
