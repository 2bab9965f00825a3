#pragma once

#include "Platform/VYPlatformOwnFile.h"

#include <QString>

// Unpacks an animation archive (zip) into its frame folder. The entries are found
// through the archive's central directory, so an entry that is not taken is never
// read, and a taken one is inflated as a stream into its file through a bounded
// buffer, so that memory stays small whatever an entry expands to.
//
// The archive is one of the launcher's own files (VYPlatformOwnFile): anything but a
// regular file of at most maxArchiveBytes is not opened. Only top-level regular files
// named "slogan.png" or "home_<n>.jpg" (n from 1 to the animation's frame count,
// without leading zeros) are taken, each once; every other entry (folders, links,
// other names, paths, frames beyond the count, repeats) is skipped, and the skips are
// reported once per archive. Each file is written through the checked join in one
// step: a file cut short leaves nothing.
//
// The entries are read in the order of their offsets, and the reading never goes back
// into what it has read: an entry that starts inside the data read before it (entries
// whose data overlap, which would have the same bytes inflated once for each) refuses
// the archive, so that all the entries together inflate about the archive's own bytes
// at most.
//
// The archive is refused, and reading stops, as soon as its central directory is
// larger than the entries allowed take, an entry starts inside the data read before
// it, a taken entry passes the size its header claims or the per-entry limit, ends
// short of its header's size, the taken entries pass the total limit, more entries
// than the frames, the slogan and kMaxOtherEntries are read, or its data is damaged.
// Entries are counted as they are read: an archive that lists more (within the bound
// on its directory) after the slogan and every frame is taken. Reading also stops once
// the slogan and every frame are written, and at a stop request, asked before each
// block of the archive is read and each block of an entry is inflated.
class VYAnimateBgArchive
{
public:
    // Entries besides the slogan and the frames that an archive may hold.
    static constexpr int kMaxOtherEntries = 1000;
    // The buffer the archive is read and each entry inflated through.
    static constexpr int kReadBufferBytes = 64 * 1024;
    // The central directory may take kDirectoryBytesPerEntry for each entry allowed (a
    // record is 46 bytes, its name and its extra fields), and the reader
    // kDirectorySlackBytes more before it gives the first entry (the first local
    // header, blocks read ahead).
    static constexpr qint64 kDirectoryBytesPerEntry = 256;
    static constexpr qint64 kDirectorySlackBytes = 4 * kReadBufferBytes;

    struct Limits
    {
        qint64 maxArchiveBytes = 0;
        qint64 maxEntryBytes = 0;
        qint64 maxTotalBytes = 0;
        qint64 frameCount = 0; // frame rate x duration
    };

    struct Result
    {
        bool opened = false;      // the archive could be read as a zip archive
        bool refused = false;     // a limit was passed or the data is damaged
        bool writeFailed = false; // a file could not be written
        bool stopped = false;     // a stop request ended the unpacking
        QString problem;          // why it is incomplete, for the report
        int entryCount = 0;       // entries read
        int written = 0;
        int skipped = 0;
        qint64 bytesRead = 0;     // of the archive

        // Every entry read was within its limits and written.
        bool isWhole() const { return opened && !refused && !writeFailed && !stopped; }
    };

    static Result unpack(const QString &archivePath, const QString &folderPath, const Limits &limits,
                         const VYPlatformOwnFile::StopRequested &stopRequested = {});
    static bool isAllowedEntryName(const QString &name, qint64 frameCount);
};
