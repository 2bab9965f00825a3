#pragma once

#include "Model/VYAnimateBgModel.h"
#include "Model/VYUpdateModel.h"
#include "Update/VYUpdateProgress.h"

#include <QMutex>
#include <QObject>
#include <QString>

class QTimer;
class VYAnimateBgUpdateThread;
class VYUpdateCDNCheckThread;
class VYUpdateThread;

// The launcher's self-update centre, on the GUI thread: holds the default and
// optional releases of the launcher index, its switches, the animated background's
// model and the gray settings; decides which release to offer (after asking the gray
// installer list when that is switched on), downloads the selected release's
// installer (a CDN trial, then a resumed download) with a progress tick every second,
// and starts the animated background's download.
class VYUpdateManager : public QObject
{
    Q_OBJECT
public:
    // The launcher's own version, compared with the releases.
    static constexpr const char *kOwnVersion = VY_LAUNCHER_VERSION;
    // Unit of the gray list's growing retry delays, and the progress tick; tests
    // shorten them.
    static inline int s_grayRetryUnitMs = 1000;
    static inline int s_tickMs = 1000;

    static VYUpdateManager *instance();

    int addRemoteVersionData(const QString &text);
    void handleCheckGrayDownload();
    int checkIsNeedGray();
    int getGrayInstallerJsonData(const QString &reply, QString &data, bool &isGray);
    void checkInstallerVersion();
    void checkIsNeedUpdateDefaultVersion();

    QString getSelectedVersion() const;
    QString getInstallerCachePath();
    // Whether the selected release's cache file is its installer (the release's check,
    // within its byte limit). It reads up to that limit: the update dialog asks a
    // VYUpdateMD5Thread instead.
    bool checkCachedInstallerMd5();
    qint64 getSelectedInstallerSize() const;
    // The release the prompt is about (the optional one until a decision selects).
    VYUpdateModel *selectedRelease();

    bool isCrashInitOn() const;
    bool isAnimateBgOn() const;

    void startDownload();
    void startDownloadImpl(VYUpdateModel *model);
    void cancelDownload();
    // Stops and deletes the download thread, the trial and the progress timer, and
    // ends the animated background's download.
    void release();

    void checkAnimateBgRes();
    void checkDownloadSpeed(qint64 bytes);

signals:
    void updateSelf(bool isOptional, QString content);
    void didDownladoSize(float value, QString spaceValue, QString leftTime, QString speed);
    void didFinished();
    void didDownloadAnimationRes(bool bSuccess, QString strUnCompressFilePath, int nFrameRate, int nDurations);

protected:
    // The launcher uses instance(); tests derive from the class to start from a fresh
    // manager, which stops and deletes every thread it started when destroyed.
    VYUpdateManager();
    ~VYUpdateManager() override;

    VYUpdateCDNCheckThread *cdnCheckThread() const { return m_cdnCheckThread; }
    VYUpdateThread *downloadThread() const { return m_downloadThread; }
    VYAnimateBgUpdateThread *animateBgThread() const { return m_animateBgThread; }
    QTimer *progressTimer() const { return m_progressTimer; }

private:
    template <typename> friend class VYSingleton;

    const VYUpdateModel &selected() const;
    void handleGrayReply(int error, const QString &data);
    void scheduleGrayRetry();
    void offerSelected(bool optional);
    void refreshAnimateBgCdnList();

    void createCdnCheckThread();
    void dropCdnCheckThread();
    void handleTrialFinished(VYUpdateModel *model, bool complete, bool canceled);
    void addTickBytes(qint64 size);
    void resetDownloadProgress(qint64 size);

    void createDownloadThread(VYUpdateModel *model);
    void stopDownloadRun();
    bool isCurrentDownloadRun() const;
    void handleDownloadProgress(qint64 size);
    void handleDownloadFinished();
    void handleDownloadError(const QString &errorMessage);
    void handleDownloadRunEnded();
    void reportDownloadFinished();
    void reportDownloadError(const QString &errorMessage);

    void handleProgressTick();
    void handleAnimateBgDownloaded(bool bSuccess, const QString &strFilePath);

    QMutex m_mutex;
    bool bOption = true;
    qint64 m_tickBytes = 0;
    qint64 downloadSize = 0;
    QTimer *m_progressTimer = nullptr;
    // Whether the installer download has ended; the ticks of a release without a size
    // go by it.
    VYUpdateProgress::Download m_downloadState = VYUpdateProgress::Download::Running;
    VYUpdateThread *m_downloadThread = nullptr;
    VYUpdateModel m_defaultRelease;
    VYUpdateModel m_optionalRelease;
    int crashInitSwitch = 0;
    int animateBgSwitch = 1;
    VYAnimateBgModel m_animateBgModel;
    int graySwitch = 0;
    QString grayUrl;
    VYUpdateCDNCheckThread *m_cdnCheckThread = nullptr;
    VYAnimateBgUpdateThread *m_animateBgThread = nullptr;
    int tryGrayCount = 0;

    // Signals of a dropped trial may still be queued: each trial has its own number.
    quint64 m_trialNumber = 0;
    bool m_trialCanceled = false;
    // The download thread is reused: its queued signals belong to the run after the
    // ends already seen, which is the current one only when no later run has started.
    quint64 m_downloadRunsStarted = 0;
    quint64 m_downloadRunEndsSeen = 0;
    bool m_downloadCanceled = false;
    bool m_downloadOutcomeSent = false;
};
