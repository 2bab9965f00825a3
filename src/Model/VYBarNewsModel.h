#pragma once

#include <QString>
#include <QVariantMap>

class VYDocumentReports;

// One banner of the news document's "picture" array: the picture's address, the page
// a click opens, and the cache file of the picture once the image thread knows it.
// A plain value: the image thread keeps copies of its own.
class VYBarNewsModel
{
public:
    VYBarNewsModel() = default;
    // Reads a banner element; only "pictureType" 8 is read. Each missing key is
    // reported (once per document when the reports of the document are given). A
    // null map reads nothing.
    explicit VYBarNewsModel(const QVariantMap *map, VYDocumentReports *reports = nullptr);

    QString clickUrl;
    QString imgUrl;
    int gameId = 0;
    int index = 0;

    void setLocalImagePath(const QString &path) { m_localImagePath = path; }
    QString getLocalImagePath() const { return m_localImagePath; }

    static constexpr int kBannerPictureType = 8;
    // True for an element of "pictureType" 8, the only type read.
    static bool isBannerElement(const QVariantMap &map);

private:
    QString m_localImagePath;
};
