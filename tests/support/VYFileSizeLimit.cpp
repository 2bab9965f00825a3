/*
 * Lowers the soft file size limit of the whole process and restores it, with the earlier signal
 * handler, on destruction. The hard limit keeps its value, since an unprivileged process could not
 * raise it again.
 */
#include "support/VYFileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

VYFileSizeLimit::VYFileSizeLimit(qint64 maxBytes)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_savedLimit = limit.rlim_cur;
    // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(maxBytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

VYFileSizeLimit::~VYFileSizeLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_savedLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, m_savedHandler);
}
