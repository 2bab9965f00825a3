#include "Widget/Home/VYHomeWidget.h"

#include "System/VYAppInfo.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/VYUIManager.h"

#include <QHBoxLayout>

VYHomeWidget::VYHomeWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(VYAppInfo::instance()->getGameTitle());
    setFixedSize(1280, 760);
    m_rootLayout = new QHBoxLayout(this);
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_homeMainWidget = new VYHomeMainWidget;
    m_rootLayout->addWidget(m_homeMainWidget);
    VYUIManager::instance()->setHomeWidget(this);
}

void VYHomeWidget::releaseUI()
{
    delete m_homeMainWidget;
    m_homeMainWidget = nullptr;
    delete m_rootLayout;
    m_rootLayout = nullptr;
}

void VYHomeWidget::hideTrayIcon()
{
}
