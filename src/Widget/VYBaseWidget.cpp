/*
 * Passes picture and parent to the shared frameless window, adding no style of its own.
 */
#include "Widget/VYBaseWidget.h"

VYBaseWidget::VYBaseWidget(const QString &bgImagePath, QWidget *parent)
    : VYFramelessWindow<QWidget>(bgImagePath, QString(), parent)
{
}
