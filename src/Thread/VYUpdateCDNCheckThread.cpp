/*
 * Gives each CDN of the release a timed turn at the installer download and stores the best-scored
 * one in the model. run walks the list; tryCdn starts the transfer at the resume point, and its
 * callback adds up the bytes from which calculateCdnValue later takes the score. handleTurnEnd
 * comes between the two, because it may find the installer complete or throw the file away. Of the
 * state of a run only m_canceled is atomic, since cancel may set it from another thread. Whatever
 * ends the trial, run closes it through finish.
 */
#include "Thread/VYUpdateCDNCheckThread.h"

#include "Common/VYLog.h"
#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Network/VYHttpResultCode.h"
#include "Network/VYWorkerDownload.h"
#include "Platform/VYPlatformClock.h"

namespace {
constexpr int kWatchdogIntervalMs = 3000;

qint64 nowMs()
{
    return VYPlatformClock::currentDateTime().toMSecsSinceEpoch();
}
}

// m_cancelRequested wraps the atomic flag as a callable that the model polls while it checks the
// file. It captures this, so it must not be used after the object is gone.
VYUpdateCDNCheckThread::VYUpdateCDNCheckThread(VYUpdateModel *model, QObject *parent)
    : QThread(parent)
    , m_model(model)
    , m_transfer(std::make_unique<VYWorkerDownload>(this))
    , m_cancelRequested([this] { return bool(m_canceled.loadAcquire()); })
{
    VY_LOG_I("ctor");
}

VYUpdateCDNCheckThread::~VYUpdateCDNCheckThread()
{
    // Waits without cancelling: a trial still running goes on to its own end unless cancel was
    // called before.
    wait();
    VY_LOG_I("dtor");
}

void VYUpdateCDNCheckThread::cancel()
{
    VY_LOG_I("manual canceled");
    // The flag is raised before the transfer is stopped, so that a worker released by the stop
    // already sees it and does not go on to the next CDN.
    m_canceled.storeRelease(true);
    m_transfer->stop();
}

void VYUpdateCDNCheckThread::run()
{
    VY_LOG_I("run");
    if (!m_model) {
        VY_LOG_I("m_model is null");
        finish();
        return;
    }
    const QList<std::shared_ptr<VYCDNData>> cdnList = m_model->cdnEntries();
    VY_LOG_I("cdn list size:%d", int(cdnList.size()));
    if (cdnList.isEmpty()) {
        VY_LOG_I("cdn list is null");
        finish();
        return;
    }
    const QString cachePath = m_model->getCachePath();
    VY_LOG_I("cachePath %s", qUtf8Printable(cachePath));
    for (const std::shared_ptr<VYCDNData> &cdn : cdnList) {
        if (m_canceled.loadAcquire()) {
            VY_LOG_I("m_canceled is true,  exit run");
            break;
        }
        if (!cdn)
            continue;
        if (!tryCdn(cdn, cachePath))
            break;
    }
    finish();
}

bool VYUpdateCDNCheckThread::tryCdn(const std::shared_ptr<VYCDNData> &cdn, const QString &cachePath)
{
    VYWorkerDownload::Request request;
    if (!resumeCachedFile(&request.offset))
        return false;
    // Taken after the resume check, so that the time spent reading the cached file is not charged
    // to this CDN.
    const qint64 start = nowMs();
    VY_LOG_I("start check cdn, url:%s", qUtf8Printable(cdn->url));
    // Counts this turn only: bytes that earlier turns left in the file must not improve this CDN's
    // score.
    m_downloadSize = 0;
    request.url = m_model->getDownloadUrl(cdn.get());
    request.targetPath = cachePath;
    // The limit holds for the whole file, so the resumed part is taken off: with a limit of 100
    // bytes and 40 in the file, this turn may bring 60.
    request.maxBytes = m_model->installerByteLimit() - request.offset;
    request.watchdogMs = kWatchdogIntervalMs;
    request.timeLimitMs = s_trialMs;
    VY_LOG_I("download file start offset : %lld, url:%s", static_cast<long long>(request.offset),
             qUtf8Printable(request.url));
    emit resetDownloadProgress(request.offset);
    const VYWorkerDownload::Result result = m_transfer->download(request, [this](qlonglong size) {
        if (size <= 0)
            return;
        m_downloadSize += size;
        emit downloadReceiveSize(size);
    });
    handleTurnEnd(int(result.end), result.code, result.message, request.url);
    if (!result.started) {
        VY_LOG_I("startDownloadFile fail %d", result.code);
        return false;
    }
    // Set by handleTurnEnd when the file passed its check. This CDN is then not scored, and
    // m_bestCdn keeps the best of the earlier turns, or null when there was none.
    if (bDownloadComplete)
        return false;
    if (result.end == VYWorkerDownload::End::Failed && result.code == VYHttpTooMuchData) {
        // Its bytes were more than the installer holds: it must not win the trial.
        VY_LOG_I("not scored, more than the installer holds: %s", qUtf8Printable(cdn->url));
        return true;
    }
    calculateCdnValue(cdn, nowMs() - start);
    return true;
}

