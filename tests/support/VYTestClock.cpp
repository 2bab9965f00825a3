/*
 * Sets the platform clock's fake tick and date for as long as the object lives, and passes later
 * changes straight on to it; the object keeps no time of its own.
 */
#include "support/VYTestClock.h"

#include "Platform/VYPlatformClock.h"

VYTestClock::VYTestClock(quint32 tick, const QDateTime &now)
{
    VYPlatformClock::setFakeTick(tick);
    VYPlatformClock::setFakeDateTime(now);
}

VYTestClock::VYTestClock(TickOnly, quint32 tick)
{
    // The date is left as it was, so only tick readings are faked.
    VYPlatformClock::setFakeTick(tick);
}

VYTestClock::~VYTestClock()
{
    // Both are cleared even after a tick-only start, since setNow may have faked the date since.
    VYPlatformClock::clearFakeTick();
    VYPlatformClock::clearFakeDateTime();
}

void VYTestClock::setTick(quint32 tick)
{
    VYPlatformClock::setFakeTick(tick);
}

void VYTestClock::advance(quint32 ms)
{
    VYPlatformClock::advanceFakeTick(ms);
}

void VYTestClock::setNow(const QDateTime &now)
{
    VYPlatformClock::setFakeDateTime(now);
}
