/*
 * Holds one release read from JSON and decides what its installer's cache file is worth. Filling
 * clears the old values first, then takes each key only if it has the expected type. The installer
 * path gives both the download address and the cache file name, while size and MD5 decide whether
 * a file on disk is resumed, accepted or deleted. The mutex covers just the CDN list and the
 * selected CDN, so the other fields must be filled before other threads read them.
 */
#include "Model/VYUpdateModel.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "Model/VYCDNData.h"
#include "Network/VYTrustedAddress.h"
#include "Report/VYEventReport.h"
#include "System/VYLauncherSetting.h"
#include "System/VYSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>

#include <cmath>

namespace {
// A missing key is reported; a key of another type leaves the field cleared, silently.
QJsonValue readKey(const QJsonObject &release, const char *key, const char *missingMessage)
{
    const QJsonValue value = release.value(QLatin1String(key));
    // Only an absent key is undefined; an explicit JSON null counts as present and is not reported
    // here.
    if (value.isUndefined())
        VYEventReport::reportSelfErrorMessage(missingMessage, -1);
    return value;
}

QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
}

void VYUpdateModel::setData(const QJsonObject *release)
{
    // A null release leaves the earlier values in place, since the return comes before clear().
    if (!release)
        return;
    clear();
    QJsonValue value = readKey(*release, "version", "self update data error, version is null");
    if (value.isString())
        version = value.toString();
    value = readKey(*release, "installer", "self update data error, installer is null");
    if (value.isString()) {
        installer = value.toString();
        // The refused name is still stored; hasPlainInstallerName() and getCachePath() test it
        // again. Checking inside this branch keeps a missing installer from being reported twice.
        if (!hasPlainInstallerName())
            VYEventReport::reportSelfErrorMessage("self update data error, installer is not a plain file name", -1);
    }
    value = readKey(*release, "installerMD5", "self update data error, installerMD5 is null");
    if (value.isString())
        installerMD5 = value.toString();
    value = readKey(*release, "installerSize", "self update data error, installerSize is null");
    if (value.isDouble())
        installerSize = sizeOf(value.toDouble(), &installerSizeRefused);
    value = readKey(*release, "changelog", "self update data error, changelog is null");
    if (value.isObject())
        readChangelog(value.toObject());
    value = readKey(*release, "cdnList", "self update data error, cdnList is null");
    if (value.isArray())
        readCdnList(value.toArray());
}

// A whole number of bytes up to kMaxInstallerSize; anything else (a fraction, a
// negative number, 1e300, which no 64-bit integer holds) is refused and reads 0.
qint64 VYUpdateModel::sizeOf(double number, bool *refused)
{
    // The range is tested before the cast because converting a double that does not fit is
    // undefined behaviour; NaN fails the comparisons too. 1048576 passes, 1048576.5 is refused.
    // The flag tells a refused size from a missing one, as both read 0.
    if (number >= 0.0 && number <= double(kMaxInstallerSize) && number == std::floor(number))
        return static_cast<qint64>(number);
    VYEventReport::reportSelfErrorMessage("self update data error, installerSize is not a whole number from 0 to 2^50",
                                          -1);
    *refused = true;
    return 0;
}

void VYUpdateModel::readChangelog(const QJsonObject &changelogObject)
{
    switch (VYLauncherSetting::instance()->languageIndex()) {
    case 0:
        // The choice goes by the key's presence: a "zh-Hant" that is not a string gives an empty
        // change log and does not fall back to "zh-Hans".
        if (changelogObject.contains(QLatin1String("zh-Hant")))
            changelog = textOf(changelogObject, "zh-Hant");
        else if (changelogObject.contains(QLatin1String("zh-Hans")))
            changelog = textOf(changelogObject, "zh-Hans");
        break;
    case 1:
        changelog = textOf(changelogObject, "en");
        break;
    case 2:
        changelog = textOf(changelogObject, "ja");
        break;
    default:
        break;
    }
}

void VYUpdateModel::readCdnList(const QJsonArray &array)
{
    // The records are built before the lock is taken, so other threads wait only for the append.
    // An element that is not an object still adds a record, made from an empty object.
    QList<std::shared_ptr<VYCDNData>> entries;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        entries.append(std::make_shared<VYCDNData>(&object));
    }
    QMutexLocker locker(&m_mutex);
    m_cdnList += entries;
}

void VYUpdateModel::clear()
{
    version.clear();
    installer.clear();
    installerMD5.clear();
    changelog.clear();
    installerSize = 0;
    installerSizeRefused = false;
    QMutexLocker locker(&m_mutex);
    m_cdnList.clear();
    m_selectedCdn.reset();
}

QString VYUpdateModel::getDownloadUrl(const VYCDNData *cdn) const
{
    if (!cdn)
        return QString();
    // Both parts are filled in by one arg() call, so a "%20" in the url is not taken for a place
    // marker. No slash is added: "pkg" and "setup.exe" would give "pkgsetup.exe".
    const QString address = QStringLiteral("%1%2").arg(cdn->url, installer);
    if (!VYTrustedAddress::isTrusted(address)) {
        VY_LOG_W("installer address refused, neither https nor loopback: %s", qUtf8Printable(address));
        return QString();
    }
    return address;
}

QString VYUpdateModel::installerFileName() const
{
    if (!installer.contains(QLatin1Char('/')))
        return installer;
    // "pkg/1.2/setup.exe" gives "setup.exe"; a path ending in "/" gives an empty name, which
    // isPlainFileName() refuses.
    return installer.split(QLatin1Char('/')).last();
}

qint64 VYUpdateModel::installerByteLimit() const
{
    return installerSize > 0 ? installerSize : s_unknownSizeInstallerMaxBytes;
}

