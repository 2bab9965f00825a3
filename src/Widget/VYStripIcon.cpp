/*
 * Keeps an icon's hover state and its pop-up's visibility in step with the cursor. Entering shows
 * and places the pop-up, while leaving tests the global cursor position first, since crossing into
 * the pop-up also counts as leaving the icon. setHovered(false) is where the pop-up gets hidden.
 */
#include "Widget/VYStripIcon.h"

#include "Widget/VYStripPopup.h"

#include <QCursor>

VYStripIcon::VYStripIcon(QWidget *strip)
    : QWidget(strip)
{
    // Without tracking, moves arrive only with a button held, and mouseMoveEvent could not keep
    // the pop-up in place.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void VYStripIcon::setIconPicture(const QImage &picture)
{
    m_icon = QPixmap::fromImage(picture);
    update();
}

void VYStripIcon::setHovered(bool hovered)
{
    m_hovered = hovered;
    if (!hovered && m_popup && m_popup->isVisible())
        m_popup->hide();
    update();
}

bool VYStripIcon::isCursorInPopup() const
{
    return m_popup && m_popup->isVisible() && m_popup->geometry().contains(QCursor::pos());
}

void VYStripIcon::hidePopupIfOutside()
{
    const QRect iconRect(mapToGlobal(QPoint(0, 0)), size());
    if (!isCursorInPopup() && !iconRect.contains(QCursor::pos()))
        setHovered(false);
    update();
}

void VYStripIcon::placePopup()
{
    if (!m_popup)
        return;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // A 28 px icon at x 100 puts a 128 px pop-up at 100 + 14 - 64 = 50.
    m_popup->move(origin.x() + width() / 2 - m_popup->width() / 2, origin.y() + height());
}

void VYStripIcon::mouseMoveEvent(QMouseEvent *event)
{
    placePopup();
    QWidget::mouseMoveEvent(event);
}

void VYStripIcon::enterEvent(QEvent *event)
{
    if (m_popup && m_popup->isHidden()) {
        placePopup();
        m_popup->show();
    }
    m_hovered = true;
    emit entered();
    update();
    QWidget::enterEvent(event);
}

void VYStripIcon::leaveEvent(QEvent *event)
{
    if (!isCursorInPopup())
        setHovered(false);
    update();
    QWidget::leaveEvent(event);
}
