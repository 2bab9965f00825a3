/*
 * Keeps string values by key in one small scrambled JSON file. update() rewrites the whole file:
 * it reads, unscrambles, parses, inserts, serialises, scrambles and replaces. read() for a key
 * builds on read() for the whole document. One mutex covers the cached path and the file; it is
 * not recursive, so the path is fetched before a method locks it, and the methods ending in Locked
 * expect it to be held.
 */
#include "File/VYFilePreference.h"

#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

VYFilePreference *VYFilePreference::instance()
{
    return VYSingleton<VYFilePreference>::instance();
}

VYFilePreference::VYFilePreference()
{
    // No error event from here: sending one could need this very singleton.
    const QString path = knownPath();
    VY_LOG_I("first config Preference path:%s", qUtf8Printable(path));
}

QString VYFilePreference::knownPath()
{
    // An empty folder is not remembered, so a later call asks again. Once set, the path stays the
    // same.
    QMutexLocker locker(&m_mutex);
    if (m_filePath.isEmpty()) {
        const QString folder = VYSystem::instance()->getCacheDirectoryPath();
        if (!folder.isEmpty())
            m_filePath = folder + QLatin1Char('/') + QLatin1String(kFileName);
    }
    return m_filePath;
}

QString VYFilePreference::preferencePath()
{
    // knownPath() locks m_mutex itself, so a caller must not hold it here.
    const QString path = knownPath();
    if (path.isEmpty())
        VYEventReport::reportSelfErrorMessage("preference error, app cache path is null", -1);
    return path;
}

int VYFilePreference::update(const QString &key, const QString &value)
{
    VY_LOG_I("key:%s,value:%s", qUtf8Printable(key), qUtf8Printable(value));
    const QString path = preferencePath();
    QByteArray errorEvent;
    int result = -1;
    {
        QMutexLocker locker(&m_mutex);
        result = updateLocked(path, key, value, errorEvent);
    }
    // Reported after the lock is released: the report may read preferences itself.
    if (!errorEvent.isEmpty())
        VYEventReport::reportSelfErrorMessage(errorEvent.constData(), -1);
    return result;
}

// Needs m_mutex held. errorEvent stays empty for a failure that sends no event from update(): an
// empty key, an empty path (preferencePath() has reported that one) or a failed write.
int VYFilePreference::updateLocked(const QString &path, const QString &key, const QString &value,
                                   QByteArray &errorEvent)
{
    if (key.isEmpty() || path.isEmpty())
        return -1;

    QByteArray stored;
    switch (VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, stored)) {
    case VYPlatformOwnFile::Ok:
    // No error: the first update starts without keys and creates the file.
    case VYPlatformOwnFile::Missing:
        break;
    // The file is kept, since a failure to open it says nothing about its content.
    case VYPlatformOwnFile::Unreadable:
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        errorEvent = path.toUtf8() + " update open fail";
        return -1;
    default:
        // Not a file of ours to read: damaged, as invalid data is.
        errorEvent = "update preferce data is unvalid";
        removeFileLocked(path);
        return -1;
    }

    QByteArray text;
    const int unscrambled = VYEncryptUtil::unscramblePreference(text, stored);
    VY_LOG_I("error:%d,data:%s", unscrambled, text.constData());

    QJsonObject object;
    // When unscrambling fails or gives no text, object stays empty and the new file will hold just
    // this key. Text that unscrambles but does not parse deletes the file and fails the call, so
    // the next update starts afresh.
    if (unscrambled == 0 && !text.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            errorEvent = "update preferce data is unvalid";
            removeFileLocked(path);
            return -1;
        }
        // Valid JSON that is no object, such as [1], gives an empty object here.
        object = document.object();
    }
    // Replaces the value of a key already present; the other keys are carried over.
    object.insert(key, value);
    const QByteArray serialised = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (serialised.isEmpty()) {
        errorEvent = "update error, data is null";
        VY_LOG_I("update error,key=%s,value:%s", qUtf8Printable(key), qUtf8Printable(value));
        return -1;
    }

    QByteArray scrambled;
    if (VYEncryptUtil::scramblePreference(scrambled, serialised) != 0) {
        errorEvent = "update encrypt error";
        VY_LOG_I("Encrypt error,key=%s,value:%s", qUtf8Printable(key), qUtf8Printable(value));
        return -1;
    }
    // Replaced as a whole: a crash or a full disk leaves the previous file intact.
    if (!VYFileUtil::writeFileAtomically(path, scrambled)) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return -1;
    }
    VY_LOG_I("PreferenceData: %s", serialised.constData());
    return 0;
}

int VYFilePreference::read(const QString &key, QString &value)
{
    VY_LOG_I("key:%s", qUtf8Printable(key));
    value.clear();
    if (key.isEmpty())
        return -1;

    QByteArray data;
    // Must come before the lock below: read(data) takes m_mutex itself and would deadlock under
    // it.
    const int result = read(data);
    if (result != 0) {
        VY_LOG_I("fail to read:%d", result);
        return -1;
    }

    QMutexLocker locker(&m_mutex);
    QJsonParseError parseError;
    // An empty file arrives as empty data, which is a parse error, so the key counts as not found.
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        VY_LOG_I("fail to read key%s", qUtf8Printable(key));
        return -1;
    }
    const QJsonValue stored = document.object().value(key);
    // A missing key gives an undefined value and fails this test too, as does a number or a
    // boolean.
    if (!stored.isString())
        return -1;
    value = stored.toString();
    return 0;
}

int VYFilePreference::read(QByteArray &data)
{
    VY_LOG_I("read:%s", data.constData());
    const QString path = preferencePath();

    QMutexLocker locker(&m_mutex);
    data.clear();
    if (path.isEmpty())
        return -1;
    QByteArray stored;
    if (VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, stored) != VYPlatformOwnFile::Ok) {
        VY_LOG_I("fail to open:%s", qUtf8Printable(path));
        return -1;
    }

    // An empty file skips unscrambling and still returns 0 with data empty; the -1 then shows in
    // the log alone.
    int unscrambled = -1;
    if (!stored.isEmpty()) {
        unscrambled = VYEncryptUtil::unscramblePreference(data, stored);
        if (unscrambled != 0) {
            VY_LOG_I("fail to decrypt:%d, %s", unscrambled, data.constData());
            return -1;
        }
    }
    VY_LOG_I("Decrypt:%d,PreferenceData: %s", unscrambled, data.constData());
    return 0;
}

int VYFilePreference::removeGameCachedFile()
{
    const QString path = preferencePath();
    QMutexLocker locker(&m_mutex);
    return removeFileLocked(path);
}

// Needs m_mutex held; update() also comes here, with the lock taken, to drop a damaged file.
int VYFilePreference::removeFileLocked(const QString &path)
{
    if (path.isEmpty())
        return -1;
    bool removed = false;
    if (VYFileUtil::holdsEntry(path))
        removed = VYFileUtil::deleteFile(path);
    VY_LOG_I("remove file:%s, bSuccess:%d", qUtf8Printable(path), removed ? 1 : 0);
    return removed ? 0 : -1;
}
