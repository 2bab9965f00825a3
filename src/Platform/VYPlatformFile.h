#pragma once

#include <QString>

class QFile;

// The operating system's own file calls, used where Qt's have failed.
class VYPlatformFile
{
public:
    // Removes the file; on failure errorCode receives errno. True on success.
    static bool deleteFile(const QString &path, int *errorCode);
    // Opens path for reading and appending in file, creating it when missing; a link in
    // path's own place is refused, never followed (ELOOP), and so is anything but a
    // regular file (EACCES). On failure errorCode receives errno.
    static bool openForAppendNoFollow(QFile &file, const QString &path, int *errorCode);
    // The open call of openForAppendNoFollow: the descriptor, or -1 with errorCode set to
    // errno. Tests may replace it (an open that fails for a while).
    using OpenFunction = int (*)(const char *path, int flags, int *errorCode);
    static void setOpenFunction(OpenFunction function);
    // An open refused for what stands at the path or on its way there (a folder, no
    // permission, not a regular file, a link, a read-only file system, a name too long,
    // a path through a file): no retry mends it. Any other failure (a full disk, too
    // many open files, an interrupted open, no memory) may pass.
    static bool isUnusablePlaceError(int errorCode);
    // Copies source over target through a temporary file beside the target, then a rename.
    // Reads source only when it is a regular file (a FIFO would hold the copy).
    static bool copyFileOverwrite(const QString &source, const QString &target, int *errorCode);
    // Replaces path with bytes: a new file beside it, written, flushed to disk and renamed
    // over it. Whatever held path (a file, a FIFO, a link) is replaced, never written
    // through; the old file stays whole until the rename. The new file keeps the
    // permission bits of a regular file it replaces; in any other place it is made with
    // 0666 less the umask. On failure errorCode receives errno and path is untouched.
    static bool replaceFile(const QString &path, const QByteArray &bytes, int *errorCode);
    // Bytes free for the user on the volume that holds path (or its nearest existing
    // parent); -1 when unknown. Tests may replace the source.
    static qint64 bytesAvailable(const QString &path);
    using FreeSpaceSource = qint64 (*)(const QString &path);
    static void setFreeSpaceSource(FreeSpaceSource source);

    // Writes all size bytes to the open descriptor fd: true, or false with errorCode set
    // to errno. Tests may replace the writer (a full disk).
    static bool writeAll(int fd, const char *data, qint64 size, int *errorCode);
    using WriteFunction = bool (*)(int fd, const char *data, qint64 size, int *errorCode);
    static void setWriteFunction(WriteFunction function);
    // A write refused because the volume, or the user's quota on it, is full.
    static bool isDiskFullError(int errorCode);
    // Both paths name the same file (also through links or hard links).
    static bool isSameFile(const QString &first, const QString &second);
    // Opens path for reading in file; a link in path's own place is refused, never
    // followed (ELOOP), and so is anything but a regular file (EACCES). On failure
    // errorCode receives errno.
    static bool openRegularNoFollow(QFile &file, const QString &path, int *errorCode);
    // Gives the regular file open on fd its owner's execute bit (downloaded programs
    // come without it): 0, or the errno of the failure (EACCES for anything but a
    // regular file). The one place that decides a program's mode.
    static int addOwnerExecuteBit(int fd);
    // The same for the file at path, a link followed (the game's program).
    static int addOwnerExecuteBit(const QString &path);
    // path itself (not through a link) still names the file open on fd.
    static bool namesOpenFile(const QString &path, int fd);
};
