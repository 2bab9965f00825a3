#pragma once

#include <QString>

// What one progress tick of the installer download shows: the percentage, the bytes
// held out of the installer's size, the time left and the speed of the last tick.
struct VYUpdateProgress
{
    // Where the download stands when the tick is taken.
    enum class Download { Running, Finished, Failed };

    float value = 0.0f;
    QString spaceValue;
    QString leftTime;
    QString speed;
    // The tick can stop: the bytes held reach the installer's size, or, for a release
    // without a size, the download has ended.
    bool complete = false;

    // bytes: received during the last tick; downloaded: the total held after it;
    // size: the installer's size, 0 when the release gives none. Without a size
    // nothing tells how far the download has come: the value stays 0 until it has
    // finished (then 100), the bytes held are shown without a total and no time left.
    static VYUpdateProgress of(qint64 bytes, qint64 downloaded, qint64 size,
                               Download download = Download::Running);

private:
    static VYUpdateProgress ofUnknownSize(qint64 bytes, qint64 downloaded, Download download);
    static QString speedText(qint64 bytes);
    static QString timeLeft(qint64 bytes, qint64 downloaded, qint64 size);
};
