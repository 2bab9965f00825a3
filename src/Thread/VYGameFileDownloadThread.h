#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QEventLoop;
class VYClientDownload;
class VYGameFileMode;

// One of the (at most four) threads of a game download. It takes entries from the
// download queue one at a time: a file whose copy in the download cache is already
// valid is reported finished at once; any other is resumed at its cached size with a
// ranged GET from the chosen CDN and checked by MD5 when the transfer ends. A file
// that fails goes back to the queue, without a retry limit, unless its place in the
// download cache cannot be used (a folder, a file that cannot be read or written, a
// link, a read-only file system... stands there or on its way): no attempt could use
// it, so the file fails once, is reported and waits for the user to repair it. An open
// that may pass (a full disk, too many open files) is retried like any failed start.
// It never writes into the install folder.
//
// The object moves itself into its own thread: its transfer client and the client's
// handlers run there. Created once (not started) by the download manager and kept
// for the whole process; enableDownload(true) starts or restarts it (also while a run
// is just ending), and enableDownload(false) makes it stop at the next chunk it
// receives.
//
// A file whose transfer failed waits before it goes back to the queue: 1 s after its
// first failure, doubling up to 30 s, and from 1 s again once it has succeeded. A full
// disk ends the thread's run at once and is reported by diskFull().
class VYGameFileDownloadThread : public QThread
{
    Q_OBJECT
public:
    // Pauses of the queue loop; tests shorten them.
    static inline int s_queueBusyWaitMs = 1000;      // queue empty while a transfer runs
    static inline int s_takeMissedWaitMs = 5000;     // another thread took the last entry
    static inline int s_startFailedWaitMs = 5000;    // a transfer could not be started
    static inline int s_badCacheWaitMs = 1000;       // a full-size but wrong cached file was removed
    static inline int s_beforeStartWaitMs = 5;
    // The back-off of a failed file: the base doubles with each failure up to the cap.
    static inline int s_retryBackoffBaseMs = 1000;
    static inline int s_retryBackoffMaxMs = 30000;
    // Test seam: a pause between the end of the queue loop and the end of the run.
    static inline int s_endOfRunPauseMs = 0;

    // The back-off before the next attempt of a file that has just failed once more.
    static int noteFailedAttempt(const QString &dest);
    static void clearFailedAttempts(const QString &dest);

    explicit VYGameFileDownloadThread(int index, QObject *parent = nullptr);
    ~VYGameFileDownloadThread() override;

    // GUI thread: sets the flag; enabling also starts the thread when it does not run.
    void enableDownload(bool enable);

    // Starts the transfer of the current entry's file: 0; VYHttpOpenFileError when its
    // cache file cannot be opened for what stands in its place; -1 otherwise.
    int startDownload(const QString &url, qint64 offset);

signals:
    void downloadReceiveSize(qlonglong size, qlonglong progressValue);
    void didDownloadFinished(QString filePath, qlonglong size);
    // The disk is full: this thread has stopped, and the whole download should.
    void diskFull();
    // filePath's copy in the download cache, cachePath, cannot be opened (errorCode is
    // the errno): the file is not tried again in this download.
    void downloadFailed(QString filePath, QString cachePath, int errorCode);

protected:
    void run() override;

private:
    void runQueueLoop();
    // Whether the run goes round again: enabled anew while its loop was ending.
    bool continueRun();
    // One pass of the queue loop: false when the loop must end.
    bool downloadNextEntry(const QString &cacheDir);
    // Steps of a pass on the entry in hand; each false when the entry is done with.
    bool prepareEntry(std::unique_ptr<VYGameFileMode> &entry, const QString &cacheDir);
    bool resumeOrDropCache(std::unique_ptr<VYGameFileMode> &entry, qint64 &cachedSize);
    void transferEntry(std::unique_ptr<VYGameFileMode> entry, qint64 cachedSize);

    // The three ends of a transfer and its progress, run in this thread.
    void onTransferProgress(qlonglong size);
    void onTransferError(int nCode, const QString &errorMessage);
    void onTransferFinished(int code, int vyCode);

    // Ends the running transfer: no further signal of it, the wait is over.
    void stopDownload();
    void resetCounters();
    // Hands the current entry back to the queue, which owns it from then on.
    void handBackCurrentEntry();
    // Hands back a file that failed, after its back-off (cut short when switched off).
    void handBackFailedEntry();
    void waitWhileEnabled(int ms);
    // Ends the file's attempts in this download; its failure has been reported.
    void giveUpEntry(std::unique_ptr<VYGameFileMode> entry, int openErrorCode);
    void reportFinished(const QString &dest, qint64 size);
    static void requestDiskCheck();
    void sendCdnTimeoutEvent(int code, const QString &message);

    std::unique_ptr<VYClientDownload> m_client;
    std::unique_ptr<VYGameFileMode> m_currentEntry;
    std::atomic<bool> m_enableDownload{true};
    bool isDowning = false;
    QString m_simplePath;
    QString m_localFilePath;
    qint64 m_lastChunkSize = 0;
    qint64 m_receivedTotal = 0;
    // The wait of the transfer in hand: its own event loop, and whether it has ended.
    QEventLoop *m_transferLoop = nullptr;
    bool m_transferEnded = true;
    // The transfer in hand failed: its entry waits for its back-off.
    bool m_transferFailed = false;

    // Whether a run's queue loop is active, and whether it was enabled again since it
    // began; enableDownload and the end of a run decide under this mutex.
    QMutex m_runMutex;
    bool m_loopActive = false;
    bool m_rerunRequested = false;
};
