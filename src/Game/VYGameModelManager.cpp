#include "Game/VYGameModelManager.h"

#include "Common/VYSingleton.h"
#include "Model/VYBarNewsModel.h"
#include "Model/VYGameNewsModel.h"
#include "Model/VYNewsTitle.h"
#include "Report/VYEventReport.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
void reportServerError(const QString &message)
{
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

// The first bytes of a body, cut before a UTF-8 sequence that does not fit whole.
QString reportedBody(const QByteArray &data, int maxBytes)
{
    if (data.size() <= maxBytes)
        return QString::fromUtf8(data);
    int cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(data.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(data.constData(), cut);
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
                              .arg(reportedBody(data, kReportedBodyBytes)));
        return -1;
    }
    clearModels();
    const QVariantMap root = document.toVariant().toMap();
    if (!readBanners(root))
        return -1;
    readTitles(root);
    readArticles(root);
    return 0;
}

bool VYGameModelManager::readBanners(const QVariantMap &document)
{
    const auto picture = document.constFind(QStringLiteral("picture"));
    if (picture == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, picture is null"));
        return true;
    }
    if (picture->type() != QVariant::List) {
        reportServerError(QStringLiteral("home request data error, picture is unvalid"));
        return false;
    }
    // An empty array is a document without banners.
    const QVariantList elements = picture->toList();
    for (int i = 0; i < elements.size(); ++i) {
        const QVariantMap map = elements.at(i).toMap();
        auto *banner = new VYBarNewsModel(&map);
        if (banner->imgUrl.isEmpty()) {
            delete banner;
            continue;
        }
        banner->index = i;
        m_barList.append(banner);
    }
    return true;
}

void VYGameModelManager::readTitles(const QVariantMap &document)
{
    const auto titles = document.constFind(QStringLiteral("articleType"));
    if (titles == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, articleType is null"));
        return;
    }
    for (const QVariant &element : titles->toList()) {
        const QVariantMap map = element.toMap();
        if (map.contains(QStringLiteral("contentLabel")))
            m_titleList.append(new VYNewsTitle(&map));
    }
}

void VYGameModelManager::readArticles(const QVariantMap &document)
{
    const auto articles = document.constFind(QStringLiteral("article"));
    if (articles == document.constEnd()) {
        reportServerError(QStringLiteral("home request data error, article is null"));
        return;
    }
    for (const QVariant &element : articles->toList()) {
        const QVariantMap map = element.toMap();
        auto *article = new VYGameNewsModel(&map);
        QList<VYGameNewsModel *> *&list = m_newsMap[article->articleType];
        if (!list)
            list = new QList<VYGameNewsModel *>();
        list->append(article);
    }
}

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
