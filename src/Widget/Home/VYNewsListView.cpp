/*
 * Turns a list of article pointers into model items and shows them through a proxy and a painting
 * delegate. The view, the models and the delegate are created on first use and then kept, so a
 * later list only replaces the items. Articles are neither copied nor freed here, so they must
 * outlive the items that point at them.
 */
#include "Widget/Home/VYNewsListView.h"

#include "Model/VYGameNewsModel.h"
#include "Widget/Home/VYHandCursorListView.h"
#include "Widget/Home/VYNewsListViewDelegate.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

VYNewsListView::VYNewsListView(QWidget *parent)
    : QWidget(parent)
{
    resize(400, 50);
}

void VYNewsListView::setNewsList(QList<VYGameNewsModel *> *list)
{
    if (!list)
        return;
    if (!m_model)
        m_model = new QStandardItemModel(this);
    m_model->clear();
    for (VYGameNewsModel *article : *list) {
        auto *item = new QStandardItem();
        // The delegate reads the same role and pointer type back; both sides must change together.
        item->setData(QVariant::fromValue(article), VYNewsListViewDelegate::kArticleRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    // Must come before the proxy is created, since the view becomes the proxy's parent.
    if (!m_view)
        createView();
    m_view->setContentsMargins(0, 0, 0, 0);
    m_view->setSpacing(0);
    m_view->setViewMode(QListView::ListMode);
    m_view->setDragEnabled(false);
    if (!m_delegate)
        m_delegate = new VYNewsListViewDelegate(this);
    m_view->setItemDelegate(m_delegate);
    if (!m_proxy)
        m_proxy = new QSortFilterProxyModel(m_view);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterRole(Qt::UserRole);
    m_proxy->setDynamicSortFilter(true);
    m_view->setModel(m_proxy);
}

// Runs once, because it installs this widget's layout; the layout also makes the widget the parent
// of the view.
void VYNewsListView::createView()
{
    m_view = new VYHandCursorListView();
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setMinimumSize(422, 160);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 0, Qt::AlignCenter);
    layout->addStretch();
    m_view->setStyleSheet(QStringLiteral("background-color: rgba(100, 100, 100, 1%);border: 0px groove gray;"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAttribute(Qt::WA_TintedBackground);
    // The row is the proxy's; it equals the position in the list as long as no sorting or filter
    // pattern is set.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) { emit didSelectedIndex(index.row()); });
}

void VYNewsListView::clear()
{
    if (m_model)
        m_model->clear();
}
