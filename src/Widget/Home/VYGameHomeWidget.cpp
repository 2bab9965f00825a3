/*
 * Shows news as a row of category tabs above a carousel with one column per category. fillNews()
 * takes the articles and categories from the game model manager and builds tabs and columns in the
 * same order, so a tab index, a carousel column and a position in m_categories are the same
 * number, by which clicks are resolved. Articles and categories are borrowed pointers, so
 * clearNews() must run before they are freed. It must also run before another fillNews(), which
 * only appends.
 */
#include "Widget/Home/VYGameHomeWidget.h"

#include "Common/VYLog.h"
#include "Common/VYUrlOpener.h"
#include "Game/VYGameModelManager.h"
#include "Model/VYGameNewsModel.h"
#include "Model/VYNewsTitle.h"
#include "System/VYAppInfo.h"
#include "Widget/Home/VYNewItemHeaderButton.h"
#include "Widget/Home/VYNewsCarouselWidget.h"
#include "Widget/VYDialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kMoreButtonSide = 36;
}

VYGameHomeWidget::VYGameHomeWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    m_carousel = new VYNewsCarouselWidget();
    m_carousel->setFixedSize(454, 148);
    m_tabGrid = new QGridLayout();
    m_tabGrid->setContentsMargins(0, 0, 0, 0);
    m_tabGrid->setSpacing(0);

    m_background = VYDialogParts::pictureLabel(QStringLiteral(":/vy/backgroud/news_bg.png"), true);
    // Not part of the layout, so its geometry has to be set by hand, here and again on resize and
    // paint.
    m_background->setParent(this);
    m_background->setGeometry(rect());
    m_background->lower();
    m_background->hide();

    m_moreButton = VYDialogParts::iconButton(QStringLiteral(":/vy/button/more.png"),
                                             QSize(kMoreButtonSide, kMoreButtonSide), false);
    m_moreButton->setParent(this);
    m_moreButton->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"
                                       "QPushButton:hover{background:rgba(255,255,255,28);border-radius:6px;}"
                                       "QPushButton:pressed{background:rgba(255,255,255,56);border-radius:6px;}"));
    // Flush with the right edge: 454 - 36 puts the button at x = 418.
    m_moreButton->setGeometry(width() - kMoreButtonSide, 0, kMoreButtonSide, kMoreButtonSide);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(m_tabGrid);
    column->addWidget(m_carousel, 0, Qt::AlignCenter);
    column->addSpacing(160);
    column->addSpacing(12);

    connect(m_carousel, &VYNewsCarouselWidget::didSelectedItem, this, &VYGameHomeWidget::onArticleSelected);
    connect(m_moreButton, &QPushButton::clicked, this, &VYGameHomeWidget::onMoreNewsClicked);
    m_moreButton->hide();
}

VYGameHomeWidget::~VYGameHomeWidget() = default;

void VYGameHomeWidget::fillNews()
{
    VYGameModelManager *manager = VYGameModelManager::instance();
    m_articles = manager->getNewsMap();
    m_categories = manager->getNewsTitleList();
    for (const VYNewsTitle *category : qAsConst(m_categories)) {
        // A null category or one without articles still gets a column; skipping it would shift the
        // later columns against their tabs.
        QList<VYGameNewsModel *> *list = category ? m_articles.value(category->contentId) : nullptr;
        if (!list) {
            // Each list is allocated on its own, so the pointer given to the carousel stays valid
            // when the vector grows.
            m_emptyLists.push_back(std::make_unique<QList<VYGameNewsModel *>>());
            list = m_emptyLists.back().get();
        }
        m_carousel->appendColumn(list);
    }
    for (int j = 0; j < m_categories.size(); ++j) {
        auto *tab = new VYNewItemHeaderButton();
        tab->setTitle(m_categories.at(j) ? m_categories.at(j)->contentLabel : QString(), j);
        // m_currentTab is 0 at the start and after clearNews(), so a fresh fill selects the first
        // tab.
        tab->setSelected(j == m_currentTab);
        m_tabGrid->addWidget(tab, 0, j, Qt::AlignCenter);
        m_tabButtons.append(tab);
        connect(tab, &VYNewItemHeaderButton::clicked, this, &VYGameHomeWidget::onTabClicked);
    }
    m_background->show();
    m_background->lower();
    m_moreButton->show();
    // The tabs became children after the button and so lie above it; raising it keeps it visible
    // and clickable where they overlap.
    m_moreButton->raise();
    // The spacer takes the grid column after the last tab: with four categories the tabs fill
    // columns 0 to 3 and it goes into 4.
    m_tabGrid->addItem(new QSpacerItem(30, 48, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, m_categories.size(), 2, 1);
}

void VYGameHomeWidget::clearNews()
{
    // Comes first because the columns were given pointers to the lists that m_emptyLists frees
    // further down.
    m_carousel->clearColumns();
    // takeAt() gives up the layout item but not its widget, so both are deleted; for the spacer
    // widget() is null, which delete accepts.
    while (QLayoutItem *item = m_tabGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tabButtons.clear();
    m_categories.clear();
    m_articles.clear();
    m_emptyLists.clear();
    m_currentTab = 0;
    m_background->hide();
    m_moreButton->hide();
}

void VYGameHomeWidget::onTabClicked(int index)
{
    // A click on the tab already shown has to end here, or the next step would deselect it.
    if (index == m_currentTab)
        return;
    if (m_currentTab >= 0 && m_currentTab < m_tabButtons.size())
        m_tabButtons.at(m_currentTab)->setSelected(false);
    m_currentTab = index;
    m_carousel->selectColumn(index);
}

void VYGameHomeWidget::onArticleSelected(int column, int row)
{
    if (column < 0 || column >= m_categories.size() || !m_categories.at(column))
        return;
    // value() gives null for a category without an entry, the case in which fillNews() showed an
    // empty list instead.
    const QList<VYGameNewsModel *> *list = m_articles.value(m_categories.at(column)->contentId);
    if (!list || row < 0 || row >= list->size() || !list->at(row))
        return;
    // The article's id is the last part of the address: id 123 gives the news address followed by
    // /123.
    const QString url =
        VYAppInfo::instance()->getOfficialNewsUrl() + QLatin1Char('/') + QString::number(list->at(row)->articleId);
    VYUrlOpener::openWebLink(url);
}

void VYGameHomeWidget::onMoreNewsClicked()
{
    const QString url = VYAppInfo::instance()->getOfficialNewsUrl();
    if (url.isEmpty()) {
        VY_LOG_E("null of url");
        return;
    }
    VYUrlOpener::openWebLink(url);
}

void VYGameHomeWidget::paintEvent(QPaintEvent *event)
{
    // With an unchanged rectangle this moves and resizes nothing, so painting does not set off
    // another round of resize events.
    m_background->setGeometry(rect());
    QWidget::paintEvent(event);
}

void VYGameHomeWidget::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QWidget::resizeEvent(event);
}
