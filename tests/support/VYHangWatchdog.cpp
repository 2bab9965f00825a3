/*
 * Runs the limit on a second thread, which the destructor wakes and joins when the guarded scope
 * ends in time.
 */
#include "support/VYHangWatchdog.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

VYHangWatchdog::VYHangWatchdog(const QByteArray &what, int limitMs)
{
    m_thread = std::thread([this, what, limitMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a destructor that finishes before this wait begins, as well as
        // spurious wake-ups.
        if (m_done.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_finished; }))
            return;
        std::fprintf(stderr, "FAIL: %s has not returned after %d ms\n", what.constData(), limitMs);
        std::fflush(stderr);
        ::_exit(3);
    });
}

VYHangWatchdog::~VYHangWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}
