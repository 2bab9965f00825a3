#pragma once

#include <QtGlobal>

// Lets the download workers post the low-disk check to the GUI thread only when the
// check would run: no post is pending and more than the throttle window has passed
// since the last check that ran. Thousands of received pieces then cost one queued
// call per window, with the same visible result. Any thread.
class VYDiskCheckGate
{
public:
    VYDiskCheckGate() = delete;

    // True (and a post is then pending) when the caller should post the check.
    static bool tryBeginPost(quint32 now, quint32 windowMs);
    // The posted call has arrived on the GUI thread.
    static void postArrived();
    // The last check that passed the throttle ended at tick.
    static void setLastCheck(quint32 tick);
    static quint32 lastCheck();
    // Posts begun since the process started.
    static quint64 postCount();
};
