#pragma once

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test process with a message when a call it guards has not returned within
// the limit: a read of a FIFO waits for a writer for ever, and the failing run should
// say so instead of waiting for the suite's time-out. The limit is far above what any
// guarded call takes; it never measures anything.
class VYHangWatchdog
{
public:
    explicit VYHangWatchdog(const QByteArray &what, int limitMs = kDefaultLimitMs);
    ~VYHangWatchdog();

    static constexpr int kDefaultLimitMs = 60000;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
