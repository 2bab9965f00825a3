/*
 * Paints a strip icon in up to two centred layers and opens the entry's link when a left click
 * ends. The press handler sets m_pressed and the release handler reads and clears it, each asking
 * for a repaint so that the background follows.
 */
#include "Widget/IssueTracking/VYIssueImage.h"

#include "Common/VYLog.h"
#include "Common/VYUrlOpener.h"
#include "Model/VYIssueModel.h"
#include "Widget/IssueTracking/VYIssueCellWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
void drawCentred(QPainter &painter, const QSize &area, const QPixmap &picture)
{
    // A 24 px picture in a 40 px area starts at (40 - 24) / 2 = 8. A picture larger than the area
    // gets a negative offset and loses its edges on both sides.
    painter.drawPixmap((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2, picture);
}
}

VYIssueImage::VYIssueImage(VYIssueModel *model, QWidget *strip)
    : VYStripIcon(strip)
    , m_model(model)
{
    if (!m_hoverBackground.load(QStringLiteral(":/vy/issuetracking/item_hover_bg.png")))
        VY_LOG_I("load item_hover_bg failed");
    if (!m_pressedBackground.load(QStringLiteral(":/vy/issuetracking/item_pushed_bg.png")))
        VY_LOG_I("load item_pushed_bg failed");
    createPopup();
}

void VYIssueImage::createPopup()
{
    setPopup(new VYIssueCellWidget(m_model ? m_model->tip : QString(), this));
}

VYIssueCellWidget *VYIssueImage::bubble() const
{
    // The cast relies on createPopup having installed a VYIssueCellWidget.
    return static_cast<VYIssueCellWidget *>(popup());
}

void VYIssueImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void VYIssueImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A release counts only after a left press on this icon; without a model nothing opens.
        if (m_pressed && m_model)
            VYUrlOpener::openWebLink(m_model->jumpUrl);
        m_pressed = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void VYIssueImage::paintEvent(QPaintEvent *event)
{
    if (!iconPicture().isNull()) {
        QPainter painter(this);
        // Pressed wins over hovered, and the icon is drawn last so that it lies on top.
        if (m_pressed && !m_pressedBackground.isNull())
            drawCentred(painter, size(), m_pressedBackground);
        else if (isHovered() && !m_hoverBackground.isNull())
            drawCentred(painter, size(), m_hoverBackground);
        drawCentred(painter, size(), iconPicture());
    }
    QWidget::paintEvent(event);
}
