/*
 * Replaces the push button's painting with a single dot, while clicks remain those of the base
 * class.
 */
#include "Widget/VYPageButton.h"

#include <QPainter>

VYPageButton::VYPageButton(QWidget *parent, const QColor &colour, int size)
    : QPushButton(parent), m_colour(colour), m_size(size)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(size, size);
}

void VYPageButton::setColor(const QColor &colour)
{
    m_colour = colour;
    update();
}

void VYPageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    // A size of 16 gives a dot 8 pixels across in the top left corner. The radius is capped at
    // half the side, which makes the square a circle.
    const int half = m_size / 2;
    painter.drawRoundedRect(QRect(0, 0, half, half), half, half);
}
