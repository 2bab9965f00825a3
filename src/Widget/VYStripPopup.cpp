/*
 * Paints a white rounded body below an arrow row and gives the window a matching shape where
 * translucency is not blended. The shape depends on the window's size and on where the layout put
 * the arrow, so it is renewed on resize and on show. Leaving the pop-up is reported to the icon,
 * which owns the hover state and does the hiding.
 */
#include "Widget/VYStripPopup.h"

#include "Widget/VYStripIcon.h"
#include "Widget/VYWidgetUtil.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

VYStripPopup::VYStripPopup(VYStripIcon *icon)
    : QWidget(icon, Qt::FramelessWindowHint | Qt::ToolTip)
    , m_icon(icon)
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void VYStripPopup::addArrowRow(QBoxLayout *layout, const QString &arrowPicture, int spacerWidth)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto makeSpacer = [spacerWidth] {
        auto *spacer = new QWidget;
        spacer->setStyleSheet(QStringLiteral("QWidget{background:rgba(0,0,0,2)}"));
        spacer->setMinimumSize(0, kArrowHeight);
        spacer->setMaximumSize(spacerWidth, kArrowHeight);
        spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return spacer;
    };
    auto *arrow = new QWidget;
    m_arrow = arrow;
    // The picture is kept a second time beside the style sheet because shape() needs its pixels.
    m_arrowPicture = QPixmap(arrowPicture);
    arrow->setAttribute(Qt::WA_StyledBackground);
    arrow->setStyleSheet(QStringLiteral("QWidget{border-image:url(%1)}").arg(arrowPicture));
    arrow->setFixedSize(12, kArrowHeight);
    row->addWidget(makeSpacer());
    row->addWidget(arrow, 0, Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(makeSpacer());
    layout->addLayout(row);
}

void VYStripPopup::leaveEvent(QEvent *event)
{
    // Cursor and icon are compared in screen coordinates, as the pop-up is a window of its own.
    const QRect iconRect(m_icon->mapToGlobal(QPoint(0, 0)), m_icon->size());
    if (!iconRect.contains(QCursor::pos()))
        m_icon->setHovered(false);
    QWidget::leaveEvent(event);
}

void VYStripPopup::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath body;
    // The top 6 px stay unpainted for the arrow: a pop-up 100 px high gets a body 94 px high.
    body.addRoundedRect(QRectF(0, kArrowHeight, width(), height() - kArrowHeight), kCornerRadius, kCornerRadius);
    painter.fillPath(body, Qt::white);
}

void VYStripPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShapeMask(this, [this] { return shape(); });
}

// The arrow has its place once the pop-up is laid out for showing.
void VYStripPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateShapeMask(this, [this] { return shape(); });
}

QRegion VYStripPopup::shape() const
{
    QRegion region = roundedRectRegion(QSize(width(), height() - kArrowHeight), kCornerRadius).translated(0, kArrowHeight);
    if (m_arrow && !m_arrowPicture.isNull()) {
        // The border image fills the whole arrow widget, so the mask stretches the picture the
        // same way, ignoring its aspect.
        const QImage arrow = m_arrowPicture.toImage().scaled(m_arrow->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // pos() is relative to the pop-up, the same coordinates the mask uses.
        region += opaqueRegion(arrow).translated(m_arrow->pos());
    }
    return region;
}
