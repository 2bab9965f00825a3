/*
 * Turns frequent requests from other threads into a rare check on the GUI thread. requestCheck()
 * asks VYDiskCheckGate for leave and queues one call on the application object; that call clears
 * the pending mark and runs checkShowWindow(), which applies the same throttle again before it
 * compares sizes. The tick of the last check lives in the gate rather than in the widget, so a
 * worker can be turned away without touching a GUI object.
 */
#include "Widget/AlertDlg/VYDiskAlert.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Widget/AlertDlg/VYDiskCheckGate.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYWidgetUtil.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMessageWidth = 480;
const QString kRegularFont = QStringLiteral("OPlusSans3-Regular.ttf");

// Repeats one rule body for the normal, hover and pressed states, so the button keeps the same
// picture in all three.
QString buttonStyle()
{
    const QString body = QStringLiteral(
        "{background-image:url(:/vy/button/error_bg.png);font-weight:bold;color:rgb(255, 255, 255);"
        "border:none;background-position: center center}");
    const QString gap(30, QLatin1Char(' '));
    return QStringLiteral("QPushButton") + body + gap + QStringLiteral("QPushButton:hover") + body + gap +
           QStringLiteral("QPushButton:pressed") + body;
}

QHBoxLayout *cornerDividerRow()
{
    QLabel *line = VYDialogParts::pictureLabel(QStringLiteral(":/vy/setting/divide_line.png"));
    // The line may widen and takes the room between the two corner pictures, while its height
    // stays that of the picture.
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(4);
    row->addWidget(VYDialogParts::pictureLabel(QStringLiteral(":/vy/placard/corner.png")));
    row->addWidget(line);
    row->addStretch();
    row->addWidget(VYDialogParts::pictureLabel(QStringLiteral(":/vy/placard/corner.png")));
    row->addSpacing(24);
    return row;
}
}

VYDiskAlert *VYDiskAlert::instance()
{
    return VYSingleton<VYDiskAlert>::instance();
}

void VYDiskAlert::requestCheck()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Widgets need a QApplication; under a plain QCoreApplication, or before the application
    // object exists, the request is dropped before the gate records a post.
    if (!app || !app->inherits("QApplication"))
        return;
    if (!VYDiskCheckGate::tryBeginPost(VYCommonUtil::tickCount(), kThrottleMs))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            // Cleared before the check, because checkShowWindow() can return early; a mark left
            // set would block every later post.
            VYDiskCheckGate::postArrived();
            VYDiskAlert::instance()->checkShowWindow();
        },
        Qt::QueuedConnection);
}

VYDiskAlert::VYDiskAlert()
    : VYBaseWidget(QStringLiteral(":/vy/backgroud/setting.png"), nullptr)
{
    // The window type stays a plain tool window: Qt::ForeignWindow would make Qt
    // wrap a foreign native window, which a widget of our own is not.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("Trevanis"));
    // This rule reaches all push buttons of the window; the OK button gets its picture from a
    // style sheet of its own, which takes precedence.
    setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,2);border:1px solid rgba(0,0,0,0);}"));
    setFixedSize(540, 348);
    buildLayout();
    refreshText();
    // Both buttons hide the window instead of closing it, since the one instance is shown again by
    // a later check.
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

