/*
 * Shows the state of a game download and turns button clicks into signals, leaving the transfer
 * itself to whoever receives them. Text comes in through the setters, which keep the raw version,
 * speed and time beside their labels so that retranslateUI can build those lines again in a new
 * language. Pause, resume and cancel first pass through acceptClick, so a tip on screen or a click
 * too soon after the last one stops them before a button changes or a signal goes out.
 */
#include "Widget/Home/Game/VYDownloadGame.h"

#include "Common/VYLog.h"
#include "System/VYFontManager.h"
#include "Widget/Home/Log/VYLogDialog.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYDownloadProgressBar.h"
#include "Widget/VYElidedText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *makeInfoLabel()
{
    auto *label = new QLabel;
    QFont font = label->font();
    VYFontManager::setFont(font, QStringLiteral("OPlusSans3-Regular.ttf"), 12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->adjustSize();
    return label;
}

QPushButton *makePictureButton(const char *styleSheetPath)
{
    auto *button = new QPushButton;
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(VYDialogParts::readStyleSheet(QString::fromLatin1(styleSheetPath)));
    return button;
}
}

VYDownloadGame::VYDownloadGame(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(454, 150);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_versionLabel = makeInfoLabel();
    m_versionLabel->setFixedHeight(16);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(m_versionLabel, 0, Qt::AlignLeft);
    layout->addLayout(versionRow);
    layout->addSpacing(4);

    m_speedLabel = makeInfoLabel();
    m_speedLabel->setFixedHeight(16);
    // The setter writes to the label, so the label must exist first. Starting values also fill
    // m_speed and m_leftTime, which lets retranslateUI rebuild both lines before any download has
    // reported.
    setSpeed(QStringLiteral("0K"));
    layout->addWidget(m_speedLabel, 0, Qt::AlignLeft);

    auto *timeRow = new QHBoxLayout;
    timeRow->setContentsMargins(0, 0, 0, 0);
    m_leftTimeLabel = makeInfoLabel();
    m_leftTimeLabel->setFixedHeight(16);
    setLeftTime(QStringLiteral("--:--:--"));
    m_logButton = new QPushButton(tr("安装日志"));
    m_logButton->setCursor(Qt::PointingHandCursor);
    m_logButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-color:rgba(0,0,0,2); color:rgb(122, 175, 255); text-align: right;}"
        "QPushButton:hover{ color:rgb(170, 205, 255);}"
        "QPushButton:pressed{ color:rgb(90, 140, 220);}"));
    QFont logFont = m_logButton->font();
    VYFontManager::setFont(logFont, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    m_logButton->setFont(logFont);
    m_logButton->setFixedHeight(20);
    m_logButton->setMinimumWidth(60);
    timeRow->addWidget(m_leftTimeLabel, 0, Qt::AlignLeft);
    timeRow->addStretch();
    timeRow->addWidget(m_logButton, 0, Qt::AlignRight);
    layout->addLayout(timeRow);

    auto *barRow = new QGridLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    m_progressBar = new VYDownloadProgressBar(true);
    m_progressBar->setFixedWidth(362);
    m_resumeButton = makePictureButton(":/vy/qss/start_btn.qss");
    m_pauseButton = makePictureButton(":/vy/qss/stop_btn.qss");
    // Resume and pause take turns, so one of them is hidden at a time. The row then fills the
    // fixed page width exactly: 362 + 6 + 40 + 6 + 40 = 454.
    m_pauseButton->hide();
    m_cancelButton = makePictureButton(":/vy/qss/cancel_btn.qss");
    barRow->addWidget(m_progressBar, 0, 0);
    barRow->addWidget(m_resumeButton, 0, 1);
    barRow->addWidget(m_pauseButton, 0, 2);
    barRow->addWidget(m_cancelButton, 0, 3);
    layout->addLayout(barRow);
    layout->addSpacing(2);

    m_tipLabel = makeInfoLabel();
    m_tipLabel->hide();
    layout->addWidget(m_tipLabel, 0, Qt::AlignLeft);
    layout->addSpacing(2);
    layout->addStretch();

    connect(m_pauseButton, &QPushButton::clicked, this, &VYDownloadGame::onPauseClicked);
    connect(m_resumeButton, &QPushButton::clicked, this, &VYDownloadGame::onResumeClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &VYDownloadGame::onCancelClicked);
    connect(m_logButton, &QPushButton::clicked, this, &VYDownloadGame::onLogClicked);
}

void VYDownloadGame::setVersion(const QString &version)
{
    m_version = version;
    setRemoteText(m_versionLabel, tr("下载版本：%1"), version);
    m_versionLabel->adjustSize();
}

