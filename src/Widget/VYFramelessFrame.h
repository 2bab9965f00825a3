#pragma once

#include <QPoint>
#include <QString>

class QLabel;
class QMouseEvent;
class QWidget;

// What VYBaseDialog and VYBaseWidget share: the frameless, translucent window whose
// whole area is one stretched picture, dragged with the left button anywhere.
class VYFramelessFrame
{
public:
    // Sets the window up (flags, translucency, mouse tracking) and, for a non-empty
    // path, creates the background label below every later child. labelStyle is
    // applied to the label only when the picture loads.
    VYFramelessFrame(QWidget *window, const QString &bgImagePath, const QString &labelStyle);

    // Keeps the background label at the window's frame size.
    void syncBackground();
    // Keeps the window's mask at the shape of its picture where the desktop does not
    // blend translucent windows (see updateShapeMask); called on every resize.
    void syncShape();
    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);
    void setBackground(const QString &bgImagePath);

    QLabel *backgroundLabel() const { return m_background; }
    bool isDragging() const { return m_dragging; }
    QString backgroundPath() const { return m_bgImagePath; }

private:
    QWidget *m_window;
    QLabel *m_background = nullptr;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
    QString m_bgImagePath;
};
