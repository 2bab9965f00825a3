#pragma once

#include <QString>
#include <QVariantMap>

class VYDocumentReports;

// One news category (one tab): its caption and the id its articles carry as type.
class VYNewsTitle
{
public:
    // Reads a category element, reporting each missing key (once per document when
    // the reports of the document are given). A null map reads nothing.
    explicit VYNewsTitle(const QVariantMap *map, VYDocumentReports *reports = nullptr);

    QString contentLabel;
    int contentId = 0;
};
