/*
 * Feeds hand-written and generated home news documents to the parser of the VYGameModelManager
 * singleton and checks what its banner, category and article collections hold afterwards. Helpers
 * flatten those collections and the captured 90001 and 90002 reports into plain lists and texts,
 * so a table row can state the whole outcome. The singleton keeps its collections between parses,
 * and two tests use that: they load kGoodDocument first, then check whether a second parse
 * replaced, emptied or kept it. The last test cuts date texts on an article object directly,
 * without the manager.
 */
#include "Game/VYGameModelManager.h"
#include "Model/VYBarNewsModel.h"
#include "Model/VYGameNewsModel.h"
#include "Model/VYNewsTitle.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QtTest>

#include <memory>

namespace {
// JSON written with single quotes, to keep the tables readable.
QByteArray doc(const char *text)
{
    // Every single quote is turned into a double one, so a table text cannot hold an apostrophe
    // inside a value.
    return QByteArray(text).replace('\'', '"');
}

// The parsed collections in one comparable text each.
QList<int> bannerIndexes()
{
    // An index is the position in the document's picture array, not among the kept banners: with
    // types 3, 8, 8 and the last one dropped, the result is {1}.
    QList<int> indexes;
    for (const VYBarNewsModel *banner : VYGameModelManager::instance()->getBarNewsList())
        indexes << banner->index;
    return indexes;
}

// A category reads as label=id, so a null label with a null id shows up as "=0" and not as an
// empty entry.
QStringList titleTexts()
{
    QStringList titles;
    for (const VYNewsTitle *title : VYGameModelManager::instance()->getNewsTitleList())
        titles << QStringLiteral("%1=%2").arg(title->contentLabel).arg(title->contentId);
    return titles;
}

// "type:title,title;type:title" in ascending type order, articles in document order.
QString articleMapText()
{
    QStringList groups;
    // The map is held in one local so that both iterators below belong to the same object,
    // whatever the getter returns.
    const auto map = VYGameModelManager::instance()->getNewsMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QStringList titles;
        for (const VYGameNewsModel *article : *it.value())
            titles << article->articleTitle;
        // An article without a title still leaves its type visible: one untitled article of type 0
        // gives "0:".
        groups << QStringLiteral("%1:%2").arg(it.key()).arg(titles.join(QLatin1Char(',')));
    }
    return groups.join(QLatin1Char(';'));
}

// Keeps just the two data error events, in the order they were captured. The callers compare whole
// lists, so the order of reports and a report too many both count.
QStringList reportsOf(const VYTrackCapture &track)
{
    QStringList reports;
    for (const VYTrackCapture::Record &record : track.records()) {
        const QJsonObject object = record.object();
        const int id = object.value(QStringLiteral("event_id")).toInt();
        if (id == 90001 || id == 90002)
            reports << QStringLiteral("%1 %2").arg(id).arg(object.value(QStringLiteral("msg")).toString());
    }
    return reports;
}

// count elements made by element(i), as a JSON array text.
template <typename Element>
QByteArray elements(int count, Element element)
{
    // The index handed to element is also the position in the array, which lets a caller vary type
    // or id along the document.
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(element(i));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The three parts are pasted in as ready JSON text and not checked, so a caller must pass valid
// arrays, "[]" for an empty one.
QByteArray newsDocument(const QByteArray &pictures, const QByteArray &categories, const QByteArray &articles)
{
    return "{\"picture\":" + pictures + ",\"articleType\":" + categories + ",\"article\":" + articles + "}";
}

// All four article keys are present, so these articles trigger no missing key report and a row
// sees just the report about its limit.
QJsonObject article(int type)
{
    return QJsonObject{{"articleTitle", "t"}, {"startTime", ""}, {"articleId", 1}, {"articleType", type}};
}

// The size of each article list, in ascending type order.
QList<int> articleListSizes()
{
    // Sizes follow the map's key order, so the expected list in a row has to be written by
    // ascending type, not by document order.
    QList<int> sizes;
    for (const QList<VYGameNewsModel *> *list : VYGameModelManager::instance()->getNewsMap())
        sizes << list->size();
    return sizes;
}

// One banner, two categories and one article for each of them: it parses to banner index 0, titles
// News=1 and Events=2, and articles "1:first;2:second". No collection is empty, so a later parse
// that clears or keeps them can be told apart.
const QByteArray kGoodDocument = doc("{"
              "'picture': ["
              "{'pictureType': 8, 'clickUrl': 'https://a.example/1', 'imgUrl': 'https://cdn.example/1.png', 'gameId': 167}"
              "],"
              "'articleType': [{'contentLabel': 'News', 'contentId': 1}, {'contentLabel': 'Events', 'contentId': 2}],"
              "'article': ["
              "{'articleTitle': 'first', 'startTime': '2024-05-17 10:00:00', 'articleId': 11, 'articleType': 1},"
              "{'articleTitle': 'second', 'startTime': '2024-05-18 10:00:00', 'articleId': 12, 'articleType': 2}"
              "]"
              "}");
}

