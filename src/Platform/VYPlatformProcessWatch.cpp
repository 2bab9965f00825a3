/*
 * Opens a pid descriptor for the process at construction and polls it without waiting, so
 * hasEnded() answers at once; where no descriptor could be opened, signal 0 to the pid decides
 * instead.
 */
#include "Platform/VYPlatformProcessWatch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool signalReaches(qint64 pid)
{
    // EPERM still means that the process exists; only the right to signal it is missing.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
}

VYPlatformProcessWatch::VYPlatformProcessWatch(qint64 pid)
    : m_pid(pid)
{
    if (pid <= 0)
        return;
#ifdef SYS_pidfd_open
    m_descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (m_descriptor < 0 && errno == ESRCH)
        m_pid = 0;   // already gone
#endif
}

VYPlatformProcessWatch::~VYPlatformProcessWatch()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool VYPlatformProcessWatch::hasEnded() const
{
    if (m_pid <= 0)
        return true;
    if (m_descriptor < 0)   // no pid descriptors here: the pid alone has to do
        return !signalReaches(m_pid);
    pollfd watched {m_descriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0;
}
