/*
 * Picks the viewport's cursor on each mouse move by whether a row lies under the pointer.
 */
#include "Widget/Home/VYHandCursorListView.h"

#include <QMouseEvent>

VYHandCursorListView::VYHandCursorListView(QWidget *parent)
    : QListView(parent)
{
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
}

void VYHandCursorListView::mouseMoveEvent(QMouseEvent *event)
{
    const bool onRow = indexAt(event->pos()).row() >= 0;
    viewport()->setCursor(onRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}
