#include "Model/VYGameNewsModel.h"

#include "Model/VYNewsField.h"

VYGameNewsModel::VYGameNewsModel(const QVariantMap *map)
{
    if (!map)
        return;
    articleTitle = vyNewsField(*map, "articleTitle", "home news data error, articleTitle is null").toString();
    setStartTime(vyNewsField(*map, "startTime", "home news data error, startTime is null").toString());
    articleId = vyNewsField(*map, "articleId", "home news data error, articleId is null").toInt();
    articleType = vyNewsField(*map, "articleType", "home news data error, articleType is null").toInt();
}

void VYGameNewsModel::setStartTime(const QString &startTime)
{
    if (startTime.isEmpty())
        return;
    const int dash = startTime.indexOf(QLatin1Char('-'));
    const int blank = startTime.indexOf(QLatin1Char(' '));
    if (dash < 0 || blank < 0 || blank < dash)
        return;
    dateText = startTime.mid(dash + 1, blank - dash - 1);
}
