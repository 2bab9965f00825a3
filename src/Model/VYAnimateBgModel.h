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

    // How an animation may play; every real background fits. The frame timer ticks
    // every 1000 / frameRate ms; the archive holds frameRate x durationInSecond frames
    // (1,800 frames of 1280x760 at about 140 KiB each fill the archive's 256 MiB).
    static constexpr int kMinFrameRate = 1;
    static constexpr int kMaxFrameRate = 60;
    static constexpr qint64 kMaxFrameCount = 1800;
    // Why an animation of that frame rate and duration is not played, for its report;
    // empty when it is within the bounds above (at least one frame).
    static QString playbackProblem(int frameRate, int durationInSecond);

    QString url;
    QString md5;
    int frameRate = 0;
    int durationInSecond = 0;
    QList<VYCDNData *> cdnList;
};
