/*
 * Drives an update prompt around m_bottomWidget; in other modes the same window is a plain notice.
 * The bar's signals ask for a start, stop, exit or restart, the update manager reports progress
 * and completion, and a completed download is checked by m_installerCheck before the bar is moved
 * to its finished state. A bad or refused installer goes to handleBadInstaller(), which retries
 * the download or closes the prompt. With m_directInstall set, a start skips the download and
 * tries the cached installer.
 */
#include "Widget/AlertDlg/VYPlacardDialog.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppExit.h"
#include "System/VYLauncherSetting.h"
#include "Thread/VYUpdateMD5Thread.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/AlertDlg/VYErrorDialog.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYDownloadBottomWidget.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kCardText(51, 51, 51);
constexpr int kSideSpacing = 51;
constexpr int kNotesMinimumHeight = 212;

// Gives the most height the notes may take, not a fixed one: setUpUI() lets them range from 212 px
// up to this value, so in the ready mode between 212 and 276.
int notesHeightFor(int mode)
{
    if (mode == VYDownloadFinished || mode == VYDownloadRunning)
        return 212;
    return mode == VYDownloadReady ? 276 : 328;
}

// A self-update event, for the release the prompt is about.
void sendTrackEvent(int eventId, int code = VYTrackData::kUnsetCode, const QString &msg = QString())
{
    // The record is handed to the report thread and is not deleted here.
    auto *record = new VYTrackData(eventId, VYTrackEventId::name(eventId));
    record->addParam(QStringLiteral("starter_targetVersion"), VYUpdateManager::instance()->getSelectedVersion());
    record->setCodeMessage(code, msg);
    VYTrackReportThread::instance()->pushReportTrackData(record);
}

// The game notice (mode 4, or any mode the bar shows nothing for) is no update prompt.
bool isUpdatePrompt(int mode)
{
    // Relies on the enum order: each update mode must lie from VYDownloadFinished to
    // VYDownloadPaused, so a new one placed outside that range would be treated as a notice.
    return mode >= VYDownloadFinished && mode <= VYDownloadPaused;
}
}

VYPlacardDialog::VYPlacardDialog(int mode, bool closable)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/placard.png"))
    , m_mode(mode)
    , m_closable(closable)
{
    setFixedSize(648, 464);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    // setUpUI() has to come first: it creates the bar that addDownalodEvent() connects, and the
    // close button, which stays null when the dialog is not closable.
    setUpUI();
    if (m_closeButton)
        connect(m_closeButton, &QPushButton::clicked, this, &VYPlacardDialog::onClose);
    addDownalodEvent();
}

// The widgets and layouts are children of the dialog and go with it.
VYPlacardDialog::~VYPlacardDialog() = default;

