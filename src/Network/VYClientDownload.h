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
// data or stalls. The end comes as one vyFinished or one vyError (none after abort);
// an answer outside 200..299, or none, removes the target file.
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
    // Nothing is reported afterwards; the bytes written so far stay. Any thread.
    void abort();
    // The watchdog period for the next request (5000 ms unless set).
    void setWatchdogInterval(int intervalMs);

signals:
    void vyProgress(qlonglong size);
    void vyFinished(int code, int vyCode);
    void vyError(int nCode, QString errorMessage);

private slots:
    void clientFinished();
    void clientReadyRead();

private:
    int sendRequest();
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
    // Guards the target file, m_aborted and every start and stop of the watchdog.
    // No signal is emitted while it is held.
    QMutex m_fileLock;
    QTimer *m_watchdog;
    bool m_dataArrived = false;
    int m_watchdogIntervalMs = 5000;
    quint32 m_lastDataTick = 0;
    QByteArray m_readPiece;  // reused for every chunk read from the reply
};
