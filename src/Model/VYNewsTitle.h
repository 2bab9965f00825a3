#pragma once

#include <QString>
#include <QVariantMap>

// One news category (one tab): its caption and the id its articles carry as type.
class VYNewsTitle
{
public:
    // Reads a category element, reporting each missing key. A null map reads nothing.
    explicit VYNewsTitle(const QVariantMap *map);

    QString contentLabel;
    int contentId = 0;
};
