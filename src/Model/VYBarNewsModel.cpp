/*
 * Reads a banner's two addresses and its game id from a map, but only after isBannerElement
 * accepts the picture type; otherwise the defaults stay and nothing is reported.
 */
#include "Model/VYBarNewsModel.h"

#include "Model/VYNewsField.h"

VYBarNewsModel::VYBarNewsModel(const QVariantMap *map, VYDocumentReports *reports)
{
    if (!map || !isBannerElement(*map))
        return;
    // Used when the caller passes no reports; it lasts for this call only.
    VYDocumentReports ownReports;
    VYDocumentReports &sink = reports ? *reports : ownReports;
    clickUrl = vyNewsField(*map, "clickUrl", "home bar data error, clickUrl is null", sink).toString();
    imgUrl = vyNewsField(*map, "imgUrl", "home bar data error, imgUrl is null", sink).toString();
    gameId = vyNewsField(*map, "gameId", "home bar data error, gameId is null", sink).toInt();
}

bool VYBarNewsModel::isBannerElement(const QVariantMap &map)
{
    const auto type = map.constFind(QStringLiteral("pictureType"));
    // An element without the key is no banner.
    return type != map.constEnd() && type->toInt() == kBannerPictureType;
}
