/*
 * Turns the signals of a VYClientDownload into one blocking call: download() starts the client in
 * the worker's thread and runs a nested event loop until finishWait() quits it. The first end
 * wins, be it a client signal, the time limit or a posted stop, because m_ended shuts out later
 * ones. stop() itself touches only the atomic run number; the rest of the state belongs to the
 * worker.
 */
#include "Network/VYWorkerDownload.h"

#include "Network/VYClientDownload.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

VYWorkerDownload::VYWorkerDownload(QThread *worker)
{
    // Queued calls run in the object's thread, so this move is what brings stopInWorker() into the
    // worker.
    moveToThread(worker);
}

VYWorkerDownload::Result VYWorkerDownload::download(const Request &request,
                                                    const std::function<void(qlonglong)> &onProgress)
{
    Result result;
    auto client = std::make_unique<VYClientDownload>(request.url);
    if (request.watchdogMs > 0)
        client->setWatchdogInterval(request.watchdogMs);
    if (request.maxBytes > 0)
        client->setMaxBytes(request.maxBytes);
    m_client = client.get();
    m_result = &result;
    QEventLoop wait;
    m_ended = false;
    connect(client.get(), &VYClientDownload::vyProgress, this, [&onProgress](qlonglong size) {
        if (onProgress)
            onProgress(size);
    });
    connect(client.get(), &VYClientDownload::vyFinished, this, [&](int code, int vyCode) {
        if (m_ended)
            return;
        result.code = code;
        result.vyCode = vyCode;
        finishWait(&result, End::Finished);
    });
    connect(client.get(), &VYClientDownload::vyError, this, [&](int nCode, const QString &message) {
        if (m_ended)
            return;
        result.code = nCode;
        result.message = message;
        finishWait(&result, End::Failed);
    });
    // A refused start has already been announced through vyError.
    result.started = client->download(request.offset, request.targetPath, 0) == 0;
    // The client may report its end while download() is still running. m_wait is null then and
    // nothing gets quit, so entering the loop would wait for an end that has already passed.
    if (result.started && !m_ended) {
        QTimer limit;
        if (request.timeLimitMs > 0) {
            limit.setSingleShot(true);
            connect(&limit, &QTimer::timeout, this, [this, &result] { finishWait(&result, End::TimedOut); });
            limit.start(request.timeLimitMs);
        }
        m_wait = &wait;
        wait.exec();
        m_wait = nullptr;
    } else if (!m_ended) {
        result.end = End::Failed;
    }
    m_ended = true;
    m_result = nullptr;
    client->abort();
    m_client = nullptr;
    return result;
}

void VYWorkerDownload::finishWait(Result *result, End end)
{
    if (m_ended)
        return;
    m_ended = true;
    result->end = end;
    // Here the client is still transferring; m_ended is already set, so nothing it does from now
    // on can change the result.
    if (end == End::TimedOut || end == End::Stopped) {
        if (m_client)
            m_client->abort();
    }
    if (m_wait)
        m_wait->quit();
}

void VYWorkerDownload::endRun()
{
    m_run.fetchAndAddOrdered(1);
}

void VYWorkerDownload::stop()
{
    // The number is taken at the call: a stop asked for in run 3 but handled after endRun() has
    // made it 4 is dropped.
    const int run = m_run.loadAcquire();
    QMetaObject::invokeMethod(this, [this, run] { stopInWorker(run); }, Qt::QueuedConnection);
}

void VYWorkerDownload::stopInWorker(int run)
{
    if (run != m_run.loadAcquire())
        return;
    // Posted events of this thread are only handled while a transfer waits.
    if (m_result && m_wait)
        finishWait(m_result, End::Stopped);
}
