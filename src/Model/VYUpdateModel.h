#pragma once

#include "Platform/VYPlatformOwnFile.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class QFile;
class QJsonArray;
class QJsonObject;
class VYCDNData;

// One launcher release of the launcher index or the gray installer list: version,
// installer path, MD5, size, change log and CDN list, with the installer's download
// address and its cache file. Filled in the GUI thread before any thread reads it;
// the selected CDN and the CDN list are guarded for the trial and download threads.
// CDN records are shared: one handed elsewhere stays valid after a re-fill.
//
// The cache file is read only through the own-file opener, never past
// installerByteLimit(), and only as a regular file in its own place: a link, a FIFO,
// a device or a file past the limit there is a bad download, deleted and downloaded
// again by the resume rule. The downloads write it without following a link, and the
// restart opens it the same way.
class VYUpdateModel
{
public:
    VYUpdateModel() = default;
    VYUpdateModel(const VYUpdateModel &) = delete;
    VYUpdateModel &operator=(const VYUpdateModel &) = delete;

    // Clears, then reads the release object; every missing key is reported.
    void setData(const QJsonObject *release);
    void clear();

    // The entry's url immediately followed by the installer path; empty for no entry
    // and for an address that is neither https nor http to this machine.
    QString getDownloadUrl(const VYCDNData *cdn) const;
    // The cache folder + "/" + the installer's file name, worked out once; empty when
    // the cache folder is unknown or the installer has no plain file name.
    QString getCachePath();
    // Whether the installer path ends in a plain file name ("setup.exe"; never empty,
    // ".", "..", nor with "\" or ":", and at most kMaxFileNameBytes bytes as a file
    // name): no update is offered otherwise.
    bool hasPlainInstallerName() const;
    static bool isPlainFileName(const QString &name);
    // The longest file name a folder takes, in bytes of its encoded form.
    static constexpr int kMaxFileNameBytes = 255;

    void setCdnData(std::shared_ptr<VYCDNData> cdn);
    // The selected CDN, else the first entry, else null.
    std::shared_ptr<VYCDNData> getCdnData() const;
    QList<std::shared_ptr<VYCDNData>> cdnEntries() const;

    using StopRequested = VYPlatformOwnFile::StopRequested;

    enum CacheCheck {
        CacheValid,   // the installer: its MD5 matches
        CacheMissing, // no file there
        CacheBad,     // another MD5, or no regular file within installerByteLimit()
        CacheStopped, // the stop request came first
    };
    // What the cache file holds, by its MD5; stopRequested is asked between blocks.
    // Logs nothing.
    int checkCacheFile(const StopRequested &stopRequested = {});
    // checkCacheFile() gave CacheValid; logs why not.
    bool checkCacheFileValid(const StopRequested &stopRequested = {});
    // Removes what holds the cache file's place (a link itself, never its target).
    bool deleteCacheFile();

    enum Resume {
        ResumeAt,       // go on at the offset: the file holds less than the installer
        ResumeRestart,  // what was there is deleted: download the whole from 0
        ResumeComplete, // the file is the installer (offset: its size)
        ResumeStopped,  // the stop request came first: nothing was deleted
    };
    // The resume rule: a file shorter than the installer's listed size is resumed, one
    // of that size with its MD5 is complete; anything else (a larger file, another
    // MD5, any file of a release without a size, no regular file within
    // installerByteLimit()) is deleted and the download starts from 0.
    int resumePoint(qint64 *offset, const StopRequested &stopRequested = {});

    // The largest installer size taken from a release (2^50 bytes).
    static constexpr qint64 kMaxInstallerSize = qint64(1) << 50;
    // The most an installer of a release without a size may hold.
    static constexpr qint64 kUnknownSizeInstallerMaxBytes = qint64(1) << 30;
    // kUnknownSizeInstallerMaxBytes; tests lower it.
    static inline qint64 s_unknownSizeInstallerMaxBytes = kUnknownSizeInstallerMaxBytes;
    // The installer's size, or for a release without one (missing, 0 or not a number),
    // the unknown-size cap. Every download and read of the installer stops there.
    qint64 installerByteLimit() const;

    QString version;
    QString installer;
    QString changelog;
    QString installerMD5;
    qint64 installerSize = 0;
    // The release gave a size that is no whole number from 0 to kMaxInstallerSize: it
    // is not offered (a missing size is only unknown).
    bool installerSizeRefused = false;

private:
    static qint64 sizeOf(double number, bool *refused);
    QString installerFileName() const;
    void readChangelog(const QJsonObject &changelogObject);
    void readCdnList(const QJsonArray &array);
    // The cache file opened for reading as above; Ok or why not.
    int openCacheFile(QFile &file);

    QList<std::shared_ptr<VYCDNData>> m_cdnList;
    mutable QMutex m_mutex;
    QString m_cachePath;
    std::shared_ptr<VYCDNData> m_selectedCdn;
};
