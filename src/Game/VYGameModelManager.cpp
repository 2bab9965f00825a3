/*
 * Turns the body of a home news reply into banner, title and article models and owns them until
 * the next successful check or clearModels. A parse checks the JSON first, then drops the old
 * models, then reads banners, titles and articles. Titles must come before articles, because a
 * type with a tab is exempt from the limit on types without one. One VYDocumentReports object
 * passes through all three steps to gather the complaints about single elements.
 */
#include "Game/VYGameModelManager.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYSingleton.h"
#include "Model/VYBarNewsModel.h"
#include "Model/VYDocumentReports.h"
#include "Model/VYGameNewsModel.h"
#include "Model/VYNewsTitle.h"
#include "Report/VYEventReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {
void reportServerError(const QString &message)
{
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

// With "banners" and 20 the text is "home request data error, more than 20 banners, the rest
// ignored".
QByteArray limitMessage(const char *what, int limit)
{
    return QStringLiteral("home request data error, more than %1 %2, the rest ignored")
        .arg(limit)
        .arg(QLatin1String(what))
        .toUtf8();
}

}

VYGameModelManager *VYGameModelManager::instance()
{
    return VYSingleton<VYGameModelManager>::instance();
}

int VYGameModelManager::parseHomeNewsData(const QByteArray &data)
{
    if (data.isEmpty())
        return -1;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        reportServerError(QStringLiteral("home request data unvalid error, %1")
                              .arg(VYCommonUtil::utf8Prefix(data, kReportedBodyBytes)));
        return -1;
    }
    // The old models go only after the document check, so a broken reply leaves the page its
    // previous content. From here on a return of -1 means that all three collections are empty.
    clearModels();
    // Only the elements kept are turned into variant maps, the form the models read.
    const QJsonObject root = document.object();
    VYDocumentReports reports;
    if (!readBanners(root, reports))
        return -1;
    readTitles(root, reports);
    readArticles(root, reports);
    return 0;
}

// A missing "picture" is reported but lets titles and articles be read; only a value that is no
// array ends the parse.
bool VYGameModelManager::readBanners(const QJsonObject &document, VYDocumentReports &reports)
{
    const auto picture = document.constFind(QLatin1String("picture"));
    if (picture == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, picture is null"));
        return true;
    }
    if (!picture->isArray()) {
        reportServerError(QStringLiteral("home request data error, picture is unvalid"));
        return false;
    }
    // An empty array is a document without banners.
    const QJsonArray elements = picture->toArray();
    for (int i = 0; i < elements.size(); ++i) {
        const QVariantMap map = elements.at(i).toVariant().toMap();
        // With the list full, the loop goes on just to learn whether a real banner is being
        // dropped. If 20 are kept, a following element that is no banner passes silently, and the
        // next true banner is reported and ends the loop.
        if (m_barList.size() == kMaxBanners) {
            if (VYBarNewsModel::isBannerElement(map)) {
                reports.reportServerError(limitMessage("banners", kMaxBanners));
                break;
            }
            continue;
        }
        auto *banner = new VYBarNewsModel(&map, &reports);
        // A banner without an image address is not kept and so does not count towards kMaxBanners.
        if (banner->imgUrl.isEmpty()) {
            delete banner;
            continue;
        }
        // The index is the position in the document, not in m_barList: if element 1 has no image,
        // elements 0 and 2 keep the indexes 0 and 2.
        banner->index = i;
        m_barList.append(banner);
    }
    return true;
}

void VYGameModelManager::readTitles(const QJsonObject &document, VYDocumentReports &reports)
{
    const auto titles = document.constFind(QLatin1String("articleType"));
    if (titles == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, articleType is null"));
        return;
    }
    for (const QJsonValue element : titles->toArray()) {
        // Skipped before the limit is tested, so elements without a label use up no place and
        // cause no report.
        if (!element.toObject().contains(QLatin1String("contentLabel")))
            continue;
        if (m_titleList.size() == kMaxCategories) {
            reports.reportServerError(limitMessage("categories", kMaxCategories));
            break;
        }
        const QVariantMap map = element.toVariant().toMap();
        m_titleList.append(new VYNewsTitle(&map, &reports));
    }
}

void VYGameModelManager::readArticles(const QJsonObject &document, VYDocumentReports &reports)
{
    const auto articles = document.constFind(QLatin1String("article"));
    if (articles == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, article is null"));
        return;
    }
    QSet<int> typesWithTab;
    for (const VYNewsTitle *title : qAsConst(m_titleList))
        typesWithTab.insert(title->contentId);
    int typesWithoutTab = 0;
    for (const QJsonValue element : articles->toArray()) {
        // The type as the article reads it: a missing or null type is 0.
        const int type = element.toObject().value(QLatin1String("articleType")).toVariant().toInt();
        QList<VYGameNewsModel *> *list = articleListOf(type, typesWithTab.contains(type), typesWithoutTab);
        if (!list) {
            reports.reportServerError(limitMessage("article types without a tab", kMaxCategories));
            // Goes on instead of stopping, since a later article may belong to a type that has a
            // tab or a list already.
            continue;
        }
        if (list->size() == kMaxArticlesPerCategory) {
            reports.reportServerError(limitMessage("articles of one type", kMaxArticlesPerCategory));
            continue;
        }
        const QVariantMap map = element.toVariant().toMap();
        list->append(new VYGameNewsModel(&map, &reports));
    }
}

QList<VYGameNewsModel *> *VYGameModelManager::articleListOf(int type, bool hasTab, int &typesWithoutTab)
{
    // A type that already has a list gets it back before the limit is looked at, so it is counted
    // once however many articles it has.
    if (QList<VYGameNewsModel *> *list = m_newsMap.value(type))
        return list;
    if (!hasTab) {
        // With 20 types without a tab in the map, a 21st gets null, while a new type with a tab
        // still gets its list.
        if (typesWithoutTab == kMaxCategories)
            return nullptr;
        ++typesWithoutTab;
    }
    auto *list = new QList<VYGameNewsModel *>();
    m_newsMap.insert(type, list);
    return list;
}

// The map holds lists made with new, so the articles, the list and the map entry are released in
// that order.
void VYGameModelManager::clearModels()
{
    qDeleteAll(m_barList);
    m_barList.clear();
    qDeleteAll(m_titleList);
    m_titleList.clear();
    for (QList<VYGameNewsModel *> *list : qAsConst(m_newsMap)) {
        qDeleteAll(*list);
        delete list;
    }
    m_newsMap.clear();
}
