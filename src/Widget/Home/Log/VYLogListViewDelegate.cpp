/*
 * Draws each log row by hand from the text stored in the item, without calling the base class, and
 * gives all rows one height.
 */
#include "Widget/Home/Log/VYLogListViewDelegate.h"

#include "System/VYFontManager.h"

#include <QPainter>

VYLogListViewDelegate::VYLogListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    VYFontManager::setFont(m_font, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
}

void VYLogListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    const QString text = index.data(Qt::UserRole + 1).toString();
    // The width shrinks by the same 12 px as the left edge moves, so a 550 px row leaves 538 px
    // for text.
    const QRect textRect(option.rect.left() + 12, option.rect.top(), option.rect.width() - 12, option.rect.height());
    // Dark text on a faint band: the log sits on the light card.
    painter->fillRect(option.rect, QColor(11, 15, 20, 12));
    painter->setFont(m_font);
    painter->setPen(QColor(51, 51, 51));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    painter->restore();
}

QSize VYLogListViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The text is not measured: a longer one gets no taller row.
    return QSize(option.rect.width(), kRowHeight);
}
