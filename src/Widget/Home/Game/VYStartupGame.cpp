/*
 * Builds the page's version row, main button and change-log link, and keeps the button in step
 * with the game. A click on the button only emits onClickOpenGame with the current mode; starting
 * or updating the game is left to whoever receives it. setRunning(true) then disables the button,
 * sends the main window to the tray and starts the poll timer, whose checkGameRunning calls
 * setRunning(false) once the process is gone. The timer doubles as the running state, so there is
 * no separate flag to keep in step.
 */
#include "Widget/Home/Game/VYStartupGame.h"

#include "Common/VYLog.h"
#include "Platform/VYPlatformGameProcess.h"
#include "System/VYFontManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYDownloadBottomWidget.h"
#include "Widget/VYElidedText.h"
#include "Widget/VYUIManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The normal, hover and pressed states share one picture, so only disabling the button changes its
// look; setRunning and enableGameBtn rely on that.
const char kGameButtonStyle[] =
    "QPushButton{background-image:url(:/vy/button/startup_normal.png);font-weight:bold;color:rgb(255, 255, 255);"
    "border:none;background-position:center center;}"
    "QPushButton:hover{background-image:url(:/vy/button/startup_normal.png);font-weight:bold;"
    "color:rgb(255, 255, 255);border:none;background-position:center center;}"
    "QPushButton:pressed{background-image:url(:/vy/button/startup_normal.png);font-weight:bold;"
    "color:rgb(255, 255, 255);border:none;background-position:center center;}"
    "QPushButton:disabled{background-image:url(:/vy/button/startup_disable.png);font-weight:bold;"
    "color:rgb(255, 255, 255);border:none;background-position:center center;}";

void applyFont(QWidget *widget, const char *fontFile, int pixelSize)
{
    QFont font = widget->font();
    VYFontManager::setFont(font, QString::fromLatin1(fontFile), pixelSize);
    widget->setFont(font);
}

QLabel *makeVersionLabel()
{
    auto *label = new QLabel;
    applyFont(label, "OPlusSans3-Regular.ttf", 12);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// Passes the request to the home widget, and does nothing when the UI manager has none.
void hideMainWindowToTray(bool hide)
{
    if (VYHomeWidget *home = VYUIManager::instance()->homeWidget())
        home->hideToTray(hide);
}
}

VYStartupGame::VYStartupGame(bool isUpdate, QWidget *parent)
    : QWidget(parent)
    , m_isUpdate(isUpdate)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(0, 0, 0, 0);
    m_latestVersionLabel = makeVersionLabel();
    m_currentVersionLabel = makeVersionLabel();
    m_currentVersionLabel->setAlignment(Qt::AlignRight);
    versionRow->addWidget(m_latestVersionLabel, 0, Qt::AlignLeft);
    versionRow->addStretch();
    versionRow->addWidget(m_currentVersionLabel, 0, Qt::AlignRight);

    m_gameButton = new QPushButton;
    m_gameButton->setFixedSize(454, 68);
    applyFont(m_gameButton, "FZLanTingHeiS-H-GB.ttf", 24);
    m_gameButton->setCursor(Qt::PointingHandCursor);
    m_gameButton->setStyleSheet(QString::fromLatin1(kGameButtonStyle));
    // Needs m_gameButton to exist already, since it writes the text straight to it.
    applyModeText();

    m_contentButton = new QPushButton(tr("版本内容"));
    applyFont(m_contentButton, "OPlusSans3-Regular.ttf", 14);
    m_contentButton->setCursor(Qt::PointingHandCursor);
    m_contentButton->setStyleSheet(
        QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:none;padding:0px;text-align:right;"
                       "color:rgb(122, 175, 255);}"
                       "QPushButton:hover{color:rgb(170, 205, 255);text-decoration:underline;}"
                       "QPushButton:pressed{color:rgb(90, 140, 220);text-decoration:underline;}"));
    // Stays hidden until setContentButtonVisible(true); setting the version content alone does not
    // show it.
    m_contentButton->hide();

    layout->addLayout(versionRow);
    layout->addSpacing(2);
    layout->addWidget(m_gameButton);
    layout->addWidget(m_contentButton, 0, Qt::AlignRight);

    // The lambda reads m_isUpdate at the click, so a later setUpdateMode is reflected without
    // reconnecting.
    connect(m_gameButton, &QPushButton::clicked, this, [this] { emit onClickOpenGame(m_isUpdate); });
    connect(m_contentButton, &QPushButton::clicked, this, [this] {
        // A local dialog is enough because exec() returns only after it is closed. The content is
        // read at the click, so the latest setVersionContent counts.
        VYPlacardDialog notice(VYDownloadNothing, true);
        notice.setTitle(tr("游戏版本更新"));
        notice.setContent(m_versionContent);
        notice.exec();
    });

    // Created here but not started: isRunning() is false until setRunning(true).
    m_runningTimer = new QTimer(this);
    m_runningTimer->setInterval(s_runningPollIntervalMs);
    connect(m_runningTimer, &QTimer::timeout, this, &VYStartupGame::checkGameRunning);
}

