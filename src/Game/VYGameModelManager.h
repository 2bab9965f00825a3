#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>

class QJsonObject;
class VYBarNewsModel;
class VYDocumentReports;
class VYGameNewsModel;
class VYNewsTitle;

// Holds what the home news document says: the banners of the slider, the categories
// (one tab each) and the articles of each category. The manager owns every model; the
// pointers handed out stay valid until the next parse that gets past the document
// check, or clearModels. GUI thread only.
class VYGameModelManager : public QObject
{
    Q_OBJECT
public:
    // A bad body is reported with at most this many of its bytes.
    static constexpr int kReportedBodyBytes = 4096;
    // What a document may hold; the elements past a limit are ignored, and passing it
    // is reported once per document.
    static constexpr int kMaxBanners = 20;
    static constexpr int kMaxCategories = 20;  // tabs, and article types without a tab
    static constexpr int kMaxArticlesPerCategory = 100;

    static VYGameModelManager *instance();

    // 0 when the document was read (also when it has no banners); -1 when the data is
    // empty or not a JSON document (the collections stay), or "picture" is no array.
    // At most kMaxBanners banners, kMaxCategories categories, and
    // kMaxArticlesPerCategory articles of each type are kept: of every type that has a
    // category, and of at most kMaxCategories types without one (legitimate, though no
    // tab shows them), so that these never crowd a tab's articles out.
    int parseHomeNewsData(const QByteArray &data);

    QList<VYBarNewsModel *> getBarNewsList() const { return m_barList; }
    QList<VYNewsTitle *> getNewsTitleList() const { return m_titleList; }
    QMap<int, QList<VYGameNewsModel *> *> getNewsMap() const { return m_newsMap; }

    void clearModels();

private:
    template <typename> friend class VYSingleton;
    VYGameModelManager() = default;

    // Steps of a parse; false when the parse ends there. Each missing key of the
    // elements and each limit passed is reported once per document.
    bool readBanners(const QJsonObject &document, VYDocumentReports &reports);
    void readTitles(const QJsonObject &document, VYDocumentReports &reports);
    void readArticles(const QJsonObject &document, VYDocumentReports &reports);
    // The list of articles of type, made when the type is new; null for a type without
    // a tab once kMaxCategories such types have lists (typesWithoutTab counts them).
    QList<VYGameNewsModel *> *articleListOf(int type, bool hasTab, int &typesWithoutTab);

    QList<VYBarNewsModel *> m_barList;
    QList<VYNewsTitle *> m_titleList;
    QMap<int, QList<VYGameNewsModel *> *> m_newsMap;
};
