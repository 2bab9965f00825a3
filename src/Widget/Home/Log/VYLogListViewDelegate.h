#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints an install-log row: its text (Qt::UserRole + 1) in white 14 px, wrapped,
// 12 px from the left, in a 44 px row; no selection, focus or hover look.
class VYLogListViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    explicit VYLogListViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont m_font;
};
