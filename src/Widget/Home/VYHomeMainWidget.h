#pragma once

#include <QWidget>

class VYDownHomeWidget;
class VYGameHomeWidget;
class VYNewsHomeWidget;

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
    VYGameHomeWidget *getGameHomeWidget() const { return gameHomeWidget; }
    VYNewsHomeWidget *getNewsHomeWidget() const { return newsHomeWidget; }
    QWidget *newsTabsPlace() const;
    QWidget *bannerPlace() const;

    void retranslateUI();

private:
    VYGameHomeWidget *gameHomeWidget = nullptr;
    VYNewsHomeWidget *newsHomeWidget = nullptr;
    VYDownHomeWidget *downHomeWidget = nullptr;
};
