#include "Widget/Home/Game/VYDownHomeWidget.h"

VYDownHomeWidget::VYDownHomeWidget(QWidget *parent)
    : QWidget(parent)
{
}

void VYDownHomeWidget::showPage(int page)
{
    m_shownPage = page;
}