void VYPlacardDialog::setUpUI()
{
    m_titleLabel = VYDialogParts::textLabel(QString(), QStringLiteral("OPlusSans3-Bold.ttf"), 20);
    m_titleLabel->setFixedHeight(32);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleRow = new QHBoxLayout;
    m_titleRow->addStretch();
    m_titleRow->addWidget(m_titleLabel);
    m_titleRow->addStretch();

    if (m_closable) {
        // The button belongs to no layout, so it needs its parent here and a fixed place: 648 -
        // 590 - 24 leaves 34 px to the right edge.
        m_closeButton = new QPushButton(this);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        m_closeButton->setGeometry(590, 30, 24, 24);
        m_closeButton->setCursor(Qt::PointingHandCursor);
        const QPixmap icon(QStringLiteral(":/vy/button/btn_close_24.png"));
        if (!icon.isNull()) {
            m_closeButton->setIcon(QIcon(icon));
            m_closeButton->setIconSize(QSize(24, 24));
        }
        m_closeButton->setStyleSheet(
            QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:none;border-radius:12px;}"
                           "QPushButton:hover{background:rgba(0,0,0,24);}"
                           "QPushButton:pressed{background:rgba(0,0,0,56);}"));
    }

    m_dividerLabel = VYDialogParts::pictureLabel(QStringLiteral(":/vy/setting/text_divide_line.png"), true);
    m_dividerLabel->setFixedHeight(2);
    m_dividerLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_dividerRow = VYDialogParts::dividerRow(m_dividerLabel, kSideSpacing, kSideSpacing);

    m_notesText = new QTextEdit;
    m_notesText->setObjectName(QStringLiteral("notesText"));
    VYDialogParts::applyFont(m_notesText, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    m_notesText->setReadOnly(true);
    m_notesText->setAcceptRichText(false);
    m_notesText->setFrameShape(QFrame::NoFrame);
    m_notesText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notesText->setStyleSheet(QStringLiteral("QTextEdit{background:rgba(0,0,0,2);}"));
    QPalette palette = m_notesText->palette();
    palette.setColor(QPalette::Text, kCardText);
    palette.setBrush(QPalette::Window, QColor(0, 0, 0, 2));
    m_notesText->setPalette(palette);
    // The mode's height at most; while the bar shows its progress the notes give way
    // down to the height of the downloading layout.
    m_notesText->setMinimumHeight(kNotesMinimumHeight);
    m_notesText->setMaximumHeight(qMax(kNotesMinimumHeight, notesHeightFor(m_mode)));
    m_notesText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_contentRow = VYDialogParts::dividerRow(m_notesText, kSideSpacing, kSideSpacing);

    m_bottomWidget = new VYDownloadBottomWidget(m_mode, !m_closable);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addSpacing(16);
    m_mainLayout->addLayout(m_titleRow);
    m_mainLayout->addSpacing(12);
    m_mainLayout->addLayout(m_dividerRow);
    // The stretch factor of 1 gives spare height to the notes first, up to their maximum.
    m_mainLayout->addLayout(m_contentRow, 1);
    m_mainLayout->addSpacing(16);
    m_mainLayout->addWidget(m_bottomWidget, 0, Qt::AlignCenter);
    m_mainLayout->addSpacing(28);
    m_mainLayout->addStretch();
}

void VYPlacardDialog::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    setTextColor(m_titleLabel, kCardText);
}

