#include "Widget/VYStripPopup.h"

#include "Widget/VYStripIcon.h"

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
    body.addRoundedRect(QRectF(0, kArrowHeight, width(), height() - kArrowHeight), kCornerRadius, kCornerRadius);
    painter.fillPath(body, Qt::white);
}
