/*
 * Copies an article's title, id and type from a map and cuts the month and day out of its start
 * time.
 */
#include "Model/VYGameNewsModel.h"

#include "Model/VYNewsField.h"

VYGameNewsModel::VYGameNewsModel(const QVariantMap *map, VYDocumentReports *reports)
{
    if (!map)
        return;
    // Serves this one article when the caller shares no reports.
    VYDocumentReports ownReports;
    VYDocumentReports &sink = reports ? *reports : ownReports;
    articleTitle = vyNewsField(*map, "articleTitle", "home news data error, articleTitle is null", sink).toString();
    setStartTime(vyNewsField(*map, "startTime", "home news data error, startTime is null", sink).toString());
    articleId = vyNewsField(*map, "articleId", "home news data error, articleId is null", sink).toInt();
    articleType = vyNewsField(*map, "articleType", "home news data error, articleType is null", sink).toInt();
}

void VYGameNewsModel::setStartTime(const QString &startTime)
{
    if (startTime.isEmpty())
        return;
    const int dash = startTime.indexOf(QLatin1Char('-'));
    const int blank = startTime.indexOf(QLatin1Char(' '));
    // A blank before the first dash would make the length below negative, which mid takes as "up
    // to the end".
    if (dash < 0 || blank < 0 || blank < dash)
        return;
    // For "2024-05-17 10:00:00" dash is 4 and blank is 10, so five characters from position 5 are
    // taken: "05-17".
    dateText = startTime.mid(dash + 1, blank - dash - 1);
}
