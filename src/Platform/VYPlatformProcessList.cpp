/*
 * Lists processes by walking the numeric names in /proc and reading the exe link of each. snapshot
 * joins parsePid and readEntry, and pidsOfExecutable filters its result by resolved path.
 * Processes come and go during the walk, so a list shows a passing moment, and a pid from it may
 * have ended before status or terminate is called with it.
 */
#include "Platform/VYPlatformProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <unistd.h>

namespace {
// What /proc shows after the executable's file was deleted or replaced.
const char kDeletedSuffix[] = " (deleted)";
// Enough of /proc/<pid>/stat for the pid, the command name (16 bytes at most) and the state.
constexpr qint64 kStatPrefixBytes = 128;

// Names such as "self" fail at their first character that is not a digit. "42" gives 4, then 4 *
// 10 + 2 = 42. Zero is refused.
bool parsePid(const char *name, qint64 &pid)
{
    if (!*name)
        return false;
    qint64 value = 0;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
    }
    pid = value;
    return value > 0;
}

bool readExecutablePath(qint64 pid, QString &path, int &error)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // readlink cuts a long target without an error, so a result that fills the whole buffer is
    // treated as cut off.
    if (length < 0 || length >= target.size()) {
        error = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    target.truncate(int(length));
    // sizeof counts the closing zero byte, hence 11 - 1 = 10 characters: "/opt/a (deleted)"
    // becomes "/opt/a".
    if (target.endsWith(kDeletedSuffix))
        target.chop(int(sizeof(kDeletedSuffix) - 1));
    path = QFile::decodeName(target);
    return true;
}

QString fileNameFromCommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = file.read(4096);
    // Zero bytes separate the arguments, and the first is the program as its starter named it. A
    // kernel thread has an empty command line and so gets an empty name.
    const QByteArray program = content.left(content.indexOf('\0'));
    return QFileInfo(QFile::decodeName(program)).fileName();
}

VYPlatformProcessList::Entry readEntry(qint64 pid)
{
    VYPlatformProcessList::Entry entry;
    entry.pid = pid;
    // The exe link of another user's process is often unreadable. Such an entry keeps its errno in
    // pathError and may still have a name from the command line, so a search by name can find it
    // while pidsOfExecutable skips it.
    if (readExecutablePath(pid, entry.executablePath, entry.pathError))
        entry.fileName = QFileInfo(entry.executablePath).fileName();
    else
        entry.fileName = fileNameFromCommandLine(pid);
    return entry;
}
}

bool VYPlatformProcessList::snapshot(QVector<Entry> &entries, int &errorCode)
{
    entries.clear();
    DIR *dir = opendir("/proc");
    if (!dir) {
        errorCode = errno;
        return false;
    }
    while (const dirent *item = readdir(dir)) {
        qint64 pid = 0;
        // A process that ended after readdir returned it is still added, with no path.
        if (parsePid(item->d_name, pid))
            entries.append(readEntry(pid));
    }
    closedir(dir);
    errorCode = 0;
    return true;
}

QString VYPlatformProcessList::canonicalExecutablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    // A missing file has no canonical path, so its folder is resolved instead. If "/opt/link"
    // leads to "/opt/real", a deleted "/opt/link/app" gives "/opt/real/app", the form
    // readExecutablePath yields for a process still running from it.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

QString VYPlatformProcessList::executablePath(qint64 pid, int *errorCode)
{
    QString path;
    int error = ENOENT;
    if (pid <= 0 || !readExecutablePath(pid, path, error))
        path.clear();
    else
        error = 0;
    if (errorCode)
        *errorCode = error;
    return path;
}

// "<pid> (<command name>) <state> ...": the name may itself hold spaces and parentheses.
VYPlatformProcessList::Status VYPlatformProcessList::status(qint64 pid)
{
    Status result;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray line = file.read(kStatPrefixBytes);
    const int open = line.indexOf('(');
    // The last parenthesis ends the name, as the fields after it hold none. In "7 (a) b) S 1" the
    // name is "a) b" and the state S stands two places after the closing parenthesis.
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= line.size())
        return result;
    result.commandName = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    const char state = line.at(close + 2);
    // Zombie and dead processes still have a pid in /proc but no longer run.
    result.running = state != 'Z' && state != 'X' && state != 'x';
    return result;
}

QVector<qint64> VYPlatformProcessList::pidsOfExecutable(const QString &path)
{
    QVector<qint64> pids;
    QVector<Entry> entries;
    int errorCode = 0;
    if (path.isEmpty() || !snapshot(entries, errorCode))
        return pids;
    // The kernel gives exe targets with links resolved, so the path asked for must be resolved as
    // well before the plain comparison.
    const QString wanted = canonicalExecutablePath(path);
    for (const Entry &entry : entries) {
        if (!entry.executablePath.isEmpty() && entry.executablePath == wanted)
            pids.append(entry.pid);
    }
    return pids;
}

bool VYPlatformProcessList::terminate(qint64 pid, int &errorCode)
{
    // kill takes 0 as the caller's own process group and -1 as every process it may signal, so
    // such values must not get through. Success means the signal was sent, not that the process
    // has already gone.
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) {
        errorCode = pid <= 0 ? EINVAL : errno;
        return false;
    }
    errorCode = 0;
    return true;
}
