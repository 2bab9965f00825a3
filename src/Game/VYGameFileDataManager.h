#pragma once

#include "Model/VYCDNData.h"
#include "Model/VYGameFileMode.h"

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
    static VYGameFileDataManager *instance();

    // --- Remote game configuration ---
    // Replaces the configuration by the document in data: 0, or -1 on a fault that
    // stops the parse (the configuration then holds what was read before the fault).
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
    // Keeps the file list in data: 0, or -1 when it is not a usable list.
    int setFilesJsonData(const QString &data);
    qint64 getSampleNum();
    qint64 getSampleBlockMaxSize();
    // The accepted list's entries, each a map of one file.
    QVariantList getRemoteResources();
    // The text of the accepted list, as the version record stores it.
    QString getRequestFilesData();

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

    // The local version record "version.txt" and the installed history it holds.
    struct VersionRecord
    {
        QString path;
        std::map<QString, std::unique_ptr<VYGameFileMode>> localCachedModelList;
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

    // Drops entries whose "dest" could leave the install folder; returns how many.
    static int dropUnsafeEntries(QVariantList &entries);

    static inline LanguageSource s_languageSource = nullptr;

    QMutex m_mutex;
    RemoteConfig m_config;
    QString m_chosenCdnUrl;
    RemoteFileList m_fileList;
    FileQueues m_queues;
    VersionRecord m_versionRecord;
};
