#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class QTimer;
class VYGameFileDownloadThread;
class VYCDNHelperTHread;

// Runs the game download: it has a CDN chosen when none is known, switches the
// download threads on and off, counts the bytes they report, sends the game panel
// progress, speed, time left and sizes every tick, and keeps the total download time
// in the download parameters file. A scan uses it for its progress counters and its
// check timer.
//
// Lives in the GUI thread. The scan operations are called from scan threads; they
// and the counters share one non-recursive mutex, which is never held while a signal
// is emitted.
class VYGameDownManager : public QObject
{
    Q_OBJECT
public:
    static VYGameDownManager *instance();

    // Period of the progress tick, read whenever a download starts it; tests shorten it.
    static inline int s_infoTimerIntervalMs = 2000;

    // --- Download ---
    void startDownload(bool bContinueDownload);
    void stopDownload();
    void stopDownloadInfoTimer();
    // 0 when a trial was started or one still runs, -1 when no trial thread can be created.
    int checkCDNDownloadSpeed();
    void createDownloadThread();
    void enableDownload(bool enable);
    void caculateDownloadSpeed(QString speedText);
    void flushDownloadTime(bool force);
    void resetSpeed();

    // --- Scan progress ---
    void addCheckedFileSize(qint64 size, qint64 totalSize);
    void addCheckProgress(qint64 totalCount, bool bFinal);
    void setCheckProgress(qint64 count, float progress);
    void resetProgress();
    void markCheckStart();
    void markCheckEnd();
    // Check end minus check start, in ms.
    int checkDuration();
    quint32 checkStartTick();
    void setNeedDownloadGame(bool needDownload);
    bool isNeedDownloadGame();

public slots:
    void onInstallPathRedirected();
    void onDownloadInfoTimer();
    void addProgressDownloadSize(qint64 size, qint64 progressValue);
    void addDownloadFinishedFileSize(qint64 size, QString filePath);
    // A download thread gave filePath up: its copy in the download cache, cachePath,
    // cannot be opened (errorCode is the errno).
    void addDownloadFailedFile(QString filePath, QString cachePath, int errorCode);
    void onCdnChosen(const QString *url);
    // A download thread met a full disk: the download stops and the low-disk notice shows.
    void onDiskFull();

signals:
    void updateDownloadUISpeed(float progressValue, QString speed, QString leftTime, QString sizeValue);
    void downloadFilesDone();
    void updateCheckFilesProgressSignal(float progressValue);
    // startDownload refused: the download cache folder beside the install folder
    // cannot be made or overlaps it. Nothing downloads; the user must be told.
    void downloadFoldersRefused();

private:
    template <typename> friend class VYSingleton;
    VYGameDownManager();

    // The threads of the download and of the CDN trial.
    VYGameFileDownloadThread *newDownloadThread(int index);
    void switchDownloadThread(VYGameFileDownloadThread *thread, bool enable);
    bool isCdnTrialRunning();
    VYCDNHelperTHread *newCdnTrialThread();
    void startCdnTrialThread(VYCDNHelperTHread *thread);

    bool prepareDownloadFolders();
    void restartInfoTimer();
    void sendStartDownloadEvent(bool bContinueDownload, int checkFrom);
    void storeInstallDirectory();
    void loadDownloadTime();
    void storeDownloadTime();
    QString leftTimeText(qint64 done, qint64 total);
    float downloadProgress(qint64 total);

    bool m_downloading = false;
    QMutex m_mutex;
    // Orders the scan-progress emissions of the four workers (the values are taken
    // under m_mutex, then emitted outside it); held by nothing else.
    QMutex m_checkEmitOrderMutex;
    QTimer *m_infoTimer = nullptr;
    qint64 m_tickBytes = 0;
    qint64 m_downloadTime = 0;
    qint64 m_progressBytes = 0;
    QList<VYGameFileDownloadThread *> m_downloadThreads;
    VYCDNHelperTHread *m_trialThread = nullptr;
    qint64 m_windowBytes = 0;
    quint32 m_windowStart = 0;
    QString m_speedText = QStringLiteral("0K");
    qint64 m_speed = 0;
    int m_speedWindowMs = 0;
    qint64 m_checkCount = 0;
    quint32 m_lastCheckEmit = 0;
    quint32 m_checkStart = 0;
    quint32 m_checkEnd = 0;
    bool m_needDownloadGame = false;

    // Download-time accounting (GUI thread only).
    qint64 m_timeStampMs = 0;
    bool m_timeStampTaken = false;
    int m_flushCount = 0;
};
