/*
 * A watcher thread sleeps until the destructor reports the end or the time runs out. The
 * destructor joins it, so it never outlives the members it uses.
 */
#include "support/VYHangGuard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

VYHangGuard::VYHangGuard(const QByteArray &what, int seconds)
{
    m_watch = std::thread([this, what, seconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_ended.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL! %s: still running after %d s, the test process ends\n", what.constData(),
                     seconds);
        std::fflush(stderr);
        // Skips destructors and exit handlers, which could block on the stuck thread; stderr is
        // therefore flushed by hand.
        std::_Exit(3);
    });
}

VYHangGuard::~VYHangGuard()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_all();
    m_watch.join();
}