void VYDownloadGame::setSpeed(const QString &speed)
{
    m_speed = speed;
    m_speedLabel->setText(tr("下载速度：%1/S").arg(speed));
    m_speedLabel->adjustSize();
}

void VYDownloadGame::setLeftTime(const QString &leftTime)
{
    m_leftTime = leftTime;
    m_leftTimeLabel->setText(tr("剩余时间：%1").arg(leftTime));
    m_leftTimeLabel->adjustSize();
}

QString VYDownloadGame::speedText() const
{
    return m_speedLabel->text();
}

QString VYDownloadGame::leftTimeText() const
{
    return m_leftTimeLabel->text();
}

QString VYDownloadGame::versionText() const
{
    return m_versionLabel->text();
}

void VYDownloadGame::setProgress(float percent, const QString &sizeText)
{
    m_progressBar->setValue(percent, sizeText);
}

void VYDownloadGame::setDownloading(bool downloading)
{
    m_resumeButton->setVisible(!downloading);
    m_pauseButton->setVisible(downloading);
}

// Also picks the button to show: true brings up pause, as for a running download, and false leaves
// a greyed resume button. A caller that wants enabled buttons on a paused download has to call
// setDownloading(false) afterwards.
void VYDownloadGame::setButtonsEnabled(bool on)
{
    setDownloading(on);
    m_resumeButton->setEnabled(on);
    m_pauseButton->setEnabled(on);
    m_cancelButton->setEnabled(on);
}

void VYDownloadGame::setTip(const char *context, const char *sourceText)
{
    const bool hasTip = context && sourceText && *sourceText;
    // This call must come before the two assignments below, because setTipText clears the context
    // and source; the other way round, the tip would lose its translation source.
    setTipText(hasTip ? QCoreApplication::translate(context, sourceText) : QString());
    m_tipContext = hasTip ? context : nullptr;
    m_tipSource = hasTip ? sourceText : nullptr;
}

void VYDownloadGame::setTipText(const QString &text)
{
    if (!m_tipLabel) {
        m_tipShowing = false;
        return;
    }
    // A plain text has no translation source, so an earlier one is dropped; otherwise a language
    // change would bring the old tip back.
    m_tipContext = nullptr;
    m_tipSource = nullptr;
    m_tipLabel->setText(text);
    m_tipLabel->adjustSize();
    m_tipLabel->setVisible(!text.isEmpty());
    // Kept as a flag because a label's isVisible() is also false while the page around it is
    // hidden.
    m_tipShowing = !text.isEmpty();
}

QString VYDownloadGame::tipText() const
{
    return m_tipLabel->text();
}

// Pause, resume and cancel share one throttle: after a pause accepted at 0 ms, a resume at 400 ms
// is refused.
bool VYDownloadGame::acceptClick()
{
    // The tip is tested first, so a click it blocks never reaches the throttle. In the log, 1
    // means a tip was showing and 0 means the throttle refused.
    if (m_tipShowing || !m_clickThrottle.accept()) {
        VY_LOG_I("isTipWait%d", m_tipShowing ? 1 : 0);
        return false;
    }
    return true;
}

void VYDownloadGame::onPauseClicked()
{
    if (!acceptClick())
        return;
    // The buttons swap before the signal goes out, so a directly connected receiver that calls
    // setDownloading has the last word.
    m_resumeButton->show();
    m_pauseButton->hide();
    emit stop();
}

void VYDownloadGame::onResumeClicked()
{
    if (!acceptClick())
        return;
    m_resumeButton->hide();
    m_pauseButton->show();
    emit restart();
}

void VYDownloadGame::onCancelClicked()
{
    if (!acceptClick())
        return;
    setDownloading(false);
    emit cancel();
}

void VYDownloadGame::onLogClicked()
{
    // Does not go through acceptClick, so the log can be opened while a tip blocks the other
    // buttons. exec() returns once the dialog is closed.
    VYLogDialog::instance()->exec();
}

void VYDownloadGame::retranslateUI()
{
    m_logButton->setText(tr("安装日志"));
    if (!m_leftTime.isEmpty())
        setLeftTime(m_leftTime);
    if (!m_speed.isEmpty())
        setSpeed(m_speed);
    // Empty until setVersion is first called, and the line then stays blank.
    if (!m_version.isEmpty())
        setVersion(m_version);
    // A tip set as plain text has no source and stays in its old language.
    if (m_tipShowing && m_tipSource)
        setTip(m_tipContext, m_tipSource);
}
