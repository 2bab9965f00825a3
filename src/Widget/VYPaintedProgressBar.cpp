/*
 * Paints a progress bar in layers from the stored value and look: the track, the fill over it, the
 * percentage, then the right text if there is one. The setters store their value and call
 * repaint(), which paints before it returns, so a change shows even when the event loop is not
 * reached for a while.
 */
#include "Widget/VYPaintedProgressBar.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr qreal kCornerRadius = 4;
constexpr int kPercentInset = 11;
constexpr int kRightInset = 10;

void fillShape(QPainter &painter, const QRect &rect, bool rounded, const QColor &colour)
{
    QPainterPath path;
    if (rounded)
        path.addRoundedRect(rect, kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
    else
        path.addRect(rect);
    painter.fillPath(path, QBrush(colour, Qt::SolidPattern));
}
}

VYPaintedProgressBar::VYPaintedProgressBar(bool rounded, const Look &look, QWidget *parent)
    : QWidget(parent), m_rounded(rounded), m_look(look)
{
}

void VYPaintedProgressBar::setValue(float percent, const QString &rightText)
{
    // NaN needs its own test: every comparison with it is false, so it would otherwise reach the
    // last branch and be stored.
    if (std::isnan(percent) || percent < 0)
        m_value = 0.0;
    else if (percent > 100)
        m_value = 100.0;
    else
        m_value = double(percent);
    m_rightText = rightText;
    repaint();
}

void VYPaintedProgressBar::setFillColor(const QColor &colour)
{
    m_look.fill = colour;
    repaint();
}

void VYPaintedProgressBar::setTrackColor(const QColor &colour)
{
    m_look.track = colour;
    repaint();
}

int VYPaintedProgressBar::fillWidth(int width, double percent)
{
    // Rounds down: a 200 pixel bar at 33.3 percent fills 66 pixels, and at 99.9 percent 199, so it
    // looks full only at 100.
    return int(double(width) * percent / 100.0);
}

void VYPaintedProgressBar::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    fillShape(painter, QRect(0, 0, w, h), m_rounded, m_look.track);
    const int filled = fillWidth(w, m_value);
    // A small percentage can round to no width, as 0.4 percent of 200 pixels does; then only the
    // track shows.
    if (filled > 0)
        fillShape(painter, QRect(0, 0, filled, h), m_rounded, m_look.fill);

    painter.setPen(m_look.text);
    painter.setFont(m_look.percentFont);
    painter.drawText(QRect(kPercentInset, 0, w - 2 * kPercentInset, h), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1%").arg(m_value, 0, 'f', 2));
    if (m_rightText.isEmpty())
        return;
    painter.setPen(m_look.rightColour);
    // Set before the text is measured, because fontMetrics() describes the painter's current font.
    painter.setFont(m_look.rightFont);
    // A text wider than its box ("632.50M/1000.00M") grows to the left, never cut.
    const int boxWidth = qMax(m_look.rightBoxWidth, painter.fontMetrics().horizontalAdvance(m_rightText));
    // On a 400 pixel bar with a rightBoxWidth of 200 the box runs from 190 to 390; a text 230
    // pixels wide moves its left edge to 160.
    painter.drawText(QRect(w - boxWidth - kRightInset, 0, boxWidth, h), Qt::AlignRight | Qt::AlignVCenter,
                     m_rightText);
}
