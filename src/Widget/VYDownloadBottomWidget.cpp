/*
 * Shows one of several download states by hiding and showing a fixed set of widgets that is built
 * once. setUpUI creates them all, then setState picks the visible ones and the start button's
 * caption. Clicks on the start button go through onStartButton, which changes the state and emits
 * start() or stop(); restart and exit clicks are passed on as signals and leave the state alone.
 * The owner feeds in figures through updateProgress and sets the finished state itself.
 */
#include "Widget/VYDownloadBottomWidget.h"

#include "Widget/VYDialogParts.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYProgressLineBar.h"
#include "Widget/VYWidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QSize kButtonSize(196, 48);
}

VYDownloadBottomWidget::VYDownloadBottomWidget(int state, bool withExit, QWidget *parent)
    : QWidget(parent)
    , m_withExit(withExit)
{
    // Must come before setState, which uses the widgets created here.
    setUpUI();
    setState(state);
}

// The widgets and layouts are children of this widget and go with it.
VYDownloadBottomWidget::~VYDownloadBottomWidget() = default;

QLabel *VYDownloadBottomWidget::makeLabel(const QString &text, Qt::Alignment alignment)
{
    QLabel *label = VYDialogParts::textLabel(text, QStringLiteral("OPlusSans3-Regular.ttf"), 12);
    label->setFixedHeight(16);
    label->setAlignment(alignment);
    // An alpha of 153 out of 255 draws the dark grey text at 60 percent.
    setTextColor(label, QColor(51, 51, 51, 153));
    return label;
}

void VYDownloadBottomWidget::setUpUI()
{
    m_progressBar = new VYProgressLineBar(false);
    m_progressBar->setTrackColor(QColor(0, 0, 0, 51));
    m_progressBar->setFillColor(QColor(56, 132, 224, 255));
    m_progressBar->setFixedSize(544, 24);

    m_doneLabel = makeLabel(tr("更新完成"), Qt::AlignCenter);
    m_leftTimeLabel = makeLabel(QString(), Qt::AlignLeft | Qt::AlignVCenter);
    m_speedLabel = makeLabel(QString(), Qt::AlignRight | Qt::AlignVCenter);
    // One row serves two looks, since hidden widgets take no space: the done label alone when
    // finished, or the time on the left and the speed on the right during a transfer.
    m_labelsRow = new QHBoxLayout;
    m_labelsRow->setContentsMargins(0, 0, 0, 0);
    m_labelsRow->addWidget(m_doneLabel, 0, Qt::AlignCenter);
    m_labelsRow->addWidget(m_leftTimeLabel, 0, Qt::AlignLeft);
    m_labelsRow->addWidget(m_speedLabel, 0, Qt::AlignRight);

    m_restartButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/setting/cancel.png"), tr("重新启动"), kButtonSize);
    m_restartButton->setObjectName(QStringLiteral("restartButton"));
    m_startButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/setting/cancel.png"), tr("暂停"), kButtonSize);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_buttonsRow = new QHBoxLayout;
    m_buttonsRow->setContentsMargins(0, 0, 0, 0);
    // Between the shown buttons only, so a lone button stays centred.
    m_buttonsRow->setSpacing(16);
    m_buttonsRow->addStretch();
    m_buttonsRow->addWidget(m_restartButton, 0, Qt::AlignCenter);
    // Without this flag m_exitButton stays null, so each later use tests it first. With it, exit
    // and start take 196 + 16 + 196 = 408 pixels, centred by the outer stretches.
    if (m_withExit) {
        m_exitButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/setting/confirm.png"), tr("退出"), kButtonSize);
        m_exitButton->setObjectName(QStringLiteral("exitButton"));
        m_buttonsRow->addWidget(m_exitButton, 0, Qt::AlignCenter);
    }
    m_buttonsRow->addWidget(m_startButton);
    m_buttonsRow->addStretch();

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addWidget(m_progressBar, 0, Qt::AlignCenter);
    m_mainLayout->addSpacing(12);
    m_mainLayout->addLayout(m_labelsRow);
    m_mainLayout->addSpacing(16);
    m_mainLayout->addLayout(m_buttonsRow);
    // Takes up the spare height, so the rows stay at the top when some of them are hidden.
    m_mainLayout->addStretch();

    connect(m_startButton, &QPushButton::clicked, this, &VYDownloadBottomWidget::onStartButton);
    connect(m_restartButton, &QPushButton::clicked, this, &VYDownloadBottomWidget::restart);
    if (m_exitButton)
        connect(m_exitButton, &QPushButton::clicked, this, &VYDownloadBottomWidget::exit);
}

void VYDownloadBottomWidget::setState(int state)
{
    // Paused (3), for example, makes transferring and offersStart true: the bar, time, speed, exit
    // and start buttons show, the last with its continue caption. Nothing (4) makes all three
    // flags false and hides everything. The method emits no signal, so an owner can call it from a
    // slot without starting or stopping anything.
    const bool finished = state == VYDownloadFinished;
    const bool transferring = state == VYDownloadRunning || state == VYDownloadPaused;
    const bool offersStart = state == VYDownloadReady || transferring;

    m_progressBar->setVisible(finished || transferring);
    // Only the finished state touches the bar's value; pausing and continuing keep the progress
    // last shown.
    if (finished)
        m_progressBar->setValue(100, QString());
    m_doneLabel->setVisible(finished);
    m_leftTimeLabel->setVisible(transferring);
    m_speedLabel->setVisible(transferring);
    m_restartButton->setVisible(finished);
    if (m_exitButton)
        m_exitButton->setVisible(offersStart);
    m_startButton->setVisible(offersStart);
    // States that hide the start button leave its caption as it was, as the next state that shows
    // it sets a new one.
    if (state == VYDownloadReady)
        m_startButton->setText(tr("更新"));
    else if (state == VYDownloadRunning)
        m_startButton->setText(tr("暂停"));
    else if (state == VYDownloadPaused)
        m_startButton->setText(tr("继续"));
    m_state = state;
}

void VYDownloadBottomWidget::updateProgress(float value, const QString &text, const QString &leftTime,
                                            const QString &speed)
{
    m_progressBar->setValue(value, text);
    // Tests for null, not empty: QString() keeps the old time, while an empty but non-null text
    // leaves just the prefix. A speed of "1M" is shown with the prefix and "/S" around it.
    if (!leftTime.isNull())
        m_leftTimeLabel->setText(tr("剩余时间：") + leftTime);
    if (!speed.isNull())
        m_speedLabel->setText(tr("下载速度：") + speed + QStringLiteral("/S"));
}

void VYDownloadBottomWidget::startDownload(const QString &text)
{
    // The signal comes last, so a slot that runs at once and reports real progress is not
    // overwritten by these placeholders.
    setState(VYDownloadRunning);
    updateProgress(0, text, QStringLiteral("-:-:-"), QStringLiteral("0K"));
    emit start();
}

void VYDownloadBottomWidget::onStartButton()
{
    if (m_state == VYDownloadReady || m_state == VYDownloadPaused) {
        // The state changes before the signal, so a directly connected slot already sees the new
        // one and may set another, for example after a failed start. In the finished and nothing
        // states a click has no effect.
        setState(VYDownloadRunning);
        emit start();
    } else if (m_state == VYDownloadRunning) {
        setState(VYDownloadPaused);
        emit stop();
    }
}
