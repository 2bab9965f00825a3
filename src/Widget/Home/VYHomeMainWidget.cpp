#include "Widget/Home/VYHomeMainWidget.h"

#include "Widget/Home/Game/VYDownHomeWidget.h"

#include <QVBoxLayout>

VYHomeMainWidget::VYHomeMainWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_downHomeWidget = new VYDownHomeWidget;
    layout->addWidget(m_downHomeWidget);
}
