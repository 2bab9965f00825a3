/*
 * Makes, joins, checks and removes paths, and reads and writes small files. Relative paths are
 * judged as text before the disk is touched, and a link found where a real folder or file belongs
 * is removed, not followed. prepareRealFilePath() brings these together: joinRemote() checks and
 * joins, makeRelativePath() builds the folders above the file through makeRealFolderTree(), and a
 * link at the file's own place is deleted last.
 */
#include "File/VYFileUtil.h"

#include "Common/VYLog.h"
#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>

namespace {
QBasicMutex g_makePathMutex;

// The absolute form of path with its links resolved; the part not made yet is taken
// as written below its nearest existing parent.
QString resolvedPath(const QString &path)
{
    // If /data/link leads to /real and nothing below it exists, /data/link/new/a becomes
    // /real/new/a: the missing tail gathers in rest and is put back after the links are resolved.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

bool isSameOrBelow(const QString &path, const QString &folder)
{
    // The slash is added before comparing, so that /games/ab does not count as below /games/a.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}
}

void VYFileUtil::formatSize(qint64 size, QString &out)
{
    out.clear();
    if (size <= 0) {
        out = QStringLiteral("0K");
        return;
    }
    double divisor = 1024.0;
    QString unit = QStringLiteral("K");
    // Units change at 1000, not at 1024: 1024000 bytes (1000 K) already read 0.98M, while 1536
    // bytes read 1.50K.
    if (size >= 1048576000LL) {
        divisor = 1073741824.0;
        unit = QStringLiteral("G");
    } else if (size >= 1024000LL) {
        divisor = 1048576.0;
        unit = QStringLiteral("M");
    }
    out = QStringLiteral("%1%2").arg(double(size) / divisor, 0, 'f', 2).arg(unit);
}

bool VYFileUtil::makeRelativePath(const QString &base, const QString &relativePath)
{
    if (base.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("create dir error, path is null", -1);
        return false;
    }
    // The last piece is taken as a file name: a/b/c.txt makes a and a/b. A path without a folder
    // part needs nothing made.
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return true;
    bool result = true;
    {
        // One thread at a time builds folders here; the lock is gone before the error is reported.
        QMutexLocker locker(&g_makePathMutex);
        int errorCode = 0;
        result = makeRealFolderTree(base, relativePath.left(slash), &errorCode);
    }
    if (!result) {
        const QString message = QStringLiteral("%1/%2").arg(base, relativePath) + QStringLiteral(", create dir error");
        VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
    }
    return result;
}

bool VYFileUtil::ensureFolder(const QString &path)
{
    QDir dir(path);
    // The last test covers a folder that someone else made between exists() and mkdir(). One level
    // is made, so the parent must exist.
    return dir.exists() || dir.mkdir(path) || QFileInfo(path).isDir();
}

void VYFileUtil::removeDirTree(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    // A link is deleted itself and what it leads to stays untouched; the loop below treats links
    // among the entries alike.
    if (info.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    QDir dir(folder);
    if (!dir.exists())
        return;
    // QDir::System also lists links whose target is gone. They must go as well, because rmdir()
    // takes an empty folder only.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDirTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    dir.rmdir(folder);
}

bool VYFileUtil::makeRealFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        VY_LOG_I("link in place of folder removed:%s", qUtf8Printable(path));
        QFile::remove(path);
    } else if (info.isDir()) {
        return true;
    } else if (info.exists()) {
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The link test is repeated because the removal above may have failed, and a link to a folder
    // would satisfy ensureFolder().
    return ensureFolder(path) && !QFileInfo(path).isSymLink();
}

namespace {
bool takesNewEntries(const QFileInfo &folder)
{
    // On Unix, making an entry in a folder takes both write and search permission.
    return folder.isDir() && folder.isWritable() && folder.isExecutable();
}
}

bool VYFileUtil::canMakeRealFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link at path does not count as the folder, since makeRealFolder() would replace it; the
    // folder holding it is judged instead.
    if (!info.isSymLink() && info.exists())
        return takesNewEntries(info);
    QString above = info.absolutePath();
    // Climbs to the nearest existing folder: for /a/b/c with just /a present, /a is tested. The
    // root is its own parent, which ends the climb.
    while (!QFileInfo::exists(above)) {
        const QString up = QFileInfo(above).absolutePath();
        if (up == above)
            return false;
        above = up;
    }
    return takesNewEntries(QFileInfo(above));
}

// Works level by level: base /g with a/b makes /g/a, then /g/a/b. base must exist already, and
// errorCode must not be null, as failures write to it.
bool VYFileUtil::makeRealFolderTree(const QString &base, const QString &relativeFolder, int *errorCode)
{
    QString parent = base;
    const QStringList pieces = relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString folder = parent + QLatin1Char('/') + piece;
        const QFileInfo info(folder);
        if (!info.isDir() || info.isSymLink()) {
            addOwnerWrite(parent);
            // Cleared so that an old value is not taken for this failure; EACCES stands in when no
            // cause was set.
            errno = 0;
            if (info.isSymLink() && !QFile::remove(folder)) {
                *errorCode = errno ? errno : EACCES;
                return false;
            }
            // Sits in the gap between the test and mkdir(), where another maker of the same folder
            // can get ahead.
            if (auto hook = s_levelMissingHookForTest.load())
                hook(folder);
            // Another thread or process may have made this level meanwhile: go on below it.
            if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir()) {
                *errorCode = QFileInfo::exists(folder) ? ENOTDIR : (errno ? errno : EACCES);
                return false;
            }
        }
        parent = folder;
    }
    return true;
}