// The release's resume rule before each turn: asking for the range past the end of a
// complete file would only bring an error answer, and a valid file needs no request.
// False when the trial ends here (the file is the installer, or a cancel came).
bool VYUpdateCDNCheckThread::resumeCachedFile(qint64 *offset)
{
    switch (m_model->resumePoint(offset, m_cancelRequested)) {
    case VYUpdateModel::ResumeComplete:
        VY_LOG_I("cached installer complete and valid");
        bDownloadComplete = true;
        return false;
    case VYUpdateModel::ResumeStopped:
        return false;
    case VYUpdateModel::ResumeRestart:
        VY_LOG_I("delete down file cache and reset download progress");
        emit resetDownloadProgress(0);
        return true;
    default:
        return true;
    }
}

void VYUpdateCDNCheckThread::handleTurnEnd(int end, int code, const QString &message, const QString &url)
{
    switch (VYWorkerDownload::End(end)) {
    case VYWorkerDownload::End::TimedOut:
        VY_LOG_I("check cdn speed time out m_downloadSize=%lld", static_cast<long long>(m_downloadSize));
        break;
    case VYWorkerDownload::End::Stopped:
        VY_LOG_I("endTask");
        break;
    case VYWorkerDownload::End::Finished:
        VY_LOG_I("download finished, code:%d, url:%s", code, qUtf8Printable(url));
        switch (m_model->checkCacheFile(m_cancelRequested)) {
        case VYUpdateModel::CacheValid:
            bDownloadComplete = true;
            return;
        // A cancel cut the check short, so the file was not judged and stays as it is.
        case VYUpdateModel::CacheStopped:
            return;
        default:
            break;
        }
        VY_LOG_I("file download finish but not valid");
        VY_LOG_I("delete down file cache and reset download progress");
        m_model->deleteCacheFile();
        emit resetDownloadProgress(0);
        m_downloadSize = 0;
        break;
    case VYWorkerDownload::End::Failed:
        VY_LOG_I("download connect fail, code:%d, errmsg:%s, url:%s", code, qUtf8Printable(message),
                 qUtf8Printable(url));
        // An error answer from a CDN says its bytes cannot be trusted: the next CDN
        // starts again from the beginning.
        if (code > 0 && !vyIsHttpSuccess(code))
            m_model->deleteCacheFile();
        break;
    }
}

// Keeps the lowest score seen so far: scores of 0.8, 0.5 and 0.5 select the second CDN.
void VYUpdateCDNCheckThread::calculateCdnValue(const std::shared_ptr<VYCDNData> &cdn, qint64 ms)
{
    // The clock is a wall clock, so a very short turn or a clock set back can give 0 or less;
    // calculateValue gets at least 1 ms.
    if (ms <= 0)
        ms = 1;
    const float score = cdn->calculateValue(m_downloadSize, ms);
    VY_LOG_I("%lld : %lld : %lf", static_cast<long long>(m_downloadSize), static_cast<long long>(ms), double(score));
    // A best score of exactly 0 stands for "none yet"; ties keep the earlier CDN.
    if (m_bestScore == 0.0f || score < m_bestScore) {
        m_bestScore = score;
        m_bestCdn = cdn;
    }
}

// Stores the choice even when it is null, as after a trial that scored no CDN. The signal comes
// last, so that its receivers find the choice stored and the transfer's run ended.
void VYUpdateCDNCheckThread::finish()
{
    VY_LOG_I("finish");
    if (m_model)
        m_model->setCdnData(m_bestCdn);
    m_transfer->endRun();
    emit didFinish(m_model, bDownloadComplete, m_canceled.loadAcquire());
}
