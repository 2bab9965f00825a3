#pragma once

#include <QString>

// What one progress tick of the installer download shows: the percentage, the bytes
// held out of the installer's size, the time left and the speed of the last tick.
struct VYUpdateProgress
{
    float value = 0.0f;
    QString spaceValue;
    QString leftTime;
    QString speed;
    // The bytes held reach the installer's size: the tick can stop.
    bool complete = false;

    // bytes: received during the last tick; downloaded: the total held after it;
    // size: the installer's size (0 counts as 1 once bytes arrive).
    static VYUpdateProgress of(qint64 bytes, qint64 downloaded, qint64 size);

private:
    static QString timeLeft(qint64 bytes, qint64 downloaded, qint64 size);
};
