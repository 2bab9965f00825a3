/*
 * Checks the home panel's news area from the parsed document to the opened page. The document is
 * parsed once into VYGameModelManager, and init() then gives each test a fresh panel that takes
 * its tabs and lists from there through fillNews(). Clicks go to real widgets, so the panel must
 * be exposed first. An article or the more button ends in VYUrlOpener, whose handler is replaced
 * so that addresses land in g_opened and no browser starts.
 */
#include "Common/VYUrlOpener.h"
#include "Game/VYGameModelManager.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHandCursorListView.h"
#include "Widget/Home/VYNewItemHeaderButton.h"
#include "Widget/Home/VYNewsCarouselWidget.h"
#include "Widget/Home/VYNewsListView.h"
#include "support/VYShownText.h"
#include "support/VYTestRoots.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
QList<QUrl> g_opened;

void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

// Three categories: "News" (articles 11, 12), "Guides" (none) and "Events" (21 to 25).
QByteArray newsDocument()
{
    // Written with single quotes for readability, all of which the last step turns into double
    // ones, so no value may contain an apostrophe.
    QByteArray text = "{'picture': [], 'articleType': ["
                      "{'contentLabel': 'News', 'contentId': 1}, {'contentLabel': 'Guides', 'contentId': 4},"
                      "{'contentLabel': 'Events', 'contentId': 2}], 'article': [";
    text += "{'articleTitle': 'n1', 'startTime': '2026-12-01 10:00:00', 'articleId': 11, 'articleType': 1},"
            "{'articleTitle': 'n2', 'startTime': '2026-12-02 10:00:00', 'articleId': 12, 'articleType': 1}";
    // arg(i) fills both %1 places and arg(20 + i) fills %2, so i = 4 gives title e4, day 04 and
    // article 24. The fixed 0 in the date holds only for one-digit numbers.
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral(",{'articleTitle': 'e%1', 'startTime': '2026-11-0%1 10:00:00', 'articleId': %2, "
                               "'articleType': 2}")
                    .arg(i)
                    .arg(20 + i)
                    .toUtf8();
    text += "]}";
    return text.replace('\'', '"');
}

// An article's page is this address, a slash and the article id.
const QString kNewsPage = QStringLiteral("https://www.trevanis-ashmoor.example/news");
}

class TstVYGameHomeWidget : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    std::unique_ptr<VYGameHomeWidget> m_panel;

    QListView *listView() const { return m_panel->carousel()->listView()->view(); }
    // A missing view counts as an empty list.
    int rowsShown() const { return listView() ? listView()->model()->rowCount() : 0; }
    QList<bool> selection() const
    {
        QList<bool> selected;
        for (const VYNewItemHeaderButton *tab : m_panel->tabButtons())
            selected << tab->isSelected();
        return selected;
    }
    // Item views take mouse events on the viewport, and visualRect() is in its coordinates. A
    // failed check here only leaves this helper; the caller notices because g_opened lacks the
    // address.
    void clickRow(int row)
    {
        QListView *view = listView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    void initTestCase()
    {
        VYUrlOpener::setHandler(&captureUrl);
        QCOMPARE(VYGameModelManager::instance()->parseHomeNewsData(newsDocument()), 0);
    }

    // A new panel has no tabs and no visible more button until fillNews() runs. Waiting for
    // exposure matters because isVisible() and the clicks on rows depend on a shown window.
    void init()
    {
        g_opened.clear();
        m_panel = std::make_unique<VYGameHomeWidget>();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QVERIFY(m_panel->tabButtons().isEmpty());
        QVERIFY(!m_panel->moreNewsButton()->isVisible());
        m_panel->fillNews();
    }

    void cleanup() { m_panel.reset(); }

    void tabsFollowTheCategories()
    {
        QStringList titles;
        for (const VYNewItemHeaderButton *tab : m_panel->tabButtons())
            titles << tab->title();
        QCOMPARE(titles, (QStringList{"News", "Guides", "Events"}));
        QCOMPARE(selection(), (QList<bool>{true, false, false}));
        QCOMPARE(rowsShown(), 2);
        QVERIFY(m_panel->moreNewsButton()->isVisible());
    }

    void tabClicksSwitchLists()
    {
        const QList<VYNewItemHeaderButton *> tabs = m_panel->tabButtons();
        // A category without articles: its own tab, an empty list.
        QTest::mouseClick(tabs.at(1), Qt::LeftButton);
        QCOMPARE(selection(), (QList<bool>{false, true, false}));
        QCOMPARE(rowsShown(), 0);
        QTest::mouseClick(tabs.at(2), Qt::LeftButton);
        QCOMPARE(selection(), (QList<bool>{false, false, true}));
        QCOMPARE(rowsShown(), 5);
        // The selected tab again: nothing changes.
        QTest::mouseClick(tabs.at(2), Qt::LeftButton);
        QCOMPARE(selection(), (QList<bool>{false, false, true}));
        QCOMPARE(m_panel->carousel()->currentColumn(), 2);
        QCOMPARE(rowsShown(), 5);
    }

    void articleClickOpensItsPage()
    {
        QTest::mouseClick(m_panel->tabButtons().at(2), Qt::LeftButton);
        // Rows keep the document's order, so row 3 of "Events", counted from 0, is article 21 + 3
        // = 24.
        clickRow(3);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl(kNewsPage + QStringLiteral("/24"))}));
    }

    // After a refill the first tab is selected again and rows belong to its category.
    void refillStartsAtTheFirstTab()
    {
        // Starts from the third tab, so that a selection or category left over from before would
        // be noticed.
        QTest::mouseClick(m_panel->tabButtons().at(2), Qt::LeftButton);
        m_panel->clearNews();
        QVERIFY(m_panel->tabButtons().isEmpty());
        QVERIFY(!m_panel->moreNewsButton()->isVisible());
        QCOMPARE(rowsShown(), 0);
        m_panel->fillNews();
        QCOMPARE(selection(), (QList<bool>{true, false, false}));
        QCOMPARE(rowsShown(), 2);
        // Row 1 is article 12 in "News"; a row still tied to "Events" would open 22.
        clickRow(1);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl(kNewsPage + QStringLiteral("/12"))}));
    }

    void moreNewsOpensTheNewsPage()
    {
        QTest::mouseClick(m_panel->moreNewsButton(), Qt::LeftButton);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl(kNewsPage)}));
    }

    // A category caption with markup shows as the characters it is.
    void tabCaptionShownLiterally()
    {
        const QString caption = QStringLiteral("<img src=\"file:///etc/hostname\"><u>News</u>");
        VYNewItemHeaderButton tab;
        tab.setTitle(caption, 0);
        QCOMPARE(vyLabelShows(tab.captionLabel()), caption);
    }
};

QTEST_MAIN(TstVYGameHomeWidget)
#include "tst_vygamehomewidget.moc"
