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

    // Before the news document is parsed again: no panel may keep showing the
    // articles the parse frees. Removes the tabs and lists and the banner pages.
    void clearNews();
    // After a parse: the tabs and lists from what the news document now holds.
    void refillNews();
    // After a parse that succeeded: the tabs and lists, and the banners loaded anew.
    void reloadNews();

private:
    VYGameHomeWidget *gameHomeWidget = nullptr;
    VYNewsHomeWidget *newsHomeWidget = nullptr;
    VYDownHomeWidget *downHomeWidget = nullptr;
};
