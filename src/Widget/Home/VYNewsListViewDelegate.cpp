/*
 * Paints article rows straight from the article each item points at, without calling the base
 * delegate, so selection and hover change nothing in a row's look. Texts are read at paint time,
 * which means the article must still exist whenever its row is drawn.
 */
#include "Widget/Home/VYNewsListViewDelegate.h"

#include "Model/VYGameNewsModel.h"
#include "System/VYFontManager.h"
#include "Widget/VYElidedText.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kTitleLeft = 15;
constexpr int kDateWidth = 47;
constexpr int kDateAreaWidth = 56;
}

VYNewsListViewDelegate::VYNewsListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    VYFontManager::setFont(m_titleFont, QStringLiteral("OPlusSans3-Regular.ttf"), 15);
    VYFontManager::setFont(m_dateFont, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
}

void VYNewsListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const auto *article = index.data(kArticleRole).value<VYGameNewsModel *>();
    if (!article)
        return;
    // The view uses one painter for its rows, so the pen and font set here must not leak into the
    // next one.
    painter->save();
    const QRect r = option.rect;
    if (index.row() % 2 == 0) {
        const QPixmap background(QStringLiteral(":/vy/backgroud/news_bg.png"));
        if (!background.isNull())
            painter->drawPixmap(QRect(r.x() - 1, r.y(), r.width() + 2, r.height()), background);
    }
    painter->setPen(Qt::white);
    painter->setFont(m_titleFont);
    // In a row 422 wide the title starts at 15 and gets 422 - 56 - 15 = 351 pixels. The date
    // starts at 366 and is 47 wide, which leaves 9 pixels free at the right edge.
    painter->drawText(QRect(r.x() + kTitleLeft, r.y(), r.width() - kDateAreaWidth - kTitleLeft, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, shownRemoteText(article->articleTitle));
    painter->setFont(m_dateFont);
    painter->drawText(QRect(r.x() + r.width() - kDateAreaWidth, r.y(), kDateWidth, r.height()),
                      Qt::AlignRight | Qt::AlignVCenter, shownRemoteText(article->dateText));
    painter->restore();
}

// The width follows the rectangle the view offers; the height is the same for each row, whatever
// the article holds.
QSize VYNewsListViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}
