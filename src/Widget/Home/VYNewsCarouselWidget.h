#pragma once

#include <QList>
#include <QMutex>
#include <QSize>
#include <QWidget>

class VYGameNewsModel;
class VYNewsListView;

// Keeps one article list per news tab and shows the selected one. The lists belong to
// their owners (the news manager, or the tab panel for empty ones).
class VYNewsCarouselWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYNewsCarouselWidget(QWidget *parent = nullptr);

    void appendColumn(QList<VYGameNewsModel *> *list);
    void clearColumns();
    // 0, or -1 without columns.
    int selectColumn(int column);
    int currentColumn() const { return m_currentColumn; }
    VYNewsListView *listView() const { return m_list; }

signals:
    void didSelectedItem(int colum, int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QMutex m_columnsMutex;
    int m_currentColumn = 0;
    QSize m_size;
    QList<QList<VYGameNewsModel *> *> m_columns;
    VYNewsListView *m_list = nullptr;
};
