/*
 * Wraps the system's file calls so that a failure reaches the caller as an errno value.
 * replaceFile and copyFileOverwrite share one path: a temporary file is created beside the target
 * and filled, then commitTemporary closes it and renames it over the target, or removes it after a
 * failure. Where the kind of file matters, it is opened without blocking and the open descriptor
 * is examined, not the path, so the file that was checked is the file that is used. Three
 * process-wide function pointers can stand in for the append open, the write and the free-space
 * query; while one is null, the real call runs.
 */
#include "Platform/VYPlatformFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The setters store with release and the users load with acquire, so a thread that sees a new
// pointer also sees whatever was written before it was set.
std::atomic<VYPlatformFile::FreeSpaceSource> g_freeSpaceSource{nullptr};
std::atomic<VYPlatformFile::WriteFunction> g_writeFunction{nullptr};
std::atomic<VYPlatformFile::OpenFunction> g_openFunction{nullptr};

// errorCode is written without a null check, so the caller must pass a real int. The mode 0666
// counts only when O_CREAT makes the file, and the umask narrows it.
int openDescriptor(const char *path, int flags, int *errorCode)
{
    if (VYPlatformFile::OpenFunction function = g_openFunction.load(std::memory_order_acquire))
        return function(path, flags, errorCode);
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        *errorCode = errno;
    return fd;
}

// errno stays set when it fails.
bool writeFully(int fd, const char *data, qint64 size)
{
    // One write may take fewer bytes than asked. With size 100 and a first write of 60, the second
    // asks for 40 bytes from data + 60. A size of 0 makes no call and succeeds.
    for (qint64 done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size_t(size - done));
        if (put < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += put;
    }
    return true;
}

// Copies until read reports the end, not up to a size taken beforehand, so a source that changes
// length meanwhile is still read to its end. After false, errno is that of the failed read or
// write.
bool copyAll(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeFully(to, buffer, got))
            return false;
    }
}

// 0 when fd is a regular file; else EACCES, or the errno of a failed look.
int regularFileError(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    // The answer belongs to the open descriptor, so renaming or replacing the path afterwards
    // cannot change it.
    return S_ISREG(info.st_mode) ? 0 : EACCES;
}

// Cuts the last component until something exists: with only "/data" present, "/data/new/sub"
// becomes "/data/new", then "/data". A slash at index 0 ends at "/". A relative path with no
// existing part gives an empty string, which bytesAvailable reports as -1.
QString nearestExistingFolder(const QString &path)
{
    QString candidate = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (!candidate.isEmpty() && !QFileInfo::exists(candidate)) {
        const int slash = candidate.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return slash == 0 ? QStringLiteral("/") : QString();
        candidate.truncate(slash);
    }
    return candidate;
}
}

bool VYPlatformFile::deleteFile(const QString &path, int *errorCode)
{
    // unlink takes away the name itself: a symbolic link goes and its target stays. A file that is
    // already missing is a failure with ENOENT.
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0)
        return true;
    if (errorCode)
        *errorCode = errno;
    return false;
}

bool VYPlatformFile::openForAppendNoFollow(QFile &file, const QString &path, int *errorCode)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, and a regular file only: a write to a FIFO in the file's place would
    // wait for a reader for ever.
    int openError = 0;
    // O_APPEND puts each write at the current end, even with other writers on the file. O_NOFOLLOW
    // guards the last component only; links among the parent folders are still followed. O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd =
        openDescriptor(native.constData(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, &openError);
    if (fd < 0) {
        if (errorCode)
            *errorCode = openError;
        return false;
    }
    // Linux opens a FIFO at once with O_RDWR, so the open alone does not refuse it; this check
    // does.
    if (const int error = regularFileError(fd)) {
        ::close(fd);
        if (errorCode)
            *errorCode = error;
        return false;
    }
    // On success file owns the descriptor and closes it. Only when this fails is fd still ours to
    // close, and EIO stands in because QFile hands back no errno.
    if (file.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    if (errorCode)
        *errorCode = EIO;
    return false;
}

void VYPlatformFile::setOpenFunction(OpenFunction function)
{
    g_openFunction.store(function, std::memory_order_release);
}

bool VYPlatformFile::isUnusablePlaceError(int errorCode)
{
    // Errors not listed count as passing ones. ENOENT is among them, so a missing parent folder
    // does not make the place unusable.
    switch (errorCode) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EROFS:
    case ENAMETOOLONG:
    case ENOTDIR:
    case ENXIO:   // a socket or a device without its driver
    case ENODEV:
    case EINVAL:  // a name the file system does not take
        return true;
    default:
        return false;
    }
}

