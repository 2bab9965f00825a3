#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints one article row: the title on the left, the date on the right, and the news
// background behind every other row (0, 2, 4 ...).
class VYNewsListViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    // The role of the item that holds the article (VYGameNewsModel*).
    static constexpr int kArticleRole = Qt::UserRole + 1;

    explicit VYNewsListViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont m_titleFont;
    QFont m_dateFont;
};
