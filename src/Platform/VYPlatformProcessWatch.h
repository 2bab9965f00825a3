#pragma once

#include <QtGlobal>

// Watches one process, known by its pid when the watch is made, until it ends. The
// watch holds on to that very process (a pid descriptor), so a later process that
// reuses the pid is not taken for it.
class VYPlatformProcessWatch
{
public:
    explicit VYPlatformProcessWatch(qint64 pid);
    ~VYPlatformProcessWatch();
    VYPlatformProcessWatch(const VYPlatformProcessWatch &) = delete;
    VYPlatformProcessWatch &operator=(const VYPlatformProcessWatch &) = delete;

    // True once the process has ended (or was already gone when the watch was made).
    bool hasEnded() const;

private:
    qint64 m_pid;
    int m_descriptor = -1;
};
