#pragma once

#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkReply;

// Transfers one remote file, or one byte range of it, into a local file with one
// HTTP(S) GET. The target is opened for appending, so asking for the range that
// starts at the file's current size resumes it. Each chunk is written at once and
// reported by vyProgress; a repeating watchdog closes a transfer that gets no first
// data or stalls. The end comes as one vyFinished or one vyError (none after abort).
// A failed answer removes the target file unless it is a passing failure (no answer,
// 408, 429, 5xx: the part stays for a resume); so do more bytes than expected and a
// whole file sent for a later part. A 2xx answer cut short ends as an error and keeps
// its bytes; a full disk stops the transfer at once (VYHttpDiskFull).
//
// Connect the signals before download(). The client's slots and signals run on the
// thread it belongs to; receivers may call abort() or delete the client from their
// vyFinished / vyError handler. One client, one transfer.
class VYClientDownload : public QObject
{
    Q_OBJECT
public:
    // Watchdog limits: no first data for this long closes the transfer; no data for
    // the stall limit closes it too and marks its end with -100.
    static inline int s_firstDataTimeoutMs = 10000;
    static inline int s_stallTimeoutMs = 15000;

    explicit VYClientDownload(const QString &url, QObject *parent = nullptr);
    ~VYClientDownload() override;

    // 0 sent; -1 bad address or empty path or no reply; -2 target cannot be opened.
    // endOffset is exclusive; 0 or 1 asks for everything from startOffset on.
    int download(qint64 startOffset, const QString &targetPath, qint64 endOffset);
    // The errno of the target's failed open when the last download() returned
    // VYHttpOpenFileError; 0 otherwise.
    int openErrorCode() const;
    // Nothing is reported afterwards; the bytes written so far stay. Any thread.
    void abort();
    // The watchdog period for the next request (5000 ms unless set).
    void setWatchdogInterval(int intervalMs);
    // The bytes the next transfer may bring (the file's size less the start offset);
    // past them it stops and fails with VYHttpTooMuchData. 0 or less: no limit.
    void setExpectedBytes(qint64 bytes);
    // A cap for a transfer whose size is not known: past it the transfer stops and
    // fails with VYHttpTooMuchData, its file removed; an answer that ends sooner is
    // complete. 0 or less: no cap.
    void setMaxBytes(qint64 bytes);

signals:
    void vyProgress(qlonglong size);
    void vyFinished(int code, int vyCode);
    void vyError(int nCode, QString errorMessage);

private slots:
    void clientFinished();
    void clientReadyRead();

private:
    // A fault of the transfer itself, found while it runs; it ends the transfer.
    enum class Fault { None, TooMuchData, RangeIgnored, DiskFull };

    int sendRequest();
    void failTransfer(Fault fault, const QString &text);
    void closeReplySoon();
    void reportFault();
    void reportFailedAnswer(int status, bool overTime);
    void removeTargetFile();
    qint64 byteLimit() const;
    bool openTargetFile(const QString &targetPath);
    QByteArray rangeHeaderValue() const;
    void restartWatchdog();
    void stopWatchdogLocked();
    void onWatchdog();
    void abortInOwnThread();
    quint32 msSinceLastData() const;

    bool m_aborted = false;
    qint64 m_startOffset = 0;
    qint64 m_endOffset = 0;
    QString m_urlText;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QFile> m_file;
    QString m_targetPath;
    int m_openErrorCode = 0;
    // Guards the target file, m_aborted and every start and stop of the watchdog.
    // No signal is emitted while it is held.
    QMutex m_fileLock;
    QTimer *m_watchdog;
    bool m_dataArrived = false;
    int m_watchdogIntervalMs = 5000;
    quint32 m_lastDataTick = 0;
    QByteArray m_readPiece;  // reused for every chunk read from the reply
    qint64 m_expectedBytes = 0;
    qint64 m_maxBytes = 0;
    qint64 m_receivedBytes = 0;
    Fault m_fault = Fault::None;
    QString m_faultText;
};
