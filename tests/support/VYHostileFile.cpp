/*
 * Puts files that block, never end, exceed a limit or cannot be resolved at a given path, and
 * checks later that they are still of that type. The type is read from the path itself, without
 * following links or opening anything.
 */
#include "support/VYHostileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool VYHostileFile::place(const QString &path, Kind kind, qint64 oversizeBytes, const QByteArray &content)
{
    const QByteArray native = QFile::encodeName(path);
    // Whatever sits at the path is unlinked next, since mkfifo and symlink fail on an existing
    // name. Unlinking a link removes the link and not its target.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    ::unlink(native.constData());
    switch (kind) {
    case Fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case LinkToZero:
        return ::symlink("/dev/zero", native.constData()) == 0;
    case LinkToRandom:
        return ::symlink("/dev/urandom", native.constData()) == 0;
    case LinkLoop:
        // The target is the link's own name, relative to its folder, so resolving it leads back to
        // itself and opening it fails.
        return ::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(), native.constData()) == 0;
    case Oversized: {
        if (!content.isEmpty()) {
            QFile file(path);
            // Padding with spaces keeps text such as JSON parseable: 10 bytes of content and a
            // size of 100 get 90 spaces. Longer content is written whole.
            const QByteArray padded = content + QByteArray(int(qMax<qint64>(0, oversizeBytes - content.size())), ' ');
            return file.open(QIODevice::WriteOnly) && file.write(padded) == padded.size();
        }
        // Without content, ftruncate extends the file with zeros, which usually takes hardly any
        // disk space even for a huge size.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        // A byte at the start keeps text readers from seeing an empty file.
        const bool made = ::write(fd, "{", 1) == 1 && ::ftruncate(fd, oversizeBytes) == 0;
        ::close(fd);
        return made;
    }
    }
    return false;
}

const char *VYHostileFile::name(Kind kind)
{
    switch (kind) {
    case Fifo:
        return "FIFO";
    case LinkToZero:
        return "link to /dev/zero";
    case LinkToRandom:
        return "link to /dev/urandom";
    case Oversized:
        return "past its limit";
    case LinkLoop:
        return "link to itself";
    }
    return "?";
}

bool VYHostileFile::stillThere(const QString &path, Kind kind)
{
    struct stat info {};
    // lstat looks at the link itself; stat would report the device behind it, and would fail on
    // the loop.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    switch (kind) {
    case Fifo:
        return S_ISFIFO(info.st_mode);
    case LinkToZero:
    case LinkToRandom:
    case LinkLoop:
        return S_ISLNK(info.st_mode);
    case Oversized:
        return S_ISREG(info.st_mode);
    }
    return false;
}

QList<VYHostileFile::Kind> VYHostileFile::kinds()
{
    return {Fifo, LinkToZero, LinkToRandom, Oversized};
}

// The loop is kept apart from kinds() because it cannot be opened at all, while the others can
// give a reader endless, blocked or excessive input.
QList<VYHostileFile::Kind> VYHostileFile::allKinds()
{
    return kinds() << LinkLoop;
}