void VYStartupGame::applyModeText()
{
    m_gameButton->setText(m_isUpdate ? tr("更新") : tr("进入游戏"));
}

// Changes the mode and the button text, but not whether the button is enabled.
void VYStartupGame::setUpdateMode(bool isUpdate)
{
    m_isUpdate = isUpdate;
    applyModeText();
}

void VYStartupGame::enableGameBtn(bool enabled, const QString &text)
{
    // An empty text means "keep the present label"; the enabled state is applied either way.
    if (!text.isEmpty())
        m_gameButton->setText(text);
    m_gameButton->setEnabled(enabled);
    VY_LOG_I("enableGameBtn:%d", enabled ? 1 : 0);
}

void VYStartupGame::setLatestVersion(const QString &version)
{
    // An empty version leaves the last known one in place. The bare version is stored beside the
    // label so that applyVersionTexts can rebuild the line in another language.
    if (version.isEmpty())
        return;
    m_latestVersionText = version;
    setRemoteText(m_latestVersionLabel, tr("最新版本：%1"), version);
}

void VYStartupGame::setCurrentVersion(const QString &version)
{
    if (version.isEmpty())
        return;
    m_currentVersionText = version;
    setRemoteText(m_currentVersionLabel, tr("当前版本: %1"), version);
}

QString VYStartupGame::latestVersionText() const
{
    return m_latestVersionLabel->text();
}

QString VYStartupGame::currentVersionText() const
{
    return m_currentVersionLabel->text();
}

void VYStartupGame::setContentButtonVisible(bool visible)
{
    m_contentButton->setVisible(visible);
}

void VYStartupGame::setVersionContent(const QString &text)
{
    // Empty text is ignored, so earlier notes are not wiped.
    if (!text.isEmpty())
        m_versionContent = text;
}

// Switches the button, the poll and the tray together. Passing false while no poll is active still
// enables the button, restores the mode text and calls hideToTray(false).
void VYStartupGame::setRunning(bool running)
{
    if (!m_gameButton)
        return;
    if (running) {
        m_gameButton->setText(tr("正在运行..."));
        m_gameButton->setEnabled(false);
        // A repeated setRunning(true) must not restart the countdown, or frequent calls could keep
        // putting off the poll. The interval is read again because the static may have changed
        // since construction.
        if (!m_runningTimer->isActive()) {
            m_runningTimer->setInterval(s_runningPollIntervalMs);
            m_runningTimer->start();
        }
        hideMainWindowToTray(true);
        return;
    }
    // Puts "更新" or "进入游戏" back in place of the running text; the mode itself is unchanged.
    setUpdateMode(m_isUpdate);
    m_gameButton->setEnabled(true);
    if (m_runningTimer->isActive())
        m_runningTimer->stop();
    hideMainWindowToTray(false);
}

bool VYStartupGame::isRunning() const
{
    return m_runningTimer->isActive();
}

// Only ever ends the running state. While the process is still found nothing happens and the
// repeating timer asks again; it never turns the state on.
void VYStartupGame::checkGameRunning()
{
    if (!VYPlatformGameProcess::isRunning(QString::fromLatin1(kGameExecutableName)))
        setRunning(false);
}

void VYStartupGame::applyVersionTexts()
{
    // Rebuilds both lines from the stored versions, since the translated prefix cannot be
    // exchanged inside the finished label text.
    setRemoteText(m_latestVersionLabel, tr("最新版本：%1"), m_latestVersionText);
    setRemoteText(m_currentVersionLabel, tr("当前版本: %1"), m_currentVersionText);
}

void VYStartupGame::retranslateUI()
{
    m_contentButton->setText(tr("版本内容"));
    applyModeText();
    applyVersionTexts();
}
