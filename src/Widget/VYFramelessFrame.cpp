/*
 * Dresses a given window as a stretched picture and lets the mouse drag it. The owner forwards its
 * paint, resize and mouse events: press records where the cursor and the window were, move works
 * from that record, and release ends the drag. The background label's pixmap is both what is shown
 * and the source of the window's mask. A window made with an empty picture path has no label, and
 * the background methods must cope with that.
 */
#include "Widget/VYFramelessFrame.h"

#include "Widget/VYWidgetUtil.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

VYFramelessFrame::VYFramelessFrame(QWidget *window, const QString &bgImagePath, const QString &labelStyle)
    : m_window(window), m_bgImagePath(bgImagePath)
{
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setMouseTracking(true);
    if (bgImagePath.isEmpty())
        return;
    m_background = new QLabel(window);
    m_background->resize(window->size());
    QPixmap picture(bgImagePath);
    if (picture.isNull())
        return;
    m_background->setPixmap(picture);
    m_background->setScaledContents(true);
    if (!labelStyle.isEmpty())
        m_background->setStyleSheet(labelStyle);
}

void VYFramelessFrame::syncBackground()
{
    if (m_background)
        m_background->setGeometry(0, 0, m_window->frameSize().width(), m_window->frameSize().height());
}

void VYFramelessFrame::syncShape()
{
    // An empty region is returned when there is no label or no picture. The scaling has to match
    // the label's, or the mask's edge would not fall on the picture's edge.
    updateShapeMask(m_window, [this] {
        const QPixmap picture = m_background ? m_background->pixmap(Qt::ReturnByValue) : QPixmap();
        if (picture.isNull())
            return QRegion();
        // The label stretches the picture over the whole window, smoothly.
        const QSize size = m_window->size();
        return opaqueRegion(picture.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
}

void VYFramelessFrame::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressGlobal = event->globalPos();
    m_windowAtPress = m_window->frameGeometry().topLeft();
}

void VYFramelessFrame::move(QMouseEvent *event)
{
    // Pressed at (500, 300) with the window at (400, 200), a cursor at (520, 310) puts the window
    // at (420, 210). Global positions are needed because the window moves under the cursor.
    if (m_dragging)
        m_window->move(m_windowAtPress + (event->globalPos() - m_pressGlobal));
}

void VYFramelessFrame::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void VYFramelessFrame::setBackground(const QString &bgImagePath)
{
    if (bgImagePath.isEmpty() || !m_background)
        return;
    QPixmap picture(bgImagePath);
    if (picture.isNull())
        return;
    m_background->setPixmap(picture);
    m_bgImagePath = bgImagePath;
    // The new picture may have another outline, and no resize follows that would update the mask.
    syncShape();
}
