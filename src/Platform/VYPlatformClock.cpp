/*
 * Supplies a 64-bit uptime, a 32-bit tick and the wall time, each with its own fake that replaces
 * it until cleared. The tick and the uptime share one monotonic source, so changes of the system
 * time do not move them. Their fakes are a value and a flag in atomics; the fake date is a heap
 * object guarded by a mutex.
 */
#include "Platform/VYPlatformClock.h"

#include <QMutex>
#include <atomic>
#include <time.h>

namespace {
std::atomic<bool> g_tickFrozen{false};
std::atomic<quint32> g_fakeTick{0};
std::atomic<bool> g_uptimeFrozen{false};
std::atomic<quint64> g_fakeUptime{0};

quint64 realUptimeMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12345; the part below a millisecond is cut off.
    return quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
}
QBasicMutex g_dateTimeMutex;
QDateTime *g_fakeDateTime = nullptr;
}

quint64 VYPlatformClock::uptimeMs()
{
    if (g_uptimeFrozen.load(std::memory_order_acquire))
        return g_fakeUptime.load(std::memory_order_relaxed);
    return realUptimeMs();
}

quint32 VYPlatformClock::tickCount()
{
    if (g_tickFrozen.load(std::memory_order_acquire))
        return g_fakeTick.load(std::memory_order_relaxed);
    // Wraps after 2^32 ms, about 49.7 days. From tick 4294967290 to tick 5 the unsigned difference
    // is still right: 11.
    return quint32(realUptimeMs());
}

QDateTime VYPlatformClock::currentDateTime()
{
    QMutexLocker locker(&g_dateTimeMutex);
    if (g_fakeDateTime)
        return *g_fakeDateTime;
    return QDateTime::currentDateTime();
}

void VYPlatformClock::setFakeTick(quint32 tick)
{
    // Value first, flag second: with the release and acquire pair, a reader that sees the flag
    // also sees this value.
    g_fakeTick.store(tick, std::memory_order_relaxed);
    g_tickFrozen.store(true, std::memory_order_release);
}

void VYPlatformClock::advanceFakeTick(quint32 ms)
{
    // Does not freeze the tick: the sum shows only while setFakeTick() is in force.
    g_fakeTick.fetch_add(ms, std::memory_order_relaxed);
}

void VYPlatformClock::clearFakeTick()
{
    g_tickFrozen.store(false, std::memory_order_release);
}

void VYPlatformClock::setFakeDateTime(const QDateTime &now)
{
    QMutexLocker locker(&g_dateTimeMutex);
    delete g_fakeDateTime;
    g_fakeDateTime = new QDateTime(now);
}

void VYPlatformClock::clearFakeDateTime()
{
    QMutexLocker locker(&g_dateTimeMutex);
    delete g_fakeDateTime;
    g_fakeDateTime = nullptr;
}

void VYPlatformClock::setFakeUptime(quint64 ms)
{
    g_fakeUptime.store(ms, std::memory_order_relaxed);
    g_uptimeFrozen.store(true, std::memory_order_release);
}

void VYPlatformClock::clearFakeUptime()
{
    g_uptimeFrozen.store(false, std::memory_order_release);
}
