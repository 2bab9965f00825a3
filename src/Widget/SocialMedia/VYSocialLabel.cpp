/*
 * Draws one clickable row with an elided text and an arrow over a background picture, and turns a
 * left press into an opened link plus a tracking event. The constructor loads the background once
 * and builds the child labels; paintEvent only stretches that picture. The static openMediaLink
 * holds the whole click action, so it can be used without a row.
 */
#include "Widget/SocialMedia/VYSocialLabel.h"

#include "Common/VYUrlOpener.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYFontManager.h"
#include "Widget/VYElidedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Of the row's 152 pixels the arrow takes 7 and the gap after it 14, leaving 131; a text of 98
// leaves 33 for the two stretches.
constexpr int kMaxJumpTextWidth = 98;
}

VYSocialLabel::VYSocialLabel(const QString &text, const QString &link, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_link(link)
    , m_name(name)
{
    setFixedSize(152, 40);
    m_background.load(QStringLiteral(":/vy/social/tips_bg.png"));
    setUpUI();
}

void VYSocialLabel::setUpUI()
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the text centre it in the space left of the arrow, not in the
    // whole row.
    m_layout->addStretch();
    m_textLabel = new QLabel;
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("source han sans-normal.otf"), 14);
    m_textLabel->setFont(font);
    m_textLabel->setStyleSheet(QStringLiteral("QLabel{color:white;font-weight:bold}"));
    // Must follow setFont and setStyleSheet: the width is measured with the label's final font,
    // and the bold weight makes the text wider.
    setElidedText(m_textLabel, m_text, kMaxJumpTextWidth);
    m_layout->addWidget(m_textLabel);
    m_layout->addStretch();
    m_arrowLabel = new QLabel;
    m_arrowLabel->setStyleSheet(QStringLiteral("QLabel{background-color:rgba(0,0,0,2)}"));
    m_arrowLabel->setPixmap(QPixmap(QStringLiteral(":/vy/social/right_arrow.png")));
    m_arrowLabel->setFixedSize(7, 12);
    m_layout->addWidget(m_arrowLabel);
    m_layout->addSpacing(14);
}

void VYSocialLabel::openMediaLink(const QString &link, const QString &name)
{
    // Decides only whether the click is reported; the opener receives the link either way.
    const bool valid = VYUrlOpener::webLinkUrl(link).isValid();
    VYUrlOpener::openWebLink(link);
    if (!valid)
        return;
    auto *track = new VYTrackData(VYTrackEventId::MediaClick, VYTrackEventId::name(VYTrackEventId::MediaClick));
    track->addParam(QStringLiteral("media"), name);
    // The event object is handed to the report thread here and not used or deleted afterwards.
    VYTrackReportThread::instance()->pushReportTrackData(track);
}

void VYSocialLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openMediaLink(m_link, m_name);
    // The base handler ignores the press, so it also travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

void VYSocialLabel::paintEvent(QPaintEvent *event)
{
    if (m_background.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}
