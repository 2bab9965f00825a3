#pragma once

#include "Model/VYDocumentReports.h"

#include <QVariantMap>

// One value of an element of the news document; a missing key is reported (event
// 90001, once per document) with missingMessage and reads as an empty value.
inline QVariant vyNewsField(const QVariantMap &map, const char *key, const char *missingMessage,
                            VYDocumentReports &reports)
{
    const auto found = map.constFind(QLatin1String(key));
    if (found != map.constEnd())
        return found.value();
    reports.reportSelfError(QByteArray(missingMessage));
    return QVariant();
}
