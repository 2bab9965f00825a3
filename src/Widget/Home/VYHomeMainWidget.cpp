#include "Widget/Home/VYHomeMainWidget.h"

#include "Widget/Home/Game/VYDownHomeWidget.h"

#include <QVBoxLayout>

namespace {
QWidget *emptyPlace(const char *name, int width, int height)
{
    auto *place = new QWidget;
    place->setObjectName(QString::fromLatin1(name));
    place->setFixedSize(width, height);
    return place;
}
}

VYHomeMainWidget::VYHomeMainWidget(QWidget *parent)
    : QWidget(parent)
{
    gameHomeWidget = emptyPlace("newsTabsPlace", kNewsTabsWidth, kNewsTabsHeight);
    newsHomeWidget = emptyPlace("bannerPlace", kBannerWidth, kBannerHeight);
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

void VYHomeMainWidget::retranslateUI()
{
    // The game panel's pages re-translate themselves through the panel (not built yet).
}