void VYFileUtil::addOwnerWrite(const QString &folder)
{
    const QFileDevice::Permissions permissions = QFile::permissions(folder);
    if (!(permissions & QFileDevice::WriteOwner))
        QFile::setPermissions(folder, permissions | QFileDevice::WriteOwner);
}

bool VYFileUtil::passesThroughLink(const QString &base, const QString &relativePath)
{
    QString folder = base;
    const QStringList pieces = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stops before the last piece: for a/b/c.txt the folders a and a/b are tested, but neither
    // base nor the file itself.
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        folder += QLatin1Char('/') + pieces.at(i);
        if (QFileInfo(folder).isSymLink())
            return true;
    }
    return false;
}

bool VYFileUtil::prepareRealFilePath(const QString &base, const QString &remotePath, QString *out)
{
    QString path;
    // The join comes first, so a path with ".." is turned down before any folder is made.
    if (!joinRemote(base, remotePath, &path) || !makeRelativePath(base, collapseSeparators(remotePath)))
        return false;
    // Left in place, a link would send a later write to its target.
    if (QFileInfo(path).isSymLink()) {
        VY_LOG_I("link in place of file removed:%s", qUtf8Printable(path));
        if (!QFile::remove(path))
            return false;
    }
    *out = path;
    return true;
}

bool VYFileUtil::foldersOverlap(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return false;
    const QString a = resolvedPath(first);
    const QString b = resolvedPath(second);
    return isSameOrBelow(a, b) || isSameOrBelow(b, a);
}

bool VYFileUtil::isSafeRelativePath(const QString &relativePath)
{
    if (relativePath.isEmpty())
        return false;
    for (const QChar c : relativePath) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    }
    // Empty pieces are kept by this split, so /a, a//b and a/ are all turned down.
    const QStringList pieces = relativePath.split(QLatin1Char('/'));
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return false;
    }
    return true;
}

bool VYFileUtil::joinChecked(const QString &base, const QString &relativePath, QString *out)
{
    if (base.isEmpty() || !isSafeRelativePath(relativePath))
        return false;
    const QString cleanBase = QDir::cleanPath(base);
    const QString joined = QDir::cleanPath(cleanBase + QLatin1Char('/') + relativePath);
    // A root such as / already ends in a slash; a second one would match nothing.
    const QString prefix = cleanBase.endsWith(QLatin1Char('/')) ? cleanBase : cleanBase + QLatin1Char('/');
    if (!joined.startsWith(prefix))
        return false;
    if (out)
        *out = joined;
    return true;
}

QString VYFileUtil::collapseSeparators(const QString &remotePath)
{
    // //a///b/ becomes a/b, so a leading slash does no harm. Pieces such as ".." stay and are left
    // to isSafeRelativePath().
    return remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool VYFileUtil::joinRemote(const QString &base, const QString &remotePath, QString *out)
{
    return joinChecked(base, collapseSeparators(remotePath), out);
}

bool VYFileUtil::isSafeRemotePath(const QString &remotePath)
{
    return isSafeRelativePath(collapseSeparators(remotePath));
}

bool VYFileUtil::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    int errorCode = 0;
    if (VYPlatformFile::replaceFile(path, bytes, &errorCode))
        return true;
    VY_LOG_I("code:%d,fail to write file:%s", errorCode, qUtf8Printable(path));
    return false;
}

int VYFileUtil::readRecord(const QString &path, qint64 maxBytes, QByteArray &content)
{
    const int status = VYPlatformOwnFile::read(path, maxBytes, content);
    // A missing file is not logged; the caller tells it apart by the status.
    if (status != VYPlatformOwnFile::Ok && status != VYPlatformOwnFile::Missing)
        VY_LOG_W("record not read, %s: %s", VYPlatformOwnFile::statusText(status), qUtf8Printable(path));
    return status;
}

bool VYFileUtil::deleteFile(const QString &path)
{
    if (QFile::remove(path))
        return true;
    // The second try goes through the platform layer, which also supplies the error code for the
    // log.
    int errorCode = 0;
    if (VYPlatformFile::deleteFile(path, &errorCode)) {
        VY_LOG_I("success to delete file:%s", qUtf8Printable(path));
        return true;
    }
    VY_LOG_I("code:%lu,fail to delete file:%s", static_cast<unsigned long>(errorCode), qUtf8Printable(path));
    return false;
}

bool VYFileUtil::holdsEntry(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link with a lost target needs the second test to count as an
    // entry.
    return info.exists() || info.isSymLink();
}
