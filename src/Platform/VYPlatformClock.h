#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one tick and the one wall clock of the launcher. Tests may freeze either.
class VYPlatformClock
{
public:
    // Milliseconds since boot, truncated to 32 bits: it wraps like GetTickCount.
    // Elapsed time is always an unsigned difference of two ticks.
    static quint32 tickCount();
    // Milliseconds since boot as a 64-bit count (never wraps).
    static quint64 uptimeMs();
    // Local date and time.
    static QDateTime currentDateTime();

    // Test seams: a frozen tick and a frozen wall clock.
    static void setFakeTick(quint32 tick);
    static void advanceFakeTick(quint32 ms);
    static void clearFakeTick();
    static void setFakeDateTime(const QDateTime &now);
    static void clearFakeDateTime();
    // A settable 64-bit uptime (the tick is not affected).
    static void setFakeUptime(quint64 ms);
    static void clearFakeUptime();
};
