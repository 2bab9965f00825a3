/*
 * Keeps text values by key in one small JSON object on disk and reads the file again on each call,
 * so no copy is held in memory. Lookups go through readObject; updates and removals share rewrite,
 * which loads the object, changes it and replaces the file while holding the mutex. The int
 * results are 0 for success and -1 for failure.
 */
#include "File/VYGameDownloadParams.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformOwnFile.h"
#include "System/VYSystem.h"

#include <QJsonDocument>

VYGameDownloadParams *VYGameDownloadParams::instance()
{
    return VYSingleton<VYGameDownloadParams>::instance();
}

QString VYGameDownloadParams::paramsPath()
{
    const QString folder = VYSystem::instance()->getCacheDirectoryPath();
    if (folder.isEmpty()) {
        // Never fall back to the filesystem root.
        VY_LOG_I("cache folder is unknown, no %s", kFileName);
        return QString();
    }
    return QStringLiteral("%1/%2").arg(folder, QLatin1String(kFileName));
}

// An empty file succeeds and leaves object as the caller passed it, so a change can start from
// nothing. Missing and damaged are told apart because rewrite may create a missing file but
// deletes a damaged one.
bool VYGameDownloadParams::readObject(const QString &path, QJsonObject &object, bool &missing, bool &damaged)
{
    missing = false;
    damaged = false;
    QByteArray contents;
    const int status = VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, contents);
    // An unreadable file counts as missing, not damaged, so rewrite does not delete it.
    if (status == VYPlatformOwnFile::Missing || status == VYPlatformOwnFile::Unreadable) {
        VY_LOG_I("fail to open file:%s", qUtf8Printable(path));
        missing = true;
        return false;
    }
    if (status != VYPlatformOwnFile::Ok) {
        damaged = true;
        return false;
    }
    if (contents.isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    if (document.isNull()) {
        VY_LOG_I("not type of json:%s", qUtf8Printable(path));
        damaged = true;
        return false;
    }
    // Valid JSON with an array at the top gives an empty object here and is not marked damaged.
    object = document.object();
    return true;
}

int VYGameDownloadParams::writeObject(const QString &path, const QJsonObject &object)
{
    if (!VYFileUtil::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return -1;
    }
    return 0;
}

int VYGameDownloadParams::readParams(const QString &key, QString &value)
{
    if (key.isEmpty())
        return -1;
    QMutexLocker locker(&m_mutex);
    const QString path = paramsPath();
    if (path.isEmpty())
        return -1;
    QJsonObject object;
    bool missing = false;
    bool damaged = false;
    if (!readObject(path, object, missing, damaged))
        return -1;
    if (!object.contains(key)) {
        VY_LOG_I("json not contains of %s", qUtf8Printable(key));
        return -1;
    }
    // A stored value that is not a JSON string, such as the number 5, comes out as an empty text
    // and still returns 0.
    value = object.value(key).toString();
    VY_LOG_I("read:%s--->%s", qUtf8Printable(key), qUtf8Printable(value));
    return 0;
}

int VYGameDownloadParams::updateParams(const QString &key, const QString &value)
{
    if (rewrite(key, true, [&](QJsonObject &object) { object.insert(key, value); }) != 0)
        return -1;
    VY_LOG_I("update %s--->%s", qUtf8Printable(key), qUtf8Printable(value));
    return 0;
}

int VYGameDownloadParams::removeParams(const QString &key)
{
    // With false, a missing file fails instead of being created; a key absent from an existing
    // file still rewrites it and returns 0.
    if (rewrite(key, false, [&](QJsonObject &object) { object.remove(key); }) != 0)
        return -1;
    VY_LOG_I("remove %s", qUtf8Printable(key));
    return 0;
}

int VYGameDownloadParams::rewrite(const QString &key, bool createMissing,
                                  const std::function<void(QJsonObject &)> &change)
{
    if (key.isEmpty())
        return -1;
    QMutexLocker locker(&m_mutex);
    const QString path = paramsPath();
    if (path.isEmpty())
        return -1;
    QJsonObject object;
    bool missing = false;
    bool damaged = false;
    readObject(path, object, missing, damaged);
    if (damaged) {
        // A damaged file is dropped; the next update starts a new one.
        removeFile(path);
        return -1;
    }
    if (missing && !createMissing)
        return -1;
    change(object);
    return writeObject(path, object);
}

// Takes no lock: rewrite calls it while holding m_mutex, which is not recursive, so locking here
// would deadlock.
int VYGameDownloadParams::removeFile(const QString &path)
{
    if (!VYFileUtil::holdsEntry(path)) {
        VY_LOG_I("file not existed:%s", qUtf8Printable(path));
        return 0;
    }
    return VYFileUtil::deleteFile(path) ? 0 : -1;
}
