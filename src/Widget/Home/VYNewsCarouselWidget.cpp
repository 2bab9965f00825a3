/*
 * Switches one shared list view between several article lists, so changing tabs refills the view
 * instead of swapping widgets. The mutex guards the set of lists only; the view is always filled
 * after it is released. A click on a row is reported together with the column current at that
 * moment.
 */
#include "Widget/Home/VYNewsCarouselWidget.h"

#include "Widget/Home/VYNewsListView.h"

#include <QResizeEvent>

namespace {
int wrappedColumn(int column, int count)
{
    if (column < 0)
        return 0;
    // With 3 columns, 5 becomes 5 % 3 = 2, and 3 becomes 0.
    return column >= count ? column % count : column;
}
}

VYNewsCarouselWidget::VYNewsCarouselWidget(QWidget *parent)
    : QWidget(parent)
    , m_size(422, 148)
{
    resize(m_size);
    m_list = new VYNewsListView(this);
    m_list->setGeometry(0, 0, m_size.width(), m_size.height());
    connect(m_list, &VYNewsListView::didSelectedIndex, this,
            [this](int row) { emit didSelectedItem(m_currentColumn, row); });
}

void VYNewsCarouselWidget::appendColumn(QList<VYGameNewsModel *> *list)
{
    if (!list)
        return;
    int count = 0;
    {
        QMutexLocker locker(&m_columnsMutex);
        m_columns.append(list);
        count = m_columns.size();
    }
    // Column 0 is current from the start and selectColumn(0) would return early, so the first list
    // has to be shown here.
    if (count == 1)
        m_list->setNewsList(list);
}

void VYNewsCarouselWidget::clearColumns()
{
    {
        QMutexLocker locker(&m_columnsMutex);
        m_columns.clear();
    }
    m_currentColumn = 0;
    // The view reads the list only during the call, so a local empty one is enough to blank it.
    QList<VYGameNewsModel *> empty;
    m_list->setNewsList(&empty);
}

int VYNewsCarouselWidget::selectColumn(int column)
{
    if (!m_list || column == m_currentColumn)
        return 0;
    QList<VYGameNewsModel *> *list = nullptr;
    {
        QMutexLocker locker(&m_columnsMutex);
        const int count = m_columns.size();
        if (count == 0)
            return -1;
        column = wrappedColumn(column, count);
        m_currentColumn = wrappedColumn(m_currentColumn, count);
        if (column != m_currentColumn)
            list = m_columns.at(column);
    }
    // Wrapping can lead back to the column on show, for example 3 of 3 while column 0 is current;
    // the list is then not refilled.
    if (column == m_currentColumn) {
        m_list->raise();
    } else if (list) {
        m_list->setNewsList(list);
        m_currentColumn = column;
    }
    m_list->update();
    return 0;
}

void VYNewsCarouselWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_size = event->size();
    m_list->setGeometry(0, 0, m_size.width(), m_size.height());
}
