/*
 * Hands the logger a line sink while a capture object lives and gathers the lines in a list shared
 * by the process and guarded by a mutex. The queries work on a copy of that list and compare only
 * the message after the bracketed fields. vyReadLogFile is independent of the capture and reads a
 * log back from disk.
 */
#include "support/VYLogCapture.h"

#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"

#include <QFile>
#include <QMutex>

namespace {
QBasicMutex g_captureMutex;
// The sink is a plain function without an object, so the lines it gathers are kept here.
QList<VYLogCapture::Line> g_lines;

void captureLine(int level, const QByteArray &line)
{
    QMutexLocker locker(&g_captureMutex);
    g_lines.append({level, line});
}

QByteArray messageOf(const QByteArray &line)
{
    // "[DURODUDO][time][L][file:line][function] message"
    int fields = 0;
    // The fifth ']' closes the function field, and i + 2 steps over it and the space. A line with
    // fewer fields gives an empty message.
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == ']' && ++fields == 5)
            return line.mid(i + 2);
    }
    return QByteArray();
}
}

VYLogCapture::VYLogCapture()
{
    // Emptied before the sink is set: the other way round, a line logged in between would be lost.
    clear();
    VYLog::setLineSink(&captureLine);
}

VYLogCapture::~VYLogCapture()
{
    VYLog::setLineSink(nullptr);
}

QList<VYLogCapture::Line> VYLogCapture::lines() const
{
    QMutexLocker locker(&g_captureMutex);
    return g_lines;
}

int VYLogCapture::count(const QString &message, int level) const
{
    const QByteArray wanted = message.toUtf8();
    int found = 0;
    // lines() copies under the lock, so the comparing does not hold up threads that log.
    for (const Line &line : lines()) {
        if ((level < 0 || line.level == level) && messageOf(line.text) == wanted)
            ++found;
    }
    return found;
}

bool VYLogCapture::contains(const QString &message, int level) const
{
    return count(message, level) > 0;
}

void VYLogCapture::clear()
{
    QMutexLocker locker(&g_captureMutex);
    g_lines.clear();
}

QList<QByteArray> vyReadLogFile(const QString &path)
{
    QFile file(path);
    QList<QByteArray> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> raw = file.readAll().split('\n');
    // The piece after the last newline is left out: "a\nb\n" splits into three pieces and gives
    // two lines, and an unfinished last line is not returned.
    for (int i = 0; i + 1 < raw.size(); ++i) {
        QByteArray plain;
        VYEncryptUtil::scrambleLogLine(plain, raw.at(i));
        result.append(plain);
    }
    return result;
}
