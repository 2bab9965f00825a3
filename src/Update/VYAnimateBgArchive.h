#pragma once

#include <QString>

// Unpacks an animation archive into its frame folder, taking only top-level regular
// files named "slogan.png" or "home_<n>.jpg" (n a positive decimal number without
// leading zeros). Each is written through the checked join, in one step, and within
// the per-entry and total size limits; every other entry (folders, links, other
// names, paths, entries over a limit) is skipped and reported once per archive.
class VYAnimateBgArchive
{
public:
    struct Result
    {
        bool opened = false;   // the archive could be read
        int entryCount = 0;
        int written = 0;
        int skipped = 0;
        bool writeFailed = false; // an allowed entry could not be written
    };

    static Result unpack(const QString &archivePath, const QString &folderPath, qint64 maxEntryBytes,
                         qint64 maxTotalBytes);
    static bool isAllowedEntryName(const QString &name);
};
