#include "Model/VYNewsTitle.h"

#include "Model/VYNewsField.h"

VYNewsTitle::VYNewsTitle(const QVariantMap *map)
{
    if (!map)
        return;
    contentLabel = vyNewsField(*map, "contentLabel", "home news title data error, contentLabel is null").toString();
    contentId = vyNewsField(*map, "contentId", "home news title data error, contentId is null").toInt();
}
