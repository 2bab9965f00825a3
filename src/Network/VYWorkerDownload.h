#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QEventLoop;
class VYClientDownload;

// Runs one resumed file transfer at a time for a worker thread and waits for its end
// in a local event loop of that thread. Another thread ends the transfer with stop():
// the request is posted to the worker, where the transfer, its timer and its reply
// live; a transfer already gone is never touched, and a stop posted before the
// transfer has started is handled, and ends it, as soon as its wait begins.
//
// Use: create in any thread and pass the worker; download() and endRun() from the
// worker only; stop() from any thread. The object must outlive the worker's runs.
class VYWorkerDownload : public QObject
{
    Q_OBJECT
public:
    enum class End { Finished, Failed, TimedOut, Stopped };

    struct Request
    {
        QString url;
        QString targetPath;
        qint64 offset = 0;
        int watchdogMs = 0;  // 0: the transfer's default
        int timeLimitMs = 0; // 0: no limit of the wait
        qint64 maxBytes = 0; // bytes the transfer may bring past offset; 0: no limit
    };

    struct Result
    {
        End end = End::Failed;
        int code = 0;   // the 2xx status when finished, the failure code when failed
        int vyCode = 0; // the transfer's own mark of a finished transfer
        QString message;
        bool started = false; // false: download() refused, message says why
    };

    explicit VYWorkerDownload(QThread *worker);

    // Worker thread: starts the transfer and waits for its end; each received block
    // goes to onProgress first, in the worker thread.
    Result download(const Request &request, const std::function<void(qlonglong)> &onProgress);
    // Worker thread, at the end of each run: stops still queued belong to the old run.
    void endRun();
    // Any thread: ends the worker's current (or next) transfer of this run.
    void stop();

private:
    void stopInWorker(int run);
    void finishWait(Result *result, End end);

    QAtomicInt m_run;
    bool m_ended = true;
    QPointer<VYClientDownload> m_client;
    QEventLoop *m_wait = nullptr;
    Result *m_result = nullptr;
};
