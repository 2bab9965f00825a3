#pragma once

#include <QString>
#include <QVariantMap>

// One banner of the news document's "picture" array: the picture's address, the page
// a click opens, and the cache file of the picture once the image thread knows it.
// A plain value: the image thread keeps copies of its own.
class VYBarNewsModel
{
public:
    VYBarNewsModel() = default;
    // Reads a banner element; only "pictureType" 8 is read. A null map reads nothing.
    explicit VYBarNewsModel(const QVariantMap *map);

    QString clickUrl;
    QString imgUrl;
    int gameId = 0;
    int index = 0;

    void setLocalImagePath(const QString &path) { m_localImagePath = path; }
    QString getLocalImagePath() const { return m_localImagePath; }

    static constexpr int kBannerPictureType = 8;

private:
    QString m_localImagePath;
};
