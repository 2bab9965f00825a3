/*
 * Runs a call on a thread of its own, reports whether it finished in time, and keeps its future so
 * that a late call is waited for at destruction.
 */
#include "support/VYLockProbe.h"

#include <chrono>

VYLockProbe::~VYLockProbe()
{
    for (std::future<void> &call : m_pending)
        call.wait();
}

bool VYLockProbe::runsWithin(std::function<void()> lockingCall, int waitMs)
{
    std::future<void> call = std::async(std::launch::async, std::move(lockingCall));
    const bool done = call.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
    // The future is kept because one from std::async blocks in its destructor: dropped here, a
    // blocked call would hold up this function instead of letting it return false.
    m_pending.push_back(std::move(call));
    return done;
}
