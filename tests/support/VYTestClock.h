#pragma once

#include <QDateTime>

// Freezes the launcher's tick and wall clock while alive; tests move them by hand.
class VYTestClock
{
public:
    explicit VYTestClock(quint32 tick = 1000, const QDateTime &now = QDateTime::currentDateTime());
    // Freezes the tick only; the wall clock runs on (end-to-end runs whose transfers and
    // CDN trials time themselves by it). Freeze and release it while no transfer runs:
    // a transfer's stall watchdog takes a jump of the tick for a stall.
    struct TickOnly
    {
    };
    VYTestClock(TickOnly, quint32 tick);
    ~VYTestClock();

    void setTick(quint32 tick);
    void advance(quint32 ms);
    void setNow(const QDateTime &now);
};