namespace {
// A name beside target that no other writer of this process or another uses.
QByteArray temporaryNameBeside(const QByteArray &target)
{
    static std::atomic<unsigned> counter{0};
    // For "a.txt" in process 4242 the first name is "a.txt.vytmp.4242.0" and the next ends in
    // ".1". Staying in the target's folder keeps the later rename within one file system. Relaxed
    // order is enough, as only the uniqueness of the number matters.
    return target + ".vytmp." + QByteArray::number(qint64(::getpid())) + '.'
           + QByteArray::number(counter.fetch_add(1, std::memory_order_relaxed));
}

// A new file of our own beside target: O_EXCL with O_NOFOLLOW, never one a link leads to.
int createTemporary(const QByteArray &temporary, mode_t mode = 0666)
{
    // A name that is already taken fails with EEXIST; the caller reports it and tries no other
    // name.
    return ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The permission bits of the regular file at target itself, or -1 when none is there
// (nothing, a link, a FIFO...): such a place gives no mode to keep.
int regularFileMode(const QByteArray &target)
{
    struct stat info {};
    if (::lstat(target.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // The mask leaves 0 to 0777, so -1 cannot be mistaken for a mode. Set-user-ID, set-group-ID
    // and sticky bits are not carried over.
    return int(info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
}

// Closes out, the new file at temporary, written with the outcome error; then renames it
// over target (a link in target's place is replaced itself), or removes it on any
// failure. The first errno met, or 0.
int commitTemporary(int out, int error, const QByteArray &temporary, const QByteArray &target)
{
    // close can report a write error that was held back until now, so it must succeed before the
    // rename. An earlier error is kept in preference to this one.
    if (::close(out) != 0 && !error)
        error = errno;
    // rename swaps the name in one step: whoever opens target gets either the whole old file or
    // the whole new one.
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    // Also reached when the rename failed. The result of unlink is ignored, so the first error is
    // the one returned.
    if (error)
        ::unlink(temporary.constData());
    return error;
}
}

bool VYPlatformFile::replaceFile(const QString &path, const QByteArray &bytes, int *errorCode)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = temporaryNameBeside(target);
    // Made with the kept mode from the start; the umask may take bits away: given back.
    const int keptMode = regularFileMode(target);
    // With a kept mode of 0600 the file is closed to others from its first moment, not only after
    // fchmod.
    const int out = createTemporary(temporary, keptMode < 0 ? 0666 : mode_t(keptMode));
    int error = out < 0 ? errno : 0;
    if (out >= 0) {
        // The steps stop at the first failure, and fsync comes before the rename so that the new
        // name does not appear ahead of its content on disk. A replaced writer may return false
        // with no code; EIO then keeps error from staying 0, which would let a partial file be
        // renamed over the target.
        int writeError = 0;
        if (keptMode >= 0 && ::fchmod(out, mode_t(keptMode)) != 0)
            error = errno;
        else if (!writeAll(out, bytes.constData(), bytes.size(), &writeError))
            error = writeError ? writeError : EIO;
        else if (::fsync(out) != 0)
            error = errno;
        error = commitTemporary(out, error, temporary, target);
    }
    if (error && errorCode)
        *errorCode = error;
    return error == 0;
}

bool VYPlatformFile::copyFileOverwrite(const QString &source, const QString &target, int *errorCode)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QByteArray temporary = temporaryNameBeside(to);
    int error = 0;
    // A link at source is followed. Without O_NONBLOCK, a FIFO would hold this open before
    // regularFileError could refuse it.
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        error = errno;
    } else if ((error = regularFileError(in)) != 0) {
        ::close(in);
    } else {
        // The copy gets 0666 less the umask, whatever the modes of source and target, so a copied
        // program has no execute bit until addOwnerExecuteBit gives it one.
        const int out = createTemporary(temporary);
        if (out < 0) {
            error = errno;
        } else {
            // error must not stay 0 after a failed copy, or commitTemporary would rename the
            // partial file over the target.
            if (!copyAll(in, out))
                error = errno ? errno : EIO;
            error = commitTemporary(out, error, temporary, to);
        }
        ::close(in);
    }
    if (error && errorCode)
        *errorCode = error;
    return error == 0;
}

qint64 VYPlatformFile::bytesAvailable(const QString &path)
{
    if (FreeSpaceSource source = g_freeSpaceSource.load(std::memory_order_acquire))
        return source(path);
    const QString folder = nearestExistingFolder(path);
    if (folder.isEmpty())
        return -1;
    // The volume is looked up through a folder that exists, so a path that is yet to be created
    // can be asked about.
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

void VYPlatformFile::setFreeSpaceSource(FreeSpaceSource source)
{
    g_freeSpaceSource.store(source, std::memory_order_release);
}

bool VYPlatformFile::writeAll(int fd, const char *data, qint64 size, int *errorCode)
{
    if (WriteFunction function = g_writeFunction.load(std::memory_order_acquire))
        return function(fd, data, size, errorCode);
    // Cleared so that a value left by an earlier call is not reported. After a failure, part of
    // the data may already be in the file, and the caller is not told how much.
    errno = 0;
    if (writeFully(fd, data, size))
        return true;
    if (errorCode)
        *errorCode = errno ? errno : EIO;
    return false;
}

void VYPlatformFile::setWriteFunction(WriteFunction function)
{
    g_writeFunction.store(function, std::memory_order_release);
}

bool VYPlatformFile::isDiskFullError(int errorCode)
{
    return errorCode == ENOSPC || errorCode == EDQUOT;
}

bool VYPlatformFile::isSameFile(const QString &first, const QString &second)
{
    struct stat a;
    struct stat b;
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    // Inode numbers repeat from one volume to another, so only the pair of device and inode
    // identifies a file. A path that cannot be looked up gives false, even when both paths are
    // equal.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool VYPlatformFile::openRegularNoFollow(QFile &file, const QString &path, int *errorCode)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking: a FIFO in the file's place must not hold the caller.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The error is saved here, before the close below can change errno.
    const int error = fd < 0 ? errno : regularFileError(fd);
    if (error == 0 && file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0)
        ::close(fd);
    // An error of 0 here means the descriptor passed the check but QFile would not take it.
    if (errorCode)
        *errorCode = error != 0 ? error : EIO;
    return false;
}

int VYPlatformFile::addOwnerExecuteBit(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EACCES;
    // Leaves early so that a program that is already executable but belongs to another user
    // passes; fchmod would fail on it with EPERM.
    if ((info.st_mode & S_IXUSR) != 0)
        return 0;
    // The mask drops the file type and keeps the other mode bits: 0644 becomes 0744.
    if (::fchmod(fd, (info.st_mode & 07777) | S_IXUSR) != 0)
        return errno;
    return 0;
}

int VYPlatformFile::addOwnerExecuteBit(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = addOwnerExecuteBit(fd);
    ::close(fd);
    return result;
}

bool VYPlatformFile::namesOpenFile(const QString &path, int fd)
{
    struct stat named {};
    struct stat open {};
    // lstat looks at the name itself, so a link at path gives false even if it leads to the open
    // file. So does a path that replaceFile has renamed a new file over since fd was opened.
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 || ::fstat(fd, &open) != 0)
        return false;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}
