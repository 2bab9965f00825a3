#pragma once

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class QEventLoop;
class QTimer;
class VYCDNData;
class VYClientDownload;
class VYGameFileMode;

// Chooses the CDN of a game download: for each CDN of the configuration, in order, it
// downloads the next pending file from that CDN for a short while, as a real resumed
// transfer into the download cache, and scores the CDN from the bytes and the time;
// the lowest score wins, and the first CDN when none could be scored. The trial's bytes
// stay in the cache, where the download threads resume after them.
//
// Use: create without parent, connect the signals, start(); one trial per object. The
// object outlives the trial: didFinishecCompare points at its best address.
// The timer, the transfer client and their handlers live in the trial thread; the
// signals reach their receivers queued.
class VYCDNHelperTHread : public QThread
{
    Q_OBJECT
public:
    // How long each CDN is tried; tests shorten it.
    static inline int s_trialMs = 3000;
    static constexpr int kWatchdogIntervalMs = 3000;

    explicit VYCDNHelperTHread(QObject *parent = nullptr);
    ~VYCDNHelperTHread() override;

signals:
    // The end of the trial: the best address, or null when the trial failed.
    void didFinishecCompare(const QString *url);
    void downloadReceiveSize(qlonglong size, qlonglong progressValue);
    // A file complete and valid in the cache; ("", 0) when nothing needs downloading.
    void didDownloadFinished(QString filePath, qlonglong size);

protected:
    void run() override;

private:
    enum class Outcome { Chosen, Failed, NothingToDo };

    Outcome runTrial();
    // Tries one CDN on the next pending file; false when the trial must end as failed.
    bool tryCdn(const VYCDNData &cdn, std::unique_ptr<VYGameFileMode> entry, const QString &cacheDir);
    void sendChangeCdnEvent(int page);

    // The next entry whose file still has to be downloaded; valid cached files met on
    // the way are reported finished. Null when the queue is empty.
    std::unique_ptr<VYGameFileMode> getModel();
    int startTask(const QString &cdnUrl, std::unique_ptr<VYGameFileMode> entry, qint64 end);
    void armTrialTimer();
    // Waits until the running trial has ended.
    void waitForTask();
    void stopTask();
    void calculateCDNValue(const VYCDNData *cdn);
    void resetTaskCounters();
    void checkCDNDownloadFile(int code);
    void handBackEntry();
    void releaseTaskObjects();
    static void requestDiskCheck();

    void onTaskTimeout();
    void onTransferError(int nCode, const QString &errorMessage);
    void onTransferFinished(int code, int vyCode);
    void onTransferProgress(qlonglong size);

    std::unique_ptr<QTimer> m_trialTimer;
    QMutex m_mutex;
    std::unique_ptr<VYClientDownload> m_client;
    std::unique_ptr<VYGameFileMode> m_fileMode;
    qint64 m_startTime = 0;
    qint64 m_endTime = 0;
    qint64 m_receivedBytes = 0;
    qint64 m_lastChunkSize = 0;
    QString m_localFilePath;
    QString m_bestAddress;
    float m_bestScore = 0.0f;

    // The running trial: the receiver of its timer and client (replaced by each trial,
    // which drops whatever the previous one could still deliver), its wait, and its end.
    std::unique_ptr<QObject> m_taskContext;
    QEventLoop *m_taskLoop = nullptr;
    bool m_taskStarted = false;
    bool m_taskEnded = true;
};

Q_DECLARE_METATYPE(const QString *)
