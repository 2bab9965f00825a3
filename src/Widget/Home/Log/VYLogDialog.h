#pragma once

#include "Widget/VYBaseDialog.h"

#include <QList>
#include <QTimer>

class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class VYLogListViewDelegate;

// The modal "Installation log": one row per finished file, collected from the start
// of the run whether or not the window is open. A process-wide singleton of the GUI
// thread; the download page runs it with exec().
class VYLogDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    static VYLogDialog *instance();

    // Appends one row; an empty text does nothing. Rows added in one turn of the event
    // loop reach the model together, so that the cost of a row stays flat however
    // many rows there are.
    void addLog(const QString &text);
    // The rows in the order the view shows them (rows still waiting included).
    QStringList lines();
    QListView *listView() const { return m_listView; }

private:
    template <typename> friend class VYSingleton;
    VYLogDialog();
    void flushPending();

    QPushButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QListView *m_listView = nullptr;
    QStandardItemModel *m_model = nullptr;
    VYLogListViewDelegate *m_delegate = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QList<QStandardItem *> m_pending;
    QTimer m_flushTimer;
};
