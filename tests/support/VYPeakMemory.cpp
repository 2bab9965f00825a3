#include "support/VYPeakMemory.h"

#include <QFile>

namespace {
// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in bytes; 0 when missing.
qint64 statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
}

VYPeakMemory::VYPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak to the present resident size.
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    m_startBytes = reset ? statusBytes("VmRSS:") : statusBytes("VmHWM:");
}

qint64 VYPeakMemory::growthBytes() const
{
    return statusBytes("VmHWM:") - m_startBytes;
}
