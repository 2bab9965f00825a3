/*
 * Emits click() on the press itself, without waiting for the release.
 */
#include "Widget/VYImageLabel.h"

VYImageLabel::VYImageLabel(QWidget *parent)
    : QLabel(parent)
{
}

void VYImageLabel::mousePressEvent(QMouseEvent *)
{
    emit click();
}
