/*
 * Collects log rows and shows them in a list. addLog puts each row in m_pending and starts a
 * zero-delay timer, flushPending moves the batch into the source model, and the view reads that
 * model through a sort/filter proxy. lines() flushes first, so its result does not depend on
 * whether the timer has fired. Closing the dialog ends exec() but leaves the singleton and its
 * rows in place, so logging can go on between openings.
 */
#include "Widget/Home/Log/VYLogDialog.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Widget/Home/Log/VYLogListViewDelegate.h"
#include "Widget/VYDialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// VYLogListViewDelegate::paint reads the same role by its number, Qt::UserRole + 1; change both
// together or the rows are painted without text.
constexpr int kTextRole = Qt::UserRole + 1;

QHBoxLayout *sideSpacedRow(QWidget *widget)
{
    return VYDialogParts::dividerRow(widget, 51, 51);
}
}

VYLogDialog *VYLogDialog::instance()
{
    return VYSingleton<VYLogDialog>::instance();
}

VYLogDialog::VYLogDialog()
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/placard.png"))
{
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(648, 464);

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // The button is in no layout, so its place is fixed in window coordinates: its right edge is
    // at 586 + 24 = 610, 38 px inside the 648 px window. It relies on the fixed window size.
    m_closeButton->setGeometry(586, 32, 24, 24);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"));
    const QPixmap closeIcon(QStringLiteral(":/vy/button/btn_close_24.png"));
    // Without the picture the button stays an invisible but clickable square.
    if (!closeIcon.isNull()) {
        m_closeButton->setFixedSize(24, 24);
        m_closeButton->setIcon(QIcon(closeIcon));
    }

    m_titleLabel = VYDialogParts::textLabel(tr("安装日志"), QStringLiteral("OPlusSans3-Regular.ttf"), 20);
    m_titleLabel->adjustSize();
    m_titleLabel->setFixedHeight(32);

    QLabel *divider = VYDialogParts::pictureLabel(QStringLiteral(":/vy/setting/text_divide_line.png"), true);
    divider->setFixedHeight(2);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_listView = new QListView;
    m_listView->setMinimumSize(550, 320);
    m_listView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_listView->setStyleSheet(QStringLiteral("QListView{background:rgba(0,0,0,0);border:none;}"));
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->viewport()->setAutoFillBackground(false);
    m_listView->setContentsMargins(0, 0, 0, 0);
    m_listView->setSpacing(1);
    m_listView->setViewMode(QListView::ListMode);
    m_listView->setUniformItemSizes(true);   // every row is 44 px: no per-row measuring

    m_delegate = new VYLogListViewDelegate(this);
    m_listView->setItemDelegate(m_delegate);
    // The rows outlive the window's parts: the model has no parent.
    m_model = new QStandardItemModel;
    m_proxy = new QSortFilterProxyModel(m_listView);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterRole(Qt::UserRole);
    m_proxy->setDynamicSortFilter(true);
    // The view gets the proxy, not m_model, so row numbers taken from the view are proxy rows.
    m_listView->setModel(m_proxy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(24);
    layout->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    layout->addSpacing(12);
    layout->addLayout(sideSpacedRow(divider));
    auto *listRow = sideSpacedRow(m_listView);
    listRow->setAlignment(m_listView, Qt::AlignCenter);
    layout->addLayout(listRow);
    layout->addSpacing(80);

    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Single shot with interval 0: it fires once control is back in the event loop, after the code
    // that added the rows has returned.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this, &VYLogDialog::flushPending);
}

void VYLogDialog::addLog(const QString &text)
{
    if (text.isEmpty())
        return;
    // The item belongs to nobody but m_pending until flushPending hands it to the model.
    auto *item = new QStandardItem;
    item->setData(text, kTextRole);
    m_pending.append(item);
    // The first row of a batch starts the timer and the others join it: 50 calls in one slot give
    // one timeout and one insertion of 50 rows.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
    VY_LOG_W("%s", qUtf8Printable(text));
}

void VYLogDialog::flushPending()
{
    // Happens when lines() has emptied the list before the timer fired.
    if (m_pending.isEmpty())
        return;
    // The proxy rebuilds its whole row mapping on every insertion: one insertion per
    // batch instead of one per row.
    m_model->invisibleRootItem()->appendRows(m_pending);
    // The model owns the items now; clearing drops only the pointers, and keeping them would
    // insert the same items twice.
    m_pending.clear();
}

QStringList VYLogDialog::lines()
{
    flushPending();
    QStringList result;
    // Reads through the view's model, so sorting or filtering by the proxy shows in the result.
    const QAbstractItemModel *shown = m_listView->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        result << shown->index(row, 0).data(kTextRole).toString();
    return result;
}
