#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class QJsonArray;
class QJsonObject;
class VYCDNData;

// One launcher release of the launcher index or the gray installer list: version,
// installer path, MD5, size, change log and CDN list, with the installer's download
// address and its cache file. Filled in the GUI thread before any thread reads it;
// the selected CDN and the CDN list are guarded for the trial and download threads.
// CDN records are shared: one handed elsewhere stays valid after a re-fill.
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

    bool checkCacheFileValid();
    bool deleteCacheFile();

    // The largest installer size taken from a release (2^50 bytes).
    static constexpr qint64 kMaxInstallerSize = qint64(1) << 50;
    // The most an installer of a release without a size may hold.
    static constexpr qint64 kUnknownSizeInstallerMaxBytes = qint64(1) << 30;
    // The installer's size, or for a release without one, kUnknownSizeInstallerMaxBytes.
    qint64 installerByteLimit() const;

    QString version;
    QString installer;
    QString changelog;
    QString installerMD5;
    qint64 installerSize = 0;

private:
    static qint64 sizeOf(double number);
    QString installerFileName() const;
    void readChangelog(const QJsonObject &changelogObject);
    void readCdnList(const QJsonArray &array);

    QList<std::shared_ptr<VYCDNData>> m_cdnList;
    mutable QMutex m_mutex;
    QString m_cachePath;
    std::shared_ptr<VYCDNData> m_selectedCdn;
};