// The slots run in the order they are declared, and each X_data slot fills the table for the slot
// X. Qt Test calls X once for each row.
class TstVYGameModelManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;

private slots:
    // A failed check here makes Qt Test skip all the tests, so none runs without valid roots. The
    // roots stay alive until the test object is destroyed.
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
    }

    // Each row gives a document, the return value, the three collections as text and the reports
    // in order. A missing part or key is mostly a report and not a failure: the one row here that
    // returns -1 is the one whose picture is not an array.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("banners");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("articles");
        QTest::addColumn<QStringList>("reports");

        QTest::newRow("whole document") << kGoodDocument << 0 << QList<int>{0} << QStringList{"News=1", "Events=2"}
                                        << "1:first;2:second" << QStringList();
        // An empty array is a legitimate "no banners": same collections as in the next row, but
        // without its report.
        QTest::newRow("empty picture array reads like no banners")
            << doc("{'picture': [], 'articleType': [{'contentLabel': 'N', 'contentId': 3}],"
              "'article': [{'articleTitle': 't', 'startTime': '', 'articleId': 1, 'articleType': 3}]}")
            << 0 << QList<int>() << QStringList{"N=3"} << "3:t" << QStringList();
        // A missing picture key is reported, yet the parse goes on to the categories and articles
        // and returns 0.
        QTest::newRow("no picture")
            << doc("{'articleType': [{'contentLabel': 'N', 'contentId': 3}],"
              "'article': [{'articleTitle': 't', 'startTime': '', 'articleId': 1, 'articleType': 3}]}")
            << 0 << QList<int>() << QStringList{"N=3"} << "3:t"
            << QStringList{"90002 home request data error, picture is null"};
        // Here the parse fails with -1 and the collections end up empty, although parse() loaded
        // the good document just before. This differs from unreadable data, which leaves them
        // alone.
        QTest::newRow("picture not an array")
            << doc("{'picture': {'a': 1}, 'articleType': [{'contentLabel': 'N', 'contentId': 3}], 'article': []}")
            << -1 << QList<int>() << QStringList() << "" << QStringList{"90002 home request data error, picture is unvalid"};
        // The type 3 entry is left out and the entry without imgUrl is dropped with a report. The
        // one in between stays and keeps its position 1.
        QTest::newRow("types 3, 8, 8 without imgUrl")
            << doc("{'picture': ["
              "{'pictureType': 3, 'clickUrl': 'c', 'imgUrl': 'https://x/0.png', 'gameId': 1},"
              "{'pictureType': 8, 'clickUrl': 'c', 'imgUrl': 'https://x/1.png', 'gameId': 1},"
              "{'pictureType': 8, 'clickUrl': 'c', 'gameId': 1}],"
              "'articleType': [], 'article': []}")
            << 0 << QList<int>{1} << QStringList() << "" << QStringList{"90001 home bar data error, imgUrl is null"};
        // Unlike imgUrl, a missing clickUrl or gameId does not cost the banner its place; it is
        // kept and both gaps are reported.
        QTest::newRow("banner without clickUrl or gameId")
            << doc("{'picture': [{'pictureType': 8, 'imgUrl': 'https://x/1.png'}], 'articleType': [], 'article': []}")
            << 0 << QList<int>{0} << QStringList() << ""
            << QStringList{"90001 home bar data error, clickUrl is null", "90001 home bar data error, gameId is null"};
        // Of the three entries one survives: the label is required, a missing id reads as 0, and
        // the number 7 is no object and is passed over without a report.
        QTest::newRow("category without label skipped, without id reported")
            << doc("{'picture': [], 'articleType': [{'contentId': 1}, {'contentLabel': 'L'}, 7], 'article': []}")
            << 0 << QList<int>() << QStringList{"L=0"} << ""
            << QStringList{"90001 home news title data error, contentId is null"};
        // Type 9 has no category but its articles a and c are kept in document order. The empty
        // object becomes an article with an empty title and type 0, hence the group "0:", and
        // yields one report for each of its four missing keys.
        QTest::newRow("articles: same type keeps order, type without a tab kept, missing keys")
            << doc("{'picture': [], 'articleType': [{'contentLabel': 'N', 'contentId': 1},"
              "{'contentLabel': 'Z', 'contentId': 0}], 'article': ["
              "{'articleTitle': 'a', 'startTime': '2024-01-02 03:04:05', 'articleId': 1, 'articleType': 9},"
              "{'articleTitle': 'b', 'startTime': '2024-01-02 03:04:05', 'articleId': 2, 'articleType': 1},"
              "{'articleTitle': 'c', 'startTime': '2024-01-02 03:04:05', 'articleId': 3, 'articleType': 9},"
              "{'articleTitle': 'd', 'startTime': '2024-01-02 03:04:05', 'articleId': 4, 'articleType': 1},"
              "{}]}")
            << 0 << QList<int>() << QStringList{"N=1", "Z=0"} << "0:;1:b,d;9:a,c"
            << QStringList{"90001 home news data error, articleTitle is null",
                           "90001 home news data error, startTime is null",
                           "90001 home news data error, articleId is null",
                           "90001 home news data error, articleType is null"};
        // Both gaps are reported in one run, so the missing articleType does not stop the parser
        // from looking at article.
        QTest::newRow("no categories, no articles")
            << doc("{'picture': []}") << 0 << QList<int>() << QStringList() << ""
            << QStringList{"90002 home request data error, articleType is null",
                           "90002 home request data error, article is null"};
        // A key that is present with the value null does not count as missing: nothing is
        // reported, and the label reads as empty and the id as 0.
        QTest::newRow("null values read as empty")
            << doc("{'picture': [], 'articleType': [{'contentLabel': null, 'contentId': null}], 'article': []}")
            << 0 << QList<int>() << QStringList{"=0"} << "" << QStringList();
    }

    void parse()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, result);
        QFETCH(QList<int>, banners);
        QFETCH(QStringList, titles);
        QFETCH(QString, articles);
        QFETCH(QStringList, reports);
        // The same instance serves every row, so what an earlier row left behind is still in it at
        // this point.
        VYGameModelManager *manager = VYGameModelManager::instance();
        // Filling all collections first makes leftovers show: a row that expects an empty list
        // would fail if the second parse merely skipped that part.
        QCOMPARE(manager->parseHomeNewsData(kGoodDocument), 0);
        // Created after the first parse so that it covers the tested document alone.
        VYTrackCapture track;
        QCOMPARE(manager->parseHomeNewsData(document), result);
        QCOMPARE(bannerIndexes(), banners);
        QCOMPARE(titleTexts(), titles);
        QCOMPARE(articleMapText(), articles);
        QCOMPARE(reportsOf(track), reports);
    }

    // A failure before the document is read keeps what the panels show.
    void badDataKeepsPreviousCollections_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("reports");
        // Empty data fails like the other two rows but is not reported.
        QTest::newRow("empty") << QByteArray() << QStringList();
        // The report repeats the received body after its fixed prefix, so the text of an error
        // page ends up in the message.
        QTest::newRow("not json") << QByteArray("<html>502</html>")
                                  << QStringList{"90002 home request data unvalid error, <html>502</html>"};
        QTest::newRow("cut short") << QByteArray("{\"picture\": [")
                                   << QStringList{"90002 home request data unvalid error, {\"picture\": ["};
    }

    void badDataKeepsPreviousCollections()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, reports);
        VYGameModelManager *manager = VYGameModelManager::instance();
        QCOMPARE(manager->parseHomeNewsData(kGoodDocument), 0);
        // These are the pointers themselves. Comparing them afterwards demands the very same
        // objects, so a parser that rebuilt equal titles would fail, and so would one that freed
        // and replaced them.
        const QList<VYNewsTitle *> titlesBefore = manager->getNewsTitleList();
        VYTrackCapture track;
        QCOMPARE(manager->parseHomeNewsData(data), -1);
        QCOMPARE(manager->getNewsTitleList(), titlesBefore);
        QCOMPARE(bannerIndexes(), QList<int>{0});
        QCOMPARE(articleMapText(), QStringLiteral("1:first;2:second"));
        QCOMPARE(reportsOf(track), reports);
    }

    // The body is not JSON, so it is refused with -1 and quoted in one report. It has 4095 + 2 +
    // 5000 = 9097 bytes, well over the limit.
    void reportCarriesAtMostTheFirst4KiB()
    {
        // 4095 ASCII bytes, then "é" (two bytes) across the limit, then more.
        const QByteArray body = QByteArray(4095, 'x') + QStringLiteral("\u00e9").toUtf8() + QByteArray(5000, 'y');
        VYTrackCapture track;
        QCOMPARE(VYGameModelManager::instance()->parseHomeNewsData(body), -1);
        // A plain cut after 4096 bytes would leave the first half of the two-byte character. The
        // expected text stops after 4095 letters, so the split character has to be left out whole,
        // with no replacement mark.
        const QStringList reports = reportsOf(track);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first(), QStringLiteral("90002 home request data unvalid error, ") + QString(4095, 'x'));
    }

    // Elements past each limit are ignored, the limit reported once; a key missing in
    // many elements is reported once per document.
    void documentBounded_data()
    {
        // Inputs and expected counts follow the manager's limits, while the expected report texts
        // spell out 20 and 100. A changed limit has to be checked against those texts as well.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("banners");
        QTest::addColumn<int>("titles");
        QTest::addColumn<QList<int>>("articleLists");
        QTest::addColumn<QStringList>("reports");
        // Leaves out clickUrl and gameId on purpose: many banners lack them, yet the row expects
        // one report for each key.
        const auto banner = [](int i) {
            return QJsonObject{{"pictureType", 8}, {"imgUrl", QStringLiteral("https://cdn.example/%1.png").arg(i)}};
        };
        const auto category = [](int i) { return QJsonObject{{"contentLabel", "c"}, {"contentId", i}}; };
        const QByteArray none = "[]";
        QTest::newRow("banners")
            << newsDocument(elements(VYGameModelManager::kMaxBanners + 30, banner), none, none)
            << VYGameModelManager::kMaxBanners << 0 << QList<int>()
            << QStringList{"90001 home bar data error, clickUrl is null", "90001 home bar data error, gameId is null",
                           "90002 home request data error, more than 20 banners, the rest ignored"};
        // The first kMaxCategories entries stay and the 30 after them are dropped; the parse still
        // counts as a success.
        QTest::newRow("categories")
            << newsDocument(none, elements(VYGameModelManager::kMaxCategories + 30, category), none) << 0
            << VYGameModelManager::kMaxCategories << QList<int>()
            << QStringList{"90002 home request data error, more than 20 categories, the rest ignored"};
        // One tab of type 3 receives 50 articles more than a category may hold, so its single list
        // ends at the limit.
        QTest::newRow("articles of one type")
            << newsDocument(none, elements(1, [&category](int) { return category(3); }),
                            elements(VYGameModelManager::kMaxArticlesPerCategory + 50, [](int) { return article(3); }))
            << 0 << 1 << QList<int>{VYGameModelManager::kMaxArticlesPerCategory}
            << QStringList{"90002 home request data error, more than 100 articles of one type, the rest ignored"};
        // Types without a tab are legitimate and never shown: they are kept up to a count
        // of their own, and however many there are, every tab keeps its articles.
        const int typesWithoutTab = VYGameModelManager::kMaxCategories + 30;
        // With a limit of 20 there are 50 types without a tab, 0 to 49, followed by one article
        // each for the tabs 100 and 101. Twenty of the 50 are kept plus both tabs, which gives 22
        // lists of one article.
        QTest::newRow("article types without a tab")
            << newsDocument(none, elements(2, [&category](int i) { return category(100 + i); }),
                            elements(typesWithoutTab + 2, [typesWithoutTab](int i) {
                                // The tabs' articles come last: index 49 still gives type 49,
                                // index 50 gives 100 and index 51 gives 101. A limit counted over
                                // all types together would be used up before they are reached.
                                return article(i < typesWithoutTab ? i : 100 + i - typesWithoutTab);
                            }))
            << 0 << 2 << QVector<int>(VYGameModelManager::kMaxCategories + 2, 1).toList()
            << QStringList{"90002 home request data error, more than 20 article types without a tab, the rest ignored"};
        // Articles without keys read as type 0, which has a tab here, so the limit for one type
        // applies. The four missing keys are reported once each in spite of 5000 elements.
        QTest::newRow("empty articles")
            << newsDocument(none, elements(1, [&category](int) { return category(0); }), elements(5000, [](int) { return QJsonObject(); }))
            << 0 << 1 << QList<int>{VYGameModelManager::kMaxArticlesPerCategory}
            << QStringList{"90001 home news data error, articleTitle is null",
                           "90001 home news data error, startTime is null",
                           "90001 home news data error, articleId is null",
                           "90001 home news data error, articleType is null",
                           "90002 home request data error, more than 100 articles of one type, the rest ignored"};
    }

    void documentBounded()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, banners);
        QFETCH(int, titles);
        QFETCH(QList<int>, articleLists);
        QFETCH(QStringList, reports);
        VYTrackCapture track;
        VYGameModelManager *manager = VYGameModelManager::instance();
        // Going over a limit is not an error to the caller: every row expects 0, with the surplus
        // showing up in the reports alone.
        QCOMPARE(manager->parseHomeNewsData(document), 0);
        QCOMPARE(manager->getBarNewsList().size(), banners);
        QCOMPARE(manager->getNewsTitleList().size(), titles);
        QCOMPARE(articleListSizes(), articleLists);
        QCOMPARE(reportsOf(track), reports);
    }

    // The date text is what lies between the first dash and the blank. Without a dash followed by
    // a blank the previous text stays, which the rows show as "old".
    void startTimeCut_data()
    {
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("dateText");
        QTest::newRow("date and time") << "2024-05-17 10:00:00" << "05-17";
        QTest::newRow("T instead of blank") << "2024-05-17T10:00:00" << "old";
        QTest::newRow("blank before dash") << "17 05-2024" << "old";
        QTest::newRow("no dash") << "20240517 10:00" << "old";
        QTest::newRow("empty") << "" << "old";
        // Nothing lies between dash and blank, but the cut is still made: the text becomes empty
        // instead of staying "old".
        QTest::newRow("dash right before blank") << "2024- 10:00" << "";
        // The cut starts at the first dash, not the last, which is what keeps month and day
        // together in "05-17".
        QTest::newRow("two dashes before blank") << "a-b-c d" << "b-c";
    }

    void startTimeCut()
    {
        QFETCH(QString, startTime);
        QFETCH(QString, dateText);
        VYGameNewsModel article(nullptr);
        // A marker no row can produce by cutting, so "left alone" differs from "set to empty".
        article.dateText = QStringLiteral("old");
        article.setStartTime(startTime);
        QCOMPARE(article.dateText, dateText);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstVYGameModelManager)
#include "tst_vygamemodelmanager.moc"
