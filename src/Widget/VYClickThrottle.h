#pragma once

#include <QtGlobal>

// The rule for buttons that start or stop work: a click counts only when more than
// 1000 ms of the launcher's 32-bit tick have passed since the last click that
// counted (an unsigned difference, so the tick's wrap does no harm). The first click
// always counts. A dropped click should do nothing visible.
class VYClickThrottle
{
public:
    static constexpr quint32 kIntervalMs = 1000;

    // True, and the click is remembered, when it counts.
    bool accept();

private:
    bool m_hasAccepted = false;
    quint32 m_lastAcceptedTick = 0;
};
