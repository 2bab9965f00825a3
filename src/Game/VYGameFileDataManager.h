#pragma once

#include "Model/VYCDNData.h"
#include "Model/VYGameFileMode.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <deque>
#include <map>
#include <memory>

class QJsonArray;
class QJsonObject;

// The process-wide holder of the game's remote data: the game configuration with its
// CDN list and switches, the remote file list, the work queues of a scan and a
// download, and the local version record with the installed history.
//
// Every part of its state is read and written under one member mutex; getters hand
// out copies, so a reader on a worker thread never meets a value that the GUI thread
// is replacing. None of the operations calls another locking operation of this class
// while it holds the mutex.
class VYGameFileDataManager : public QObject
{
    Q_OBJECT
public:
    // Space kept free on the install folder's volume after a download.
    static constexpr qint64 kDiskReserveBytes = 104857600;

    static VYGameFileDataManager *instance();

    // --- Remote game configuration ---
    // Replaces the configuration by the document in data: 0, or -1 on a fault that
    // stops the parse (the configuration in use then stays as it was).
    int setConfigJsonData(const QString &data);
    void clearConfigJsonData();
    QString getRemoteVersion();
    QString getResourcesBasePath();
    QString getChangelog();
    QString getGrayUrl();
    bool isGraySwitchOn();
    bool isHashCacheCheckAccSwitchOn();
    bool isSampleHashSwitchOn();
    // Copies, in document order.
    QList<VYCDNData> getCdnList();
    QStringList getIgnoreDirList();
    // The first CDN's address followed by the file list's path; empty without CDN.
    QString getFileListUrl();
    // The CDN chosen by the trial; an empty address is ignored.
    void setCdnUrl(const QString &url);
    // The chosen CDN followed by the resources' base path; empty until a CDN is chosen.
    QString getDownloadBaseUrl();

    // --- Remote file list ---
    // Keeps the file list in data: 0, or -1 when it is not a usable list. Entries the
    // engine could not queue or place are refused and reported (VYGameFileListFilter);
    // the kept entries hold their dests in plain relative form and lower-case md5s.
    int setFilesJsonData(const QString &data);
    qint64 getSampleNum();
    qint64 getSampleBlockMaxSize();
    // The accepted list's entries, each a map of one file.
    QVariantList getRemoteResources();
    // The text of the accepted list, as the version record stores it.
    QString getRequestFilesData();
    // True once a list has been accepted for the configuration in use (one fetched for
    // an earlier version does not count).
    bool isFileListReady();
    // True when the last scan ran over the list in use and that list was fetched for
    // version: only then may version be recorded as installed.
    bool isScannedListOf(const QString &version);

    // --- Work queues of a scan and a download ---
    // Queues a valid entry whose dest is not queued yet (validity rule: checkMode);
    // an entry it refuses is freed here.
    void pushMode(std::unique_ptr<VYGameFileMode> entry);
    // Takes the first entry of the download queue; null when it is empty.
    std::unique_ptr<VYGameFileMode> getMode();
    // The download queue's length; a mismatch with its key map is reported.
    int getModeCount();
    // Deletes every entry of the download queue (with its keys) and of the scan queue.
    void clearModes();
    void addScanModel(std::unique_ptr<VYGameFileMode> entry);
    // Takes the first entry of the scan queue; null when it is empty.
    std::unique_ptr<VYGameFileMode> takeScanModel();
    int getScanModelCount();
    void clearScanModels();
    void addRemoteFileDest(const QString &dest);
    void clearRemoteFileDests();
    // Whole KiB of every file a scan queued (remainder dropped per file).
    void addNeedDownloadSize(qint64 bytes);
    qint64 getNeedDownloadSizeKB();
    // A scan starts the need-download size from 0.
    void resetNeedDownloadSize();
    // Bytes of the files a scan found present; never negative.
    void resetLocalValidSize();
    void addLocalValidSize(qint64 bytes);
    qint64 getLocalValidSize();
    // True when needBytes fit on the volume of the install folder with 100 MiB to spare.
    bool isDiskEnoughDownload(qint64 needBytes);
    // The validity rule: true for an entry that may be queued. An entry of size 0 is an
    // empty file: it is created in the install folder now and never queued. Takes no lock.
    bool checkMode(const VYGameFileMode *entry);

    // --- Local version record ("version.txt") ---
    // Empty while the cache folder is unknown.
    QString getVersionFilePath();
    // Loads the installed history from the record (at the start of a scan).
    void getLocalGameListCacheData();
    bool isInExcludePath(const QString &dest);
    // The test for files below an excluded path: 0 when the file is present as the
    // installed history knows it, 1 when the ordinary test must decide.
    int isIgnoreDirDiffNeedDownload(const QString &dest, qint64 size, const QString &installDir, bool bFound,
                                    bool bCachedNeedDownload, bool bSampleHashSwitch);
    // Finds the installed files that the remote list no longer holds (end of a scan).
    void readHistoryFilesConfig();
    // Those files, as plain paths relative to the install folder that passed the
    // checked join; a copy.
    QStringList getUnusingFiles();
    // Rewrites the record from the remote list and the merged history (after a move).
    void writeCurrentFilesConfig();

