#pragma once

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
// that fails goes back to the queue, without a retry limit. It never writes into the
// install folder.
//
// The object moves itself into its own thread: its transfer client and the client's
// handlers run there. Created once (not started) by the download manager and kept
// for the whole process; enableDownload(true) starts or restarts it, and
// enableDownload(false) makes it stop at the next chunk it receives.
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

    explicit VYGameFileDownloadThread(int index, QObject *parent = nullptr);
    ~VYGameFileDownloadThread() override;

    // GUI thread: sets the flag; enabling also starts the thread when it does not run.
    void enableDownload(bool enable);

    // Starts the transfer of the current entry's file: 0, or -1.
    int startDownload(const QString &url, qint64 offset);

signals:
    void downloadReceiveSize(qlonglong size, qlonglong progressValue);
    void didDownloadFinished(QString filePath, qlonglong size);

protected:
    void run() override;

private:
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
};
