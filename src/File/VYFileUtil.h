#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

class VYFileUtil
{
public:
    // "0K", or the size with two decimals and "K", "M" or "G".
    static void formatSize(qint64 size, QString &out);
    // Creates every folder of relativePath (its last piece is a file name) below base.
    static bool makeRelativePath(const QString &base, const QString &relativePath);
    // Makes one folder level; true when the folder exists afterwards (also when another
    // thread or process made it meanwhile).
    static bool ensureFolder(const QString &path);
    // Removes the folder with everything in it; failures are ignored.
    static void removeDirTree(const QString &folder);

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
    // until the new one is complete. False when anything failed.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes);

    // Deletes a file through Qt, then through the operating system's own call,
    // logging the outcome of that second try. True when the file is gone.
    static bool deleteFile(const QString &path);

    // Test seam: makeRelativePath calls it with a level it found missing, just before
    // making it, so another creator can be let in at exactly that moment.
    static inline std::atomic<void (*)(const QString &folder)> s_levelMissingHookForTest{nullptr};
};
