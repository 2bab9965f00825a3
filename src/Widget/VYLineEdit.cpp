/*
 * Emits lineEditClicked before the base class handles the press, so a directly connected slot runs
 * before the text cursor moves.
 */
#include "Widget/VYLineEdit.h"

#include <QMouseEvent>

VYLineEdit::VYLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void VYLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton)
        emit lineEditClicked();
    QLineEdit::mousePressEvent(event);
}

void VYLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QLineEdit::mouseMoveEvent(event);
}
