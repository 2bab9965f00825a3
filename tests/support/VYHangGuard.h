#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test process, naming what hung, when the guarded code has not returned
// within its time: a read that never ends (a FIFO, an endless device, a read with no
// stop) would otherwise hold the test run until ctest's time-out, and a thread stuck
// in it could not even be destroyed. The guard ends when the object goes.
class VYHangGuard
{
public:
    VYHangGuard(const QByteArray &what, int seconds);
    ~VYHangGuard();
    VYHangGuard(const VYHangGuard &) = delete;
    VYHangGuard &operator=(const VYHangGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};
