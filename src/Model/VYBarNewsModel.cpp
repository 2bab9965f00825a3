#include "Model/VYBarNewsModel.h"

#include "Model/VYNewsField.h"

VYBarNewsModel::VYBarNewsModel(const QVariantMap *map)
{
    if (!map)
        return;
    const auto type = map->constFind(QStringLiteral("pictureType"));
    if (type == map->constEnd() || type->toInt() != kBannerPictureType)
        return;
    clickUrl = vyNewsField(*map, "clickUrl", "home bar data error, clickUrl is null").toString();
    imgUrl = vyNewsField(*map, "imgUrl", "home bar data error, imgUrl is null").toString();
    gameId = vyNewsField(*map, "gameId", "home bar data error, gameId is null").toInt();
}
