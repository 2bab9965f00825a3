#pragma once

#include <QList>
#include <QMap>
#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class VYGameNewsModel;
class VYNewItemHeaderButton;
class VYNewsCarouselWidget;
class VYNewsTitle;

// The 454x208 news panel: one tab per news category, the article list of the selected
// tab, and a button to the official news page. Clicking an article opens its page.
class VYGameHomeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 208;

    explicit VYGameHomeWidget(QWidget *parent = nullptr);
    ~VYGameHomeWidget() override;

    // Builds tabs and lists from the last parsed news document.
    void fillNews();
    // Removes tabs and lists (before the next parse frees the articles).
    void clearNews();

    QList<VYNewItemHeaderButton *> tabButtons() const { return m_tabButtons; }
    VYNewsCarouselWidget *carousel() const { return m_carousel; }
    QPushButton *moreNewsButton() const { return m_moreButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTabClicked(int index);
    void onArticleSelected(int column, int row);
    void onMoreNewsClicked();

    QPushButton *m_moreButton = nullptr;
    QLabel *m_background = nullptr;
    QGridLayout *m_tabGrid = nullptr;
    int m_currentTab = 0;
    QList<VYNewItemHeaderButton *> m_tabButtons;
    VYNewsCarouselWidget *m_carousel = nullptr;
    QList<VYNewsTitle *> m_categories;
    QMap<int, QList<VYGameNewsModel *> *> m_articles;
    // The lists shown for categories without articles.
    std::vector<std::unique_ptr<QList<VYGameNewsModel *>>> m_emptyLists;
};
