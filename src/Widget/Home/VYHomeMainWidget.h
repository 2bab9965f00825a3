#pragma once

#include <QWidget>

class VYDownHomeWidget;

// The main window's right-hand column: top to bottom the news tabs, the banner slider
// and the game panel.
class VYHomeMainWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNewsTabsWidth = 454;
    static constexpr int kNewsTabsHeight = 208;
    static constexpr int kBannerWidth = 454;
    static constexpr int kBannerHeight = 240;

    explicit VYHomeMainWidget(QWidget *parent = nullptr);

    VYDownHomeWidget *getDownHomeWidget() const { return downHomeWidget; }
    QWidget *newsTabsPlace() const { return gameHomeWidget; }
    QWidget *bannerPlace() const { return newsHomeWidget; }

    void retranslateUI();

private:
    // Places of the news tabs and the banner slider, empty at their final sizes
    // until those panels are built.
    QWidget *gameHomeWidget = nullptr;
    QWidget *newsHomeWidget = nullptr;
    VYDownHomeWidget *downHomeWidget = nullptr;
};
