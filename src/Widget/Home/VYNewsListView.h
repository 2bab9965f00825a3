#pragma once

#include <QList>
#include <QWidget>

class QSortFilterProxyModel;
class QStandardItemModel;
class VYGameNewsModel;
class VYHandCursorListView;
class VYNewsListViewDelegate;

// The article list of one news tab. The items point at the articles, which belong to
// the news manager.
class VYNewsListView : public QWidget
{
    Q_OBJECT
public:
    explicit VYNewsListView(QWidget *parent = nullptr);

    // Shows the articles of the list (null: nothing changes).
    void setNewsList(QList<VYGameNewsModel *> *list);
    void clear();
    VYHandCursorListView *view() const { return m_view; }

signals:
    void didSelectedIndex(int row);

private:
    void createView();

    VYHandCursorListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    VYNewsListViewDelegate *m_delegate = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
};
