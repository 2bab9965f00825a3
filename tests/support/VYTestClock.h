#pragma once

#include <QDateTime>

// Freezes the launcher's tick and wall clock while alive; tests move them by hand.
class VYTestClock
{
public:
    explicit VYTestClock(quint32 tick = 1000, const QDateTime &now = QDateTime::currentDateTime());
    ~VYTestClock();

    void setTick(quint32 tick);
    void advance(quint32 ms);
    void setNow(const QDateTime &now);
};
