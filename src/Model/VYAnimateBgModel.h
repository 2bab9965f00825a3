#pragma once

#include <QList>
#include <QString>

class QJsonObject;
class VYCDNData;

// The animated background named by the launcher index: where its zip archive lies on
// the CDNs, its MD5 (also the name of the archive and of its frame folder), and how
// its frames play. The CDN records belong to the default release; the model only
// points at them.
class VYAnimateBgModel
{
public:
    VYAnimateBgModel() = default;

    // Reads "url", "md5", "frameRate" and "durationInSecond"; a missing key is
    // reported and keeps its field. An "md5" that is not 32 lowercase hexadecimal
    // digits is reported and leaves the md5 empty: it names files on this disk.
    void setData(const QJsonObject *object);

    // 32 lowercase hexadecimal digits.
    static bool isValidMd5(const QString &md5);

    QString url;
    QString md5;
    int frameRate = 0;
    int durationInSecond = 0;
    QList<VYCDNData *> cdnList;
};
