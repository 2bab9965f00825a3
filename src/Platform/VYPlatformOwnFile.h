#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QFile;
class QIODevice;

// The one way to read a file the launcher keeps in its own folders (records, caches,
// check lists, frames, downloaded files). Another program or a broken copy can leave a
// FIFO, a device or a link to one in such a file's place, or a file of any size: the
// file is opened without blocking, used only when its descriptor is a regular file, and
// read up to a limit that fits its kind. Every other outcome is a damaged file of that
// kind to its caller.
class VYPlatformOwnFile
{
public:
    enum Status {
        Ok = 0,
        Missing,    // nothing by that name (or an empty path)
        NotRegular, // a FIFO, a device, a socket or a folder (through a link too), or a loop of links
        TooLarge,   // more than the kind's limit
        Unreadable, // no right to it, or a failed read
        Stopped,    // the caller's stop request came first
    };
    // Asked between blocks by a long read; true ends the read with Stopped.
    using StopRequested = std::function<bool()>;

    // Opens path for reading in file, following a link as any reader would; the
    // descriptor must be a regular file of at most maxBytes bytes. Status as above.
    static int open(QFile &file, const QString &path, qint64 maxBytes);
    // Reads the whole of path into content (cleared first), never more than maxBytes
    // bytes, even from a file that grows meanwhile.
    static int read(const QString &path, qint64 maxBytes, QByteArray &content);
    // Reads the open device from its current position to its end in blocks of at most
    // blockBytes, handing each to consume; a read past maxBytes from the start of the
    // device ends with TooLarge. consume returns false to end the read (Stopped).
    static int readBlocks(QIODevice &device, qint64 maxBytes, qint64 blockBytes,
                          const std::function<bool(const char *data, qint64 size)> &consume,
                          const StopRequested &stopRequested = {});
    // A short name for the log ("missing", "not a regular file", ...).
    static const char *statusText(int status);
};