void VYPlacardDialog::setContent(const QString &content)
{
    m_notesText->setPlainText(content);
    QTextCursor cursor = m_notesText->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    format.setLineHeight(10, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(format);
}

void VYPlacardDialog::setDirectInstall(bool directInstall)
{
    m_directInstall = directInstall;
}

void VYPlacardDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape; accepting the event here keeps a prompt that has no close
    // button open.
    if (!m_closable && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    VYBaseDialog::keyPressEvent(event);
}

// The game notice only shows its text: it has nothing to do with the launcher's update.
void VYPlacardDialog::addDownalodEvent()
{
    if (!isUpdatePrompt(m_mode))
        return;
    connect(m_bottomWidget, &VYDownloadBottomWidget::start, this, &VYPlacardDialog::onStart);
    connect(m_bottomWidget, &VYDownloadBottomWidget::stop, this, &VYPlacardDialog::onStop);
    connect(m_bottomWidget, &VYDownloadBottomWidget::exit, this, &VYPlacardDialog::onExit);
    connect(m_bottomWidget, &VYDownloadBottomWidget::restart, this, &VYPlacardDialog::onRestart);
    VYUpdateManager *manager = VYUpdateManager::instance();
    // The manager is not owned by the dialog; with this as the receiver, Qt drops the connections
    // when the dialog is destroyed.
    connect(manager, &VYUpdateManager::didDownladoSize, this, &VYPlacardDialog::onProgress);
    connect(manager, &VYUpdateManager::didFinished, this, &VYPlacardDialog::onFinished);
}

void VYPlacardDialog::onClose()
{
    if (!isUpdatePrompt(m_mode)) {
        close();
        return;
    }
    // The event carries the manager's selected version, so it is built before the manager is told
    // to cancel and to check again.
    sendTrackEvent(VYTrackEventId::StarterUpdateClose);
    close();
    VYUpdateManager::instance()->cancelDownload();
    VYUpdateManager::instance()->checkIsNeedUpdateDefaultVersion();
}

void VYPlacardDialog::onStart()
{
    sendTrackEvent(VYTrackEventId::StarterUpdateBegin);
    // The installer is expected in the cache already, so nothing is downloaded; if it cannot be
    // started, the bar goes back to the ready state.
    if (m_directInstall) {
        installCachedInstaller(VYDownloadReady);
        return;
    }
    // The downloaded installer's check is under way: its answer moves the bar.
    if (m_checkingInstaller)
        return;
    const quint32 now = VYCommonUtil::tickCount();
    // The unsigned difference survives a wrap of the tick. m_lastStartTick moves only when a
    // download is really started, so repeated early clicks do not lengthen the wait; they just put
    // the bar into the paused state.
    if (quint32(now - m_lastStartTick) > kStartThrottleMs) {
        m_lastStartTick = now;
        VYUpdateManager::instance()->startDownload();
    } else {
        m_bottomWidget->setState(VYDownloadPaused);
    }
}

void VYPlacardDialog::onStop()
{
    VYUpdateManager::instance()->cancelDownload();
}

void VYPlacardDialog::onExit()
{
    VYAlertDialog alert(tr("退出"), tr("是否退出启动器？"));
    centreWidgetOn(this, &alert);
    // This runs inside alert.exec() below, so the alert on the stack is still alive.
    connect(&alert, &VYAlertDialog::onExitEvent, this, [this] {
        sendTrackEvent(VYTrackEventId::StarterUpdateOut);
        hide();
        QObject *timerContext = QCoreApplication::instance();
        if (VYHomeWidget *home = VYUIManager::instance()->homeWidget()) {
            home->hide();
            timerContext = home;
        } else {
            VYAppExit::exit(0);
        }
        VY_LOG_I("ready to delay exit application");
        // A single shot whose context object is destroyed never fires, so the timer is tied to the
        // home window or the application, not to this dialog. With a home window the windows
        // vanish at once and the exit follows after the delay.
        QTimer::singleShot(s_exitDelayMs, timerContext, [] {
            VY_LOG_I("timeout :ready to delay exit application");
            VYAppExit::exit(0);
        });
    });
    alert.exec();
}

void VYPlacardDialog::onRestart()
{
    // If the installer cannot be started, the bar returns to the finished state.
    installCachedInstaller(VYDownloadFinished);
}

void VYPlacardDialog::onProgress(float value, const QString &spaceValue, const QString &leftTime, const QString &speed)
{
    m_bottomWidget->updateProgress(value, spaceValue, leftTime, speed);
}

// The installer is read on a thread of its own, never on the GUI thread; its answer
// decides. A check still under way is stopped first (within one block).
void VYPlacardDialog::onFinished()
{
    // An answer from an earlier check may still wait in the event queue when a new one starts. If
    // check 1 answers after check 2 has begun, its captured 1 no longer equals 2 and the answer is
    // dropped.
    const quint64 number = ++m_installerCheckNumber;
    m_checkingInstaller = true;
    m_installerCheck = std::make_unique<VYUpdateMD5Thread>(VYUpdateManager::instance()->selectedRelease(),
                                                           VYUpdateMD5Thread::KeepMismatch);
    connect(m_installerCheck.get(), &VYUpdateMD5Thread::handleMD5Result, this, [this, number](bool valid) {
        if (number == m_installerCheckNumber)
            onInstallerChecked(valid);
    });
    m_installerCheck->start();
}

void VYPlacardDialog::onInstallerChecked(bool valid)
{
    // Cleared before either branch, because onStart() ignores a start while it is set and a retry
    // would otherwise be blocked.
    m_checkingInstaller = false;
    if (valid) {
        sendTrackEvent(VYTrackEventId::StarterUpdateEnd);
        m_bottomWidget->setState(VYDownloadFinished);
        return;
    }
    handleBadInstaller();
}

void VYPlacardDialog::handleBadInstaller()
{
    VYUpdateManager *manager = VYUpdateManager::instance();
    // The callback runs on the confirm click, before the error dialog ends, so the removal has
    // been tried and the failure reported by the time a retry begins. Closing the error dialog
    // skips both.
    const int answer = runInstallErrorDialog([this, manager] {
        const QString path = manager->getInstallerCachePath();
        // A link in the installer's place goes itself, never what it points to.
        if (QFile::exists(path) || QFileInfo(path).isSymLink()) {
            if (QFile::remove(path))
                VY_LOG_I("succeed in delete file:%s", qUtf8Printable(path));
            else
                VY_LOG_E("failed to delete file:%s", qUtf8Printable(path));
        }
        sendTrackEvent(VYTrackEventId::StarterUpdateFail, -1, QStringLiteral("md5_error"));
    });
    // Only the main button gives Accepted; the close button and Escape lead to the lines below,
    // which close the prompt too.
    if (answer == QDialog::Accepted) {
        retryDownloadAfterBadInstaller();
        return;
    }
    close();
    manager->checkIsNeedUpdateDefaultVersion();
    VY_LOG_I("reject to retry download Install");
}

void VYPlacardDialog::retryDownloadAfterBadInstaller()
{
    QString total;
    VYFileUtil::formatSize(VYUpdateManager::instance()->getSelectedInstallerSize(), total);
    // This startDownload() belongs to the bar, not to the manager; the text shows nothing received
    // yet against the full size of the selected installer.
    m_bottomWidget->startDownload(QStringLiteral("0K/%1").arg(total));
    VY_LOG_I("start to retry download Installer");
}

// Starts the cached installer and sorts the outcome three ways: started needs nothing more,
// refused goes through the bad-installer path, and any other failure shows the error and sets the
// bar to fallbackState.
void VYPlacardDialog::installCachedInstaller(int fallbackState)
{
    VYUpdateManager *manager = VYUpdateManager::instance();
    // A release must be selected by now, since its MD5 and byte limit are read through this
    // pointer.
    const VYUpdateModel *release = manager->selectedRelease();
    const int started = VYLauncherSetting::instance()->restartAfterInstall(
        manager->getInstallerCachePath(), release->installerMD5, release->installerByteLimit());
    if (started == VYLauncherSetting::Started)
        return;
    if (started == VYLauncherSetting::InstallerRefused) {
        // Only a download can bring the installer back.
        m_directInstall = false;
        handleBadInstaller();
        return;
    }
    // No callback is passed and the answer is ignored: this failure does not remove the installer,
    // so the same file can be tried again.
    runInstallErrorDialog({});
    m_bottomWidget->setState(fallbackState);
}

int VYPlacardDialog::runInstallErrorDialog(const std::function<void()> &onConfirm)
{
    // Both values are taken before the dialog is shrunk, as they are needed to restore it
    // afterwards.
    const QRect geometry = this->geometry();
    const QSize size = this->size();
    VYErrorDialog error(true);
    // Centring comes before the shrink, while this dialog still has its full size to centre on.
    centreWidgetOn(this, &error);
    // Shrunk to one pixel rather than hidden, because hiding a QDialog ends its exec() loop if it
    // is being run that way.
    setFixedSize(1, 1);
    // The lambda holds references to locals, which is sound because error.exec() returns before
    // they go out of scope.
    connect(&error, &VYErrorDialog::onClicked, &error, [&error, &onConfirm] {
        if (onConfirm)
            onConfirm();
        error.accept();
    });
    const int answer = error.exec();
    // The fixed size has to be restored first; under the 1 x 1 limit setGeometry() could not bring
    // back the old width and height.
    setFixedSize(size);
    setGeometry(geometry);
    return answer;
}