bool VYUpdateModel::isPlainFileName(const QString &name)
{
    // Separators and ":" are refused so that the name cannot lead out of the cache folder. Length
    // is counted in encoded bytes, not characters: in UTF-8, 100 characters of three bytes each
    // make 300 and are refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'))
        && !name.contains(QChar(0)) && QFile::encodeName(name).size() <= kMaxFileNameBytes;
}

bool VYUpdateModel::hasPlainInstallerName() const
{
    return isPlainFileName(installerFileName());
}

QString VYUpdateModel::getCachePath()
{
    if (!m_cachePath.isEmpty())
        return m_cachePath;
    // An unknown folder or a refused name is not remembered, so a later call tries again.
    const QString folder = VYSystem::instance()->getCacheDirectoryPath();
    if (folder.isEmpty())
        return m_cachePath;
    const QString name = installerFileName();
    if (!isPlainFileName(name)) {
        VY_LOG_E("installer name refused: %s", qUtf8Printable(installer));
        return QString();
    }
    m_cachePath = folder + QLatin1Char('/') + name;
    return m_cachePath;
}

void VYUpdateModel::setCdnData(std::shared_ptr<VYCDNData> cdn)
{
    QMutexLocker locker(&m_mutex);
    m_selectedCdn = std::move(cdn);
}

std::shared_ptr<VYCDNData> VYUpdateModel::getCdnData() const
{
    QMutexLocker locker(&m_mutex);
    if (m_selectedCdn)
        return m_selectedCdn;
    // The caller gets its own shared reference, so the record outlives a clear() in another
    // thread.
    return m_cdnList.isEmpty() ? nullptr : m_cdnList.first();
}

QList<std::shared_ptr<VYCDNData>> VYUpdateModel::cdnEntries() const
{
    QMutexLocker locker(&m_mutex);
    return m_cdnList;
}

int VYUpdateModel::openCacheFile(QFile &file)
{
    const QString path = getCachePath();
    // The writers and the restart never follow a link there: nor do the readers.
    if (!path.isEmpty() && QFileInfo(path).isSymLink())
        return VYPlatformOwnFile::NotRegular;
    return VYPlatformOwnFile::open(file, path, installerByteLimit());
}

int VYUpdateModel::checkCacheFile(const StopRequested &stopRequested)
{
    QFile file;
    const int status = openCacheFile(file);
    if (status == VYPlatformOwnFile::Missing)
        return CacheMissing;
    if (status != VYPlatformOwnFile::Ok)
        return CacheBad;
    // The file is hashed through the handle that passed the open checks, not reopened by path.
    char digest[VYMd5::kDigestTextSize];
    // A non-zero result covers both a failed read and a stop, so the stop request is asked once
    // more to tell them apart.
    if (VYMd5::deviceMd5(file, installerByteLimit(), digest, stopRequested) != 0)
        return stopRequested && stopRequested() ? CacheStopped : CacheBad;
    // A release without an MD5 can never give CacheValid, whatever the file holds.
    return !installerMD5.isEmpty() && installerMD5 == QLatin1String(digest) ? CacheValid : CacheBad;
}

bool VYUpdateModel::checkCacheFileValid(const StopRequested &stopRequested)
{
    if (getCachePath().isEmpty()) {
        VY_LOG_I("m_cachePath is null");
        return false;
    }
    switch (checkCacheFile(stopRequested)) {
    case CacheValid:
        return true;
    case CacheMissing:
        VY_LOG_I("m_cachePath not exist");
        return false;
    case CacheStopped:
        VY_LOG_I("cache file check stopped");
        return false;
    default:
        VY_LOG_I("invalid md5");
        return false;
    }
}

// With a listed size of 1000, a file of 400 bytes resumes at 400, one of 1000 with the right MD5
// is complete, and one of 1200 is deleted. With no listed size (0), a file of 500 bytes is deleted
// too, as nothing shows whether it is whole.
int VYUpdateModel::resumePoint(qint64 *offset, const StopRequested &stopRequested)
{
    *offset = 0;
    QFile file;
    const int status = openCacheFile(file);
    if (status == VYPlatformOwnFile::Missing)
        return ResumeAt;
    // -1 marks a file that could not be opened properly; it never equals installerSize, which is
    // not negative, so it falls through to the deletion.
    const qint64 size = status == VYPlatformOwnFile::Ok ? file.size() : -1;
    // Closed before checkCacheFile() opens the file again and before any deletion, which Windows
    // refuses for a file held open this way.
    file.close();
    if (size == 0 || (size > 0 && size < installerSize)) {
        *offset = size;
        return ResumeAt;
    }
    if (size == installerSize) {
        switch (checkCacheFile(stopRequested)) {
        case CacheValid:
            *offset = size;
            return ResumeComplete;
        // Returning here skips the deletion: an interrupted check says nothing against the file.
        case CacheStopped:
            return ResumeStopped;
        default:
            break;
        }
    } else if (size < 0) {
        VY_LOG_I("cache file %s: a bad download", VYPlatformOwnFile::statusText(status));
    }
    deleteCacheFile();
    return ResumeRestart;
}

bool VYUpdateModel::deleteCacheFile()
{
    // The stored path is used as it is, so nothing is deleted until getCachePath() has worked it
    // out; resumePoint() does that through openCacheFile().
    if (m_cachePath.isEmpty()) {
        VY_LOG_I("m_cachePath is null");
        return false;
    }
    const QFileInfo entry(m_cachePath);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well; otherwise it would stay in the file's place.
    if (!entry.exists() && !entry.isSymLink()) {
        VY_LOG_I("m_cachePath not exist");
        return false;
    }
    if (QFile::remove(m_cachePath))
        return true;
    VY_LOG_I("fail to remove : %s", qUtf8Printable(m_cachePath));
    return false;
}