    // --- Download cache copies verified in this run ---
    // The scan or a download found the download cache's copy of dest whole and valid
    // for md5; the move installs only such copies. A scan starts the record anew.
    void markCacheFileVerified(const QString &dest, const QString &md5);
    bool isCacheFileVerified(const QString &dest, const QString &md5);
    void clearVerifiedCacheFiles();

    // --- Scan ---
    // Starts a scan of the remote list on its own thread: 0, or -1 while no list is
    // ready for the configuration in use (isFileListReady).
    int checkGameFileModes(bool bForceFullHashCheck, int checkFrom);

    // Test seam: told the path of every file a scan is about to hash.
    using HashObserver = void (*)(const QString &path);
    static void setHashObserver(HashObserver observer);
    static void noteFileHashed(const QString &path);

    void emitShowRepairBtnSignal(bool bVisible);
    void emitShowRepairMoveFileResultTipsDlgSignal(bool bSuccess);
    void emitShowDiskIsEnoughAlertDlgSignal(bool bDiskEnough, int nCheckFrom);

    // Test seam: where the system language code (for the change log) comes from.
    using LanguageSource = QString (*)();
    static void setSystemLanguageSource(LanguageSource source);

signals:
    void remoteGameFilesTotalSizeSiganl();
    void showCheckingUpdateTipsSignal(bool bVisible);
    void showRepairBtnSignal(bool bVisible);
    void showRepairMoveFileResultTipsDlgSignal(bool bSuccess);
    void showDiskIsEnoughAlertDlgSignal(bool bDiskEnough, int nCheckFrom);

private:
    template <typename> friend class VYSingleton;
    VYGameFileDataManager() = default;

    // The game configuration document.
    struct RemoteConfig
    {
        QString resourcesBasePath;
        QString resources;
        QString changelog;
        QString version;
        QList<VYCDNData> cdnList;
        QStringList ignoreDirList;
        QStringList ignoreNeedUpdateFiles;
        QString grayUrl;
        bool bGameGraySwitch = false;
        bool bHashCacheCheckAccSwitch = true;
        bool bSampleHashSwitch = false;
    };

    // The remote file list.
    struct RemoteFileList
    {
        QString requestFilesData;
        QVariantList resources;
        qint64 sampleNum = 0;
        qint64 sampleBlockMaxSize = 0;
        // The configuration's version when the list was accepted, and which accepted
        // list this is (0: none yet).
        QString version;
        quint64 serial = 0;
    };

    // The work lists of a scan and a download. An entry belongs to its queue until a
    // thread takes it out.
    struct FileQueues
    {
        std::deque<std::unique_ptr<VYGameFileMode>> downloadQueue;
        QMap<QString, QString> downloadKeys;
        std::deque<std::unique_ptr<VYGameFileMode>> scanQueue;
        QMap<QString, QString> remoteGameAllFileMap;
        qint64 needDownloadSizeKB = 0;
        qint64 localValidSize = 0;
    };

    using HistoryMap = std::map<QString, std::unique_ptr<VYGameFileMode>>;

    // The local version record "version.txt" and the installed history it holds.
    struct VersionRecord
    {
        QString path;
        HistoryMap localCachedModelList;
        qint64 historySampleNum = 0;
        qint64 historySampleBlockMaxSize = 0;
        QStringList unusingFiles;
    };

    // Steps of setConfigJsonData; each fills draft, which is published at the end.
    int parseConfigDocument(const QString &data, RemoteConfig &draft);
    void readGrayConfig(const QJsonObject &root, RemoteConfig &draft);
    int readRequiredDefaults(const QJsonObject &defaults, RemoteConfig &draft);
    void readChangelog(const QJsonValue &value, RemoteConfig &draft);
    void readCdnList(const QJsonObject &defaults, RemoteConfig &draft);
    QString readExclusionModel(const QJsonObject &defaults, RemoteConfig &draft);
    QString readIgnoreDirList(const QJsonObject &defaults, RemoteConfig &draft);
    void publishConfig(const RemoteConfig &draft);
    static void clearDocumentValues(RemoteConfig &config);

    // Steps of the version record; the ones marked "locked" expect the mutex held.
    bool readVersionRecord(const QString &path, QJsonObject &root, QString &parseError);
    void loadHistorySampleInfo(const QJsonObject &root);
    static HistoryMap historyFrom(const QJsonArray &list);
    void collectUnusingFiles(const QJsonArray &resource); // locked
    void mergeHistory(const QJsonArray &resource); // locked
    QJsonArray historyArray() const; // locked
    static void createEmptyFile(const QString &installDir, const QString &path);

    static inline LanguageSource s_languageSource = nullptr;
    static inline HashObserver s_hashObserver = nullptr;

    QMutex m_mutex;
    RemoteConfig m_config;
    QString m_chosenCdnUrl;
    RemoteFileList m_fileList;
    quint64 m_acceptedLists = 0;
    // The serial of the list the last scan ran over (0: no scan yet).
    quint64 m_scannedListSerial = 0;
    FileQueues m_queues;
    VersionRecord m_versionRecord;
    // Plain relative dest -> md5 of the cache copies verified in this run.
    QHash<QString, QString> m_verifiedCacheFiles;
};
