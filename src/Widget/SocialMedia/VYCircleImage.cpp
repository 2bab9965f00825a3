/*
 * Gives a social entry one of two kinds of pop-up and paints its icon over a background.
 * createPopup derives m_simple from the model, and the press handler reads it to decide whether a
 * click opens the link. setPictures hands the QR code to the pop-up, so it relies on the one the
 * constructor made.
 */
#include "Widget/SocialMedia/VYCircleImage.h"

#include "Model/VYSocialModel.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/SocialMedia/VYSocialLabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
void drawCentred(QPainter &painter, const QSize &area, const QPixmap &picture)
{
    painter.drawPixmap((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2, picture);
}
}

VYCircleImage::VYCircleImage(VYSocialModel *model, QWidget *strip)
    : VYStripIcon(strip)
    , m_model(model)
{
    m_selectedBackground.load(QStringLiteral(":/vy/social/social_item_sel_bg.png"));
    m_normalBackground.load(QStringLiteral(":/vy/social/social_item_normal_bg.png"));
    createPopup();
}

void VYCircleImage::createPopup()
{
    // Simple means neither a jump text nor a QR code; either one is enough for the full pop-up. A
    // missing model counts as simple.
    m_simple = !m_model || (m_model->jumpText.isEmpty() && m_model->qrCodeSrc.isEmpty());
    auto *popup = new VYSocialCellWidget(m_model, m_simple, this);
    if (m_simple) {
        // The simple pop-up may grow with its content from 80 px; the full one keeps its width and
        // adjusts only its height.
        popup->setMinimumWidth(80);
        popup->adjustSize();
    } else {
        popup->setFixedWidth(172);
        popup->adjustSize();
    }
    setPopup(popup);
}

void VYCircleImage::setPictures(const QImage &button, const QImage &qrCode)
{
    setIconPicture(button);
    cell()->setQrCode(qrCode);
}

VYSocialCellWidget *VYCircleImage::cell() const
{
    return static_cast<VYSocialCellWidget *>(popup());
}

void VYCircleImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_simple && m_model)
        VYSocialLabel::openMediaLink(m_model->jumpUrl, m_model->name);
    QWidget::mousePressEvent(event);
}

void VYCircleImage::paintEvent(QPaintEvent *event)
{
    if (!iconPicture().isNull()) {
        QPainter painter(this);
        if (isHovered() && !m_selectedBackground.isNull()) {
            painter.drawPixmap(0, 0, m_selectedBackground);
        } else {
            // Set before both draws below, so the icon is dimmed along with its background. The
            // painter is local, so the opacity doesn't carry over to the next paint.
            painter.setOpacity(0.5);
            drawCentred(painter, size(), m_normalBackground);
        }
        drawCentred(painter, size(), iconPicture());
    }
    QWidget::paintEvent(event);
}
