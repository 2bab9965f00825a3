/*
 * Reads files through a descriptor that is opened without blocking and checked for type and size
 * before its content is touched. read joins the two halves: open hands over a checked QFile, then
 * readBlocks pulls it in block by block and applies the limit again, since the file may grow after
 * the check. The first status other than Ok ends the work and is passed on.
 */
#include "Platform/VYPlatformOwnFile.h"

#include <QFile>
#include <QIODevice>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kReadBlockBytes = 1 << 16;

int statusOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return VYPlatformOwnFile::Missing;
    case ENXIO: // a socket, or a device that is not there
    case ENODEV:
    case EISDIR:
    case ELOOP: // links that lead round in a loop
        return VYPlatformOwnFile::NotRegular;
    // A refused permission or a lack of free descriptors ends up here.
    default:
        return VYPlatformOwnFile::Unreadable;
    }
}
}

int VYPlatformOwnFile::open(QFile &file, const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return Missing;
    // O_NONBLOCK: a FIFO without a writer opens at once instead of holding the caller.
    // Reads of a regular file do not heed it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return statusOfOpenError(errno);
    struct stat info {};
    // The checks run in order and the first that fails sets the status. A file of exactly maxBytes
    // passes.
    int status = Ok;
    if (::fstat(fd, &info) != 0)
        status = Unreadable;
    else if (!S_ISREG(info.st_mode))
        status = NotRegular;
    else if (info.st_size > maxBytes)
        status = TooLarge;
    else if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        status = Unreadable;
    // file owns fd only when the status is Ok; otherwise it must be closed here.
    if (status != Ok)
        ::close(fd);
    return status;
}

int VYPlatformOwnFile::readBlocks(QIODevice &device, qint64 maxBytes, qint64 blockBytes,
                                  const std::function<bool(const char *data, qint64 size)> &consume,
                                  const StopRequested &stopRequested)
{
    // The bounds of 1 byte and 16 MiB let a zero or negative blockBytes still make progress and
    // keep the cast to int within range.
    QByteArray block(int(qBound<qint64>(1, blockBytes, 1 << 24)), Qt::Uninitialized);
    qint64 position = device.pos();
    // The limit counts from the start of the device, so bytes before the current position use it
    // up too.
    if (position > maxBytes)
        return TooLarge;
    for (;;) {
        if (stopRequested && stopRequested())
            return Stopped;
        // One byte more than the limit allows tells a file that grew past it.
        const qint64 room = maxBytes - position;
        // With maxBytes 100 and position 60, room is 40 and 41 bytes are asked for. Getting 41
        // moves position to 101, which is TooLarge. Getting 40 leaves room 0, and the next read
        // asks for 1 byte and finds the end.
        const qint64 wanted = room < block.size() ? room + 1 : block.size();
        const qint64 got = device.read(block.data(), wanted);
        if (got < 0)
            return Unreadable;
        if (got == 0)
            return Ok;
        position += got;
        // The block that crosses the limit is not handed on, but earlier ones were, so a consumer
        // must be ready to discard them.
        if (position > maxBytes)
            return TooLarge;
        if (!consume(block.constData(), got))
            return Stopped;
    }
}

int VYPlatformOwnFile::read(const QString &path, qint64 maxBytes, QByteArray &content)
{
    content.clear();
    QFile file;
    int status = open(file, path, maxBytes);
    if (status != Ok)
        return status;
    status = readBlocks(file, maxBytes, kReadBlockBytes, [&content](const char *data, qint64 size) {
        content.append(data, int(size));
        return true;
    });
    // Drops the blocks gathered before the failure, so content is either the whole file or empty.
    if (status != Ok)
        content.clear();
    return status;
}

const char *VYPlatformOwnFile::statusText(int status)
{
    switch (status) {
    case Ok:
        return "ok";
    case Missing:
        return "missing";
    case NotRegular:
        return "not a regular file";
    case TooLarge:
        return "larger than its kind allows";
    case Unreadable:
        return "unreadable";
    case Stopped:
        return "stopped";
    default:
        return "unknown";
    }
}