void VYDiskAlert::buildLayout()
{
    m_titleLabel = VYDialogParts::textLabel(QString(), kRegularFont, 24);
    m_titleLabel->setText(QStringLiteral("提示"));
    m_titleLabel->setFixedHeight(40);
    m_titleLabel->setMaximumWidth(100);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:rgba(51,51,51,255);font-weight:bold}"));

    m_closeButton = VYDialogParts::iconButton(QStringLiteral(":/vy/button/btn_close_24.png"), QSize(24, 24), true);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    m_messageLabel = VYDialogParts::textLabel(QString(), kRegularFont, 18);
    m_messageLabel->setFixedHeight(170);
    m_messageLabel->setFixedWidth(kMessageWidth);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setStyleSheet(QStringLiteral("QLabel{color:rgba(51,51,51,255)}"));

    m_okButton = new QPushButton(tr("确定"));
    m_okButton->setObjectName(QStringLiteral("confirmButton"));
    m_okButton->setFixedSize(156, 48);
    m_okButton->setCursor(Qt::PointingHandCursor);
    VYDialogParts::applyFont(m_okButton, kRegularFont, 18);
    setTextColor(m_okButton, Qt::white);
    m_buttonStyle = buttonStyle();
    m_okButton->setStyleSheet(m_buttonStyle);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addSpacing(35);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);
    titleRow->addSpacing(20);
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addStretch();
    messageRow->addWidget(m_messageLabel);
    messageRow->addStretch();
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    // The extra 12 px on the right put the button 6 px left of the middle: (540 - 156 - 12) / 2 =
    // 186 instead of 192.
    buttonRow->addSpacing(12);
    buttonRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(20);
    layout->addLayout(titleRow);
    layout->addSpacing(12);
    layout->addStretch();
    layout->addLayout(cornerDividerRow());
    layout->addLayout(messageRow);
    layout->addLayout(cornerDividerRow());
    layout->addStretch();
    layout->addSpacing(25);
    layout->addLayout(buttonRow);
    layout->addSpacing(24);
}

void VYDiskAlert::refreshText()
{
    const QString folder = VYGameFileManager::instance()->getInstallDirectory();
    // With a colon the message holds just the part before it, so it is set without measuring.
    if (folder.contains(QLatin1Char(':'))) {
        m_messageLabel->setText(messageFor(folder));
        return;
    }
    // A whole folder can be wider than the window: its middle gives way.
    const QFontMetrics metrics(m_messageLabel->font());
    // messageFor() with an empty folder gives the fixed words alone; their width is taken off the
    // 480 px and the folder is elided to what remains. The elided text still has no colon, so
    // messageFor() takes the same branch for it.
    const int room = kMessageWidth - metrics.horizontalAdvance(messageFor(QString()));
    m_messageLabel->setText(messageFor(metrics.elidedText(folder, Qt::ElideMiddle, room)));
}

QString VYDiskAlert::messageFor(const QString &installFolder)
{
    // "D:/Games" has its first colon at index 1, so the text names "D"; "/data/game" has none and
    // is shown as it is.
    const int colon = installFolder.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return tr("%1盘磁盘空间不足").arg(installFolder.left(colon));
    return tr("磁盘空间不足:%1").arg(installFolder);
}

QString VYDiskAlert::message() const
{
    return m_messageLabel->text();
}

quint32 VYDiskAlert::lastCheckTick() const
{
    return VYDiskCheckGate::lastCheck();
}

void VYDiskAlert::checkShowWindow()
{
    // The unsigned difference stays right when the tick wraps past 2^32. A gap of exactly 10000
    // still counts as too soon, as it does in the gate.
    if (quint32(VYCommonUtil::tickCount() - VYDiskCheckGate::lastCheck()) <= kThrottleMs)
        return;
    // While the window is on screen there is nothing to decide, yet the throttle below is still
    // restarted.
    if (isHidden()) {
        VYGameFileManager *game = VYGameFileManager::instance();
        const qint64 need = game->getTotalSize() - qMax<qint64>(0, game->getLocalSize());
        const QString folder = game->getInstallDirectory();
        // The volume that holds the install folder (its nearest existing folder).
        const qint64 free = VYPlatformFile::bytesAvailable(folder);
        // With 300 MiB free the limit is 200 MiB, and a need of exactly 200 MiB already shows the
        // window. Below 100 MiB free the right side is negative, so even a need of 0 shows it. A
        // free value of -1 never does.
        if (free != -1 && need >= free - kReserveBytes) {
            activateWindow();
            show();
            VY_LOG_I("disk not enough ,GameDir:%s,diskAvailable:[%lld], leftSize:%lld, needSize:%lld",
                     folder.toUtf8().constData(), free, free - kReserveBytes, need);
        }
    }
    // Read afresh, so the next window counts from the end of this check. A call refused by the
    // throttle never gets here and so does not push the next check back.
    VYDiskCheckGate::setLastCheck(VYCommonUtil::tickCount());
}
