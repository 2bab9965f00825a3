/*
 * Takes a news category's caption and id from a map through vyNewsField, whose empty result
 * converts to an empty text or 0.
 */
#include "Model/VYNewsTitle.h"

#include "Model/VYNewsField.h"

VYNewsTitle::VYNewsTitle(const QVariantMap *map, VYDocumentReports *reports)
{
    if (!map)
        return;
    VYDocumentReports ownReports;
    VYDocumentReports &sink = reports ? *reports : ownReports;
    contentLabel =
        vyNewsField(*map, "contentLabel", "home news title data error, contentLabel is null", sink).toString();
    contentId = vyNewsField(*map, "contentId", "home news title data error, contentId is null", sink).toInt();
}
