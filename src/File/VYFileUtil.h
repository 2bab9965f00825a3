#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

class VYFileUtil
{
public:
    // "0K", or the size with two decimals and "K", "M" or "G".
    static void formatSize(qint64 size, QString &out);
    // Creates every folder of relativePath (its last piece is a file name) below base
    // as a real folder (makeRealFolderTree: a link at any level is replaced); a
    // failure is reported.
    static bool makeRelativePath(const QString &base, const QString &relativePath);
    // Makes one folder level; true when the folder exists afterwards (also when another
    // thread or process made it meanwhile).
    static bool ensureFolder(const QString &path);
    // Removes the folder with everything in it; failures are ignored.
    static void removeDirTree(const QString &folder);
    // Makes path a real folder (its parents as they come): a link in its place is
    // removed (the link, never what it points at) and a folder made; a file in its
    // place is left alone. True when path is a real folder afterwards.
    static bool makeRealFolder(const QString &path);
    // Whether makeRealFolder(path) would leave a folder the user can write in: path is
    // such a folder already, or a link or nothing holds its place and the nearest
    // existing folder above it takes new entries. Makes nothing.
    static bool canMakeRealFolder(const QString &path);
    // Makes every level of relativeFolder below the existing folder base a real
    // folder, replacing a link at any level, so that nothing written below it lands
    // elsewhere; a level that must change gets its user's own write right first.
    // False, with errorCode set, when a level cannot be made (a file holds its name).
    static bool makeRealFolderTree(const QString &base, const QString &relativeFolder, int *errorCode);
    // Adds the user's own write right to folder when it lacks it; no other right changes.
    static void addOwnerWrite(const QString &folder);
    // Whether one of the folders of relativePath below base is a link: a path that
    // would reach outside base.
    static bool passesThroughLink(const QString &base, const QString &relativePath);
    // The checked join of a file-list path below base, made ready to be written: every
    // folder level below base made real (makeRelativePath) and a link in the file's
    // own place removed (the link, never its target). False, with out untouched, when
    // the path is unsafe or a level cannot be made.
    static bool prepareRealFilePath(const QString &base, const QString &remotePath, QString *out);
    // Whether the two folders are one, or one lies inside the other, links resolved.
    static bool foldersOverlap(const QString &first, const QString &second);

    // A path from remote data: relative, "/"-separated, no empty, "." or ".." piece,
    // no "\", ":" or NUL.
    static bool isSafeRelativePath(const QString &relativePath);
    // The one checked join for paths built from remote data: base + "/" + relativePath,
    // refused (false, out untouched) unless relativePath is safe and the result
    // stays below base.
    static bool joinChecked(const QString &base, const QString &relativePath, QString *out);

    // A file-list path as the server writes it ("/Data/a.pak", "Data//a.pak") in its
    // plain relative form ("Data/a.pak"): leading and doubled "/" dropped.
    static QString collapseSeparators(const QString &remotePath);
    // The checked join for file-list paths: collapseSeparators, then joinChecked.
    static bool joinRemote(const QString &base, const QString &remotePath, QString *out);
    static bool isSafeRemotePath(const QString &remotePath);

    // Replaces path with bytes through a temporary file; the old file stays intact
    // until the new one is complete, and a link or FIFO in path's place is replaced,
    // never written through. A regular file replaced gives the new one its mode.
    // False when anything failed.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes);

    // The most a small record of ours may hold (preferences, parameters, settings, ids,
    // stamps): far more than the launcher ever writes to one.
    static constexpr qint64 kSmallRecordMaxBytes = 1024 * 1024;
    // The most a record that lists the game's files may hold (the version record, the
    // check lists): four times the largest file list a server may send (16 MiB).
    static constexpr qint64 kFileListRecordMaxBytes = 64 * 1024 * 1024;
    // Reads a record of ours (VYPlatformOwnFile::read): the status, Ok with its bytes.
    // A record that is there but is not a regular file within maxBytes is logged; the
    // caller treats it as damaged.
    static int readRecord(const QString &path, qint64 maxBytes, QByteArray &content);

    // Deletes a file through Qt, then through the operating system's own call,
    // logging the outcome of that second try. True when the file is gone.
    static bool deleteFile(const QString &path);
    // Whether anything holds path's name: also a link that leads nowhere or round in a
    // loop, which a look through links does not see.
    static bool holdsEntry(const QString &path);

    // Test seam: makeRealFolderTree (and so makeRelativePath) calls it with a level it
    // is about to make, so another creator can be let in at exactly that moment.
    static inline std::atomic<void (*)(const QString &folder)> s_levelMissingHookForTest{nullptr};
};
