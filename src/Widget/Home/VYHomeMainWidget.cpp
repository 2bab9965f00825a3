/*
 * Stacks three panels in one column and passes calls on to them, holding no news of its own.
 * Around a parse the caller runs clearNews first, then refillNews after a failed parse or
 * reloadNews after a good one; only reloadNews starts the banners again.
 */
#include "Widget/Home/VYHomeMainWidget.h"

#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYNewsHomeWidget.h"

#include <QVBoxLayout>

VYHomeMainWidget::VYHomeMainWidget(QWidget *parent)
    : QWidget(parent)
{
    // The panels are created without a parent; adding them to the layout installed on this widget
    // makes them its children, so they are deleted with it.
    gameHomeWidget = new VYGameHomeWidget;
    gameHomeWidget->setObjectName(QStringLiteral("newsTabsPlace"));
    newsHomeWidget = new VYNewsHomeWidget;
    newsHomeWidget->setObjectName(QStringLiteral("bannerPlace"));
    downHomeWidget = new VYDownHomeWidget;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gameHomeWidget);
    layout->addSpacing(24);
    layout->addWidget(newsHomeWidget);
    layout->addSpacing(28);
    layout->addWidget(downHomeWidget);
    layout->addSpacing(30);
}

QWidget *VYHomeMainWidget::newsTabsPlace() const
{
    return gameHomeWidget;
}

QWidget *VYHomeMainWidget::bannerPlace() const
{
    return newsHomeWidget;
}

void VYHomeMainWidget::retranslateUI()
{
    if (downHomeWidget)
        downHomeWidget->retranslateUI();
}

void VYHomeMainWidget::clearNews()
{
    if (gameHomeWidget)
        gameHomeWidget->clearNews();
    if (newsHomeWidget)
        newsHomeWidget->stopBanner();
}

void VYHomeMainWidget::refillNews()
{
    if (gameHomeWidget)
        gameHomeWidget->fillNews();
}

void VYHomeMainWidget::reloadNews()
{
    refillNews();
    if (newsHomeWidget)
        newsHomeWidget->loadBanner();
}
