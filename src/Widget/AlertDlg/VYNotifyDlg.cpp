/*
 * Shows a small notice whose life runs on two timers. setVisible(true) places the window and
 * starts the show timer; its timeout calls fadeOut(), whose timer runs fadeStep() until the
 * opacity is used up and the window closes. The close button and a click on the toast cut this
 * short. Since closing deletes the object, and setVisible() may itself close it when the user is
 * busy, a pointer kept after show() can dangle.
 */
#include "Widget/AlertDlg/VYNotifyDlg.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 456;
constexpr int kHeight = 120;
constexpr int kLeftSpacing = 16;
constexpr int kIconSize = 88;
constexpr int kIconTextSpacing = 24;
constexpr int kCloseSize = 28;
constexpr int kRightSpacing = 10;
// What the row leaves the text column.
constexpr int kTextRoom = kWidth - kLeftSpacing - kIconSize - kIconTextSpacing - kCloseSize - kRightSpacing;
constexpr int kTitlePixelSize = 22;
constexpr int kSmallestTitlePixelSize = 14;

// The title is shown whole: a title wider than the text column at its size (the
// English ones in a wide face) takes the largest smaller size at which it fits.
void fitTitle(QLabel *title)
{
    QFont font = title->font();
    // The room is 456 - 16 - 88 - 24 - 28 - 10 = 290 px. The size drops from 22 one pixel at a
    // time and stops at 14 even if the title is still too wide. The font must be sized in pixels:
    // pixelSize() is -1 for one sized in points, and the loop would then change nothing.
    while (font.pixelSize() > kSmallestTitlePixelSize
           && QFontMetrics(font).boundingRect(title->text()).width() > kTextRoom)
        font.setPixelSize(font.pixelSize() - 1);
    title->setFont(font);
}
}

VYNotifyDlg::VYNotifyDlg(const QString &title, const QString &text)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/notify_bg.png"))
{
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);

    QLabel *icon = VYDialogParts::pictureLabel(QStringLiteral(":/vy/home/icon_88.png"), true);
    icon->setFixedSize(kIconSize, kIconSize);

    m_titleLabel = VYDialogParts::textLabel(title, QStringLiteral("OPlusSans3-Bold.ttf"), kTitlePixelSize);
    // Bold is set before fitTitle(), which measures the label's own font; bold text is usually
    // wider, so measuring first could pick too large a size.
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    fitTitle(m_titleLabel);
    setTextColor(m_titleLabel, QColor(255, 255, 255, 255));
    m_messageLabel = VYDialogParts::textLabel(text, QStringLiteral("OPlusSans3-Regular.ttf"), 20);
    setTextColor(m_messageLabel, QColor(255, 255, 255, 153));

    m_closeButton = new QPushButton;
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(kCloseSize, kCloseSize);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    const QString closeStyle = VYDialogParts::readStyleSheet(QStringLiteral(":/vy/qss/close_btn.qss"));
    if (!closeStyle.isEmpty())
        m_closeButton->setStyleSheet(closeStyle);

    auto *iconColumn = new QVBoxLayout;
    iconColumn->setAlignment(Qt::AlignCenter);
    iconColumn->addWidget(icon);
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    textColumn->addSpacing(28);
    textColumn->addWidget(m_titleLabel);
    textColumn->addStretch();
    textColumn->addWidget(m_messageLabel);
    textColumn->addSpacing(28);
    auto *closeColumn = new QVBoxLayout;
    closeColumn->setAlignment(Qt::AlignTop);
    closeColumn->setContentsMargins(0, 10, 0, 0);
    closeColumn->addWidget(m_closeButton);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(kLeftSpacing);
    layout->addLayout(iconColumn);
    layout->addSpacing(kIconTextSpacing);
    layout->addLayout(textColumn);
    layout->addStretch();
    layout->addLayout(closeColumn);
    layout->addSpacing(kRightSpacing);

    connect(m_closeButton, &QPushButton::clicked, this, &VYNotifyDlg::closeNow);
}

void VYNotifyDlg::setVisible(bool visible)
{
    VYBaseDialog::setVisible(visible);
    // Hiding comes through here too, including the hide caused by close() below, and must not
    // start the timers again.
    if (!visible)
        return;
    // A toast that finds the user busy is closed for good, not put off until later.
    if (VYCommonUtil::isUserBusy()) {
        VY_LOG_I("full screen window exists, can not show VYNotifyDlg");
        close();
        return;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For an available area of 1920 x 1040 at the origin, right() is 1919 and bottom() 1039,
        // so the toast goes to 1439, 895.
        move(area.right() - 24 - width(), area.bottom() - 24 - height());
    }
    if (!m_showTimer) {
        m_showTimer = new QTimer(this);
        connect(m_showTimer, &QTimer::timeout, this, [this] {
            // A QTimer repeats by default; stopping it here makes the show time run out just once
            // per start.
            m_showTimer->stop();
            fadeOut();
        });
    }
    m_showTimer->stop();
    m_showTimer->start(showDurationMs);
    VY_LOG_I("show VYNotifyDlg");
}

void VYNotifyDlg::fadeOut()
{
    if (!m_fadeTimer) {
        m_fadeTimer = new QTimer(this);
        connect(m_fadeTimer, &QTimer::timeout, this, &VYNotifyDlg::fadeStep);
    }
    // Calling fadeOut() again during a fade restarts the current interval but keeps the opacity
    // reached so far.
    m_fadeTimer->stop();
    m_fadeTimer->start(fadeStepMs);
}

void VYNotifyDlg::fadeStep()
{
    // 0.1 has no exact binary form: after ten steps the value is still a tiny amount above 0, so
    // the window is already practically invisible and the eleventh step closes it, about 1.1 s
    // into the fade at 100 ms a step.
    m_opacity -= 0.1;
    if (m_opacity > 0) {
        setWindowOpacity(m_opacity);
        return;
    }
    m_fadeTimer->stop();
    // WA_DeleteOnClose deletes through the event loop, so the object still exists for the rest of
    // this call.
    close();
    VY_LOG_I("fade out and close");
}

void VYNotifyDlg::closeNow()
{
    for (QTimer *timer : {m_showTimer, m_fadeTimer})
        if (timer && timer->isActive())
            timer->stop();
    close();
}

void VYNotifyDlg::mouseReleaseEvent(QMouseEvent *)
{
    VY_LOG_I("clicked VYNotifyDlg");
    VYHomeWidget *home = VYUIManager::instance()->homeWidget();
    // With no main window to bring back, the click is ignored and the toast runs out its time.
    if (!home)
        return;
    // A minimised window still counts as visible in Qt, and showNormal() restores it.
    if (home->isVisible()) {
        home->showNormal();
        VY_LOG_I("showNormal");
    } else {
        // setWindowFlags() hides the window, so show() has to come after it.
        home->setWindowFlags(home->windowFlags() & ~Qt::Tool);
        home->show();
        VY_LOG_I("show");
    }
    close();
}

// Left empty so that the base class's handling of mouse moves does not run for the toast.
void VYNotifyDlg::mouseMoveEvent(QMouseEvent *)
{
}
