#pragma once

#include "Widget/VYFramelessFrame.h"

#include <QWidget>

// The frameless window on top of a Qt window class (QDialog or QWidget): the frame's
// background follows the window's size before every paint and on every resize (then
// QWidget's own handling runs), so does the shape mask on a desktop that does not
// blend translucent windows, and the mouse handlers drive the drag without passing
// the events on.
template <typename QtBase>
class VYFramelessWindow : public QtBase
{
public:
    void setBackground(const QString &bgImagePath) { m_frame.setBackground(bgImagePath); }
    QLabel *backgroundLabel() const { return m_frame.backgroundLabel(); }
    bool isDragging() const { return m_frame.isDragging(); }

protected:
    VYFramelessWindow(const QString &bgImagePath, const QString &labelStyle, QWidget *parent)
        : QtBase(parent, Qt::WindowFlags()), m_frame(this, bgImagePath, labelStyle)
    {
    }

    void mousePressEvent(QMouseEvent *event) override { m_frame.press(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_frame.release(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_frame.move(event); }
    void paintEvent(QPaintEvent *event) override
    {
        m_frame.syncBackground();
        QWidget::paintEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        m_frame.syncBackground();
        m_frame.syncShape();
        QWidget::resizeEvent(event);
    }

private:
    VYFramelessFrame m_frame;
};
