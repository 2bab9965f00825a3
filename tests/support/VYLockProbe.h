#pragma once

#include <functional>
#include <future>
#include <vector>

// Tells whether a call that takes an object's mutex can run on another thread right
// now: used from a signal's receiver (or a report's sink) to show that the sender did
// not hold its mutex while emitting. A call still blocked after the wait is finished
// when the probe is destroyed.
class VYLockProbe
{
public:
    ~VYLockProbe();
    // True when lockingCall returned within waitMs on a thread of its own.
    bool runsWithin(std::function<void()> lockingCall, int waitMs = 2000);

private:
    std::vector<std::future<void>> m_pending;
};
