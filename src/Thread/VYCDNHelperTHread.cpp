/*
 * Tries the configured CDNs one after another in this thread and reports the one with the lowest
 * score. run() drives runTrial(), which takes one pending entry per CDN and hands it to tryCdn();
 * startTask() builds the client and starts the transfer, waitForTask() spins a local event loop,
 * and whichever of timeout, error or finish comes first ends the trial through stopTask().
 * m_taskEnded makes later signals of that trial count for nothing, and m_mutex is held while the
 * counters change and the timer and client are replaced. An entry whose file is still incomplete
 * goes back to the queue for the download threads.
 */
#include "Thread/VYCDNHelperTHread.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYCDNData.h"
#include "Model/VYGameFileMode.h"
#include "Network/VYClientDownload.h"
#include "Platform/VYPlatformClock.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYSystem.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/VYUIManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {
constexpr int kPartialContent = 206;

qint64 nowMs()
{
    return VYPlatformClock::currentDateTime().toMSecsSinceEpoch();
}

}

VYCDNHelperTHread::VYCDNHelperTHread(QObject *parent)
    : QThread(parent)
{
    // Queued connections copy their arguments by metatype, so without this registration Qt could
    // not deliver didFinishecCompare() to a receiver in another thread.
    qRegisterMetaType<const QString *>("const QString*");
}

VYCDNHelperTHread::~VYCDNHelperTHread()
{
    wait();
}

void VYCDNHelperTHread::run()
{
    const Outcome outcome = runTrial();
    // Everything of the trial belongs to this thread: it goes before the result does.
    releaseTaskObjects();
    // NothingToDo emits neither form: runTrial() has already sent didDownloadFinished() with an
    // empty path for it.
    if (outcome == Outcome::Chosen)
        emit didFinishecCompare(&m_bestAddress);
    else if (outcome == Outcome::Failed)
        emit didFinishecCompare(nullptr);
}

VYCDNHelperTHread::Outcome VYCDNHelperTHread::runTrial()
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    const QList<VYCDNData> cdnList = data->getCdnList();
    VY_LOG_I("cdn list size:%d", int(cdnList.size()));
    if (cdnList.isEmpty()) {
        VYEventReport::reportServerErrorMessage("cdn list is null", -1);
        VY_LOG_I("cdn list size:empty");
        return Outcome::Failed;
    }
    const int fileCount = data->getModeCount();
    VY_LOG_I("nNeedDownloadFiles:%d", fileCount);
    VYGameFileManager *game = VYGameFileManager::instance();
    if (fileCount == 0) {
        emit didDownloadFinished(QString(), 0);
        VY_LOG_I("cdn check no files need to download,totalSize[%lld],downloadSize[:%lld]",
                 static_cast<long long>(game->getTotalSize()), static_cast<long long>(game->getLocalSize()));
        return Outcome::NothingToDo;
    }
    VY_LOG_I("cdnSize:%d, modelist:%d", int(cdnList.size()), fileCount);

    for (const VYCDNData &cdn : cdnList) {
        std::unique_ptr<VYGameFileMode> entry = getModel();
        if (!entry) {
            const int left = data->getModeCount();
            if (left == 0)
                emit didDownloadFinished(QString(), 0);
            VY_LOG_I("model empty!!!,cdnSize:%d,modelFileTotalSize:%d,totalSize[%lld],downloadSize[:%lld]",
                     int(cdnList.size()), left, static_cast<long long>(game->getTotalSize()),
                     static_cast<long long>(game->getLocalSize()));
            // Leaves only the loop: the CDNs tried so far still compete, and with none scored the
            // first one of the list is reported.
            break;
        }
        const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
        // False comes only from a missing cache path or a folder that cannot be prepared. Neither
        // depends on the CDN, so the trial ends instead of moving on to the next one.
        if (!tryCdn(cdn, std::move(entry), cacheDir))
            return Outcome::Failed;
    }
    {
        QMutexLocker locker(&m_mutex);
        if (m_trialTimer)
            m_trialTimer->stop();
    }
    const int page = VYUIManager::instance()->currentPage();
    sendChangeCdnEvent(page);
    if (m_bestAddress.isEmpty())
        m_bestAddress = cdnList.first().url;
    VY_LOG_I("final cdnAddress:%s,Home_status:%d", qUtf8Printable(m_bestAddress), page);
    return Outcome::Chosen;
}

// Owns the entry until startTask() takes it. The two early exits push it back first, or its file
// would be missing from the download queue.
bool VYCDNHelperTHread::tryCdn(const VYCDNData &cdn, std::unique_ptr<VYGameFileMode> entry, const QString &cacheDir)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    if (cacheDir.isEmpty()) {
        data->pushMode(std::move(entry));
        VYEventReport::reportServerErrorMessage("cdn check fail, Game cache path is null", -1);
        VY_LOG_I("cdn check fail, Game cache path is null");
        return false;
    }
    QString localPath;
    if (!VYFileUtil::prepareRealFilePath(cacheDir, entry->dest, &localPath)) {
        const QString dest = entry->dest;
        data->pushMode(std::move(entry));
        VY_LOG_I("failed to create fold:%s,dest:%s", qUtf8Printable(cacheDir), qUtf8Printable(dest));
        return false;
    }
    QString address = cdn.url;
    const QString basePath = data->getResourcesBasePath();
    if (!basePath.isEmpty())
        address += basePath;
    const int result = startTask(address, std::move(entry), 0);
    if (result == -1)
        VY_LOG_E("error : %d", result);
    // A trial that never got its transfer client tells nothing about the CDN: its entry
    // is back in the queue and it is not scored.
    if (m_taskStarted) {
        waitForTask();
        // A transfer that failed after starting is scored as well, with the bytes it got until
        // then.
        calculateCDNValue(&cdn);
    }
    return true;
}

void VYCDNHelperTHread::sendChangeCdnEvent(int page)
{
    const int id = page == VYPageChooseFolder ? VYTrackEventId::StarterGameDownChangeCdn
                                              : VYTrackEventId::StarterGameUpdateChangeCdn;
    auto *record = new VYTrackData(id, VYTrackEventId::name(id));
    record->setCodeMessage(0, m_bestAddress);
    VYTrackReportThread::instance()->pushReportTrackData(record);
}

std::unique_ptr<VYGameFileMode> VYCDNHelperTHread::getModel()
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    for (;;) {
        std::unique_ptr<VYGameFileMode> entry = data->getMode();
        if (!entry) {
            // getMode() may return null while the count is still above zero. The loop then yields
            // and asks again, so null leaves this method only after the count was read as 0.
            if (data->getModeCount() == 0)
                return nullptr;
            QThread::yieldCurrentThread();
            continue;
        }
        // A file that would land outside the download cache is never tried.
        if (!VYFileUtil::isSafeRemotePath(entry->dest)) {
            VY_LOG_W("unsafe file path:%s", qUtf8Printable(entry->dest));
            continue;
        }
        if (entry->checkCacheFile()) {
            // A file already valid is reported with its full size, and its entry dies with this
            // pass instead of going back to the queue.
            emit didDownloadFinished(entry->dest, entry->size);
            VY_LOG_I("CDN--->isValid:%s", qUtf8Printable(entry->dest));
            continue;
        }
        VY_LOG_I("CDN find down check file: %s", qUtf8Printable(entry->dest));
        return entry;
    }
}

int VYCDNHelperTHread::startTask(const QString &cdnUrl, std::unique_ptr<VYGameFileMode> entry, qint64 end)
{
    // Cleared before the checks: left true by the previous CDN, it would let tryCdn() score this
    // one from old counters.
    m_taskStarted = false;
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    if (cdnUrl.isEmpty() || !entry || entry->dest.isEmpty() || entry->md5.isEmpty()) {
        if (entry)
            data->pushMode(std::move(entry));
        return -1;
    }
    VY_LOG_I("cdnUrl:%s, %s: %lld", qUtf8Printable(cdnUrl), qUtf8Printable(entry->dest), static_cast<long long>(end));
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    QString localPath;
    // Only through real folders of the cache: a link placed below it is replaced.
    if (cacheDir.isEmpty() || !VYFileUtil::prepareRealFilePath(cacheDir, entry->dest, &localPath)) {
        data->pushMode(std::move(entry));
        return -1;
    }
    m_localFilePath = localPath;
    // What an earlier transfer left on disk is the resume offset: with 400 of 1000 bytes present,
    // the client is told to expect 600 and is given 400 as its start.
    entry->doneSize = VYGameFileHelper::regularFileSize(m_localFilePath);
    const QString fileUrl = VYGameFileMode::cdnAddress(cdnUrl, entry->addressDest());

    {
        QMutexLocker locker(&m_mutex);
        resetTaskCounters();
        armTrialTimer();
        m_client.reset();
        m_client = std::make_unique<VYClientDownload>(fileUrl);
    }
    m_client->setWatchdogInterval(kWatchdogIntervalMs);
    if (end <= 1)
        m_client->setExpectedBytes(entry->size - entry->doneSize);
    // This state has to stand before download(), because the handlers may run inside that call,
    // where they test m_taskEnded and use m_fileMode.
    m_fileMode = std::move(entry);
    m_taskStarted = true;
    m_taskEnded = false;
    // The receiver lives in the trial thread, while this QThread object belongs to the thread that
    // created it; as the context, it would make the handlers run over there.
    QObject *context = m_taskContext.get();
    connect(m_client.get(), &VYClientDownload::vyError, context,
            [this](int nCode, const QString &message) { onTransferError(nCode, message); });
    connect(m_client.get(), &VYClientDownload::vyFinished, context,
            [this](int code, int vyCode) { onTransferFinished(code, vyCode); });
    connect(m_client.get(), &VYClientDownload::vyProgress, context,
            [this](qlonglong size) { onTransferProgress(size); });
    if (m_client->download(m_fileMode->doneSize, m_localFilePath, end) != 0) {
        // The failure handler has normally ended the trial already.
        if (!m_taskEnded) {
            handBackEntry();
            stopTask();
        }
        return -1;
    }
    VY_LOG_I("cdn check start downlaod File");
    return 0;
}

// Under the mutex: a fresh receiver for this trial, and the timer started for it.
void VYCDNHelperTHread::armTrialTimer()
{
    if (m_trialTimer) {
        if (m_trialTimer->isActive()) {
            m_trialTimer->stop();
            VY_LOG_I("timer active, ready to stop");
        } else {
            VY_LOG_I("timer already stopped");
        }
    } else {
        m_trialTimer = std::make_unique<QTimer>();
    }
    // The previous trial's receiver goes, and with it every connection to it.
    m_taskContext = std::make_unique<QObject>();
    connect(m_trialTimer.get(), &QTimer::timeout, m_taskContext.get(), [this] { onTaskTimeout(); });
    m_trialTimer->start(s_trialMs);
}

void VYCDNHelperTHread::waitForTask()
{
    // The trial can end inside startTask(), before there is a loop to quit. Entering exec() then
    // would wait for a quit that never comes.
    if (m_taskEnded)
        return;
    QEventLoop loop;
    // Points at a local object, so it is cleared as soon as exec() returns and stopTask() cannot
    // reach a dead loop.
    m_taskLoop = &loop;
    loop.exec();
    m_taskLoop = nullptr;
}

// The common end of timeout, error, finish and failed start. The callers settle the entry first;
// this halts the timer, the client and the waiting loop.
void VYCDNHelperTHread::stopTask()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_trialTimer)
            m_trialTimer->stop();
        if (m_client)
            m_client->abort();
    }
    m_taskEnded = true;
    if (m_taskLoop)
        m_taskLoop->quit();
}

// The usual end for a file that takes longer than s_trialMs: the entry returns to the queue and
// the CDN is scored on the bytes received so far.
void VYCDNHelperTHread::onTaskTimeout()
{
    if (m_taskEnded)
        return;
    VY_LOG_I("CDN check interval(3s) timeout");
    {
        QMutexLocker locker(&m_mutex);
        m_trialTimer->stop();
        if (m_fileMode) {
            const QString dest = m_fileMode->dest;
            VYGameFileDataManager::instance()->pushMode(std::move(m_fileMode));
            VY_LOG_I("timeoutSignal:%s push model again", qUtf8Printable(dest));
        } else {
            VY_LOG_I("timeoutSignal: error !!! model is empty");
        }
    }
    stopTask();
}

void VYCDNHelperTHread::onTransferError(int nCode, const QString &errorMessage)
{
    if (m_taskEnded)
        return;
    const QString message =
        QStringLiteral("download connect fail, %1,code:%2").arg(errorMessage, QString::number(nCode));
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
    // The partial file is not deleted here, so the next transfer of this entry can resume it.
    handBackEntry();
    stopTask();
}

void VYCDNHelperTHread::onTransferFinished(int code, int vyCode)
{
    Q_UNUSED(vyCode);
    if (m_taskEnded)
        return;
    checkCDNDownloadFile(code);
    stopTask();
}

void VYCDNHelperTHread::onTransferProgress(qlonglong size)
{
    if (size <= 0)
        return;
    {
        QMutexLocker locker(&m_mutex);
        m_lastChunkSize = size;
        m_receivedBytes += size;
    }
    emit downloadReceiveSize(size, size);
    requestDiskCheck();
}

// Settles the entry after a finished transfer. A valid file is reported and its entry dropped;
// otherwise the entry goes back to the queue, and only an incomplete 206 download keeps its bytes.
// With a size of 1000, 700 bytes in the cache stay for a resume, while 1000 bytes that fail the
// check are deleted, as resuming could add nothing to them.
void VYCDNHelperTHread::checkCDNDownloadFile(int code)
{
    if (!m_fileMode) {
        VY_LOG_I("m_fileMode is null, %s", qUtf8Printable(m_localFilePath));
        return;
    }
    VY_LOG_I("code=%d, cdn download:%s", code, qUtf8Printable(m_localFilePath));
    if (m_fileMode->checkCacheFile()) {
        emit didDownloadFinished(m_fileMode->dest, m_fileMode->size);
        m_fileMode.reset();
        return;
    }
    if (code == kPartialContent) {
        if (VYGameFileHelper::getGameFileCacheSize(m_fileMode->dest) >= m_fileMode->size) {
            VY_LOG_E("cdn md5 is diff, but size is the same:%s", qUtf8Printable(m_fileMode->dest));
            m_fileMode->deleteCacheFile();
            qint64 lastChunk = 0;
            qint64 received = 0;
            {
                QMutexLocker locker(&m_mutex);
                lastChunk = m_lastChunkSize;
                received = m_receivedBytes;
            }
            emit downloadReceiveSize(lastChunk, 0);
            VY_LOG_I("file error: receiveSize:%lld,receiveTotalSize:%lld", static_cast<long long>(lastChunk),
                     static_cast<long long>(received));
        }
    } else {
        // Without a 206 the body is not known to continue the file at the requested offset, so
        // resuming on top of it could corrupt the result.
        m_fileMode->deleteCacheFile();
    }
    handBackEntry();
}

void VYCDNHelperTHread::calculateCDNValue(const VYCDNData *cdn)
{
    if (!cdn)
        return;
    m_endTime = nowMs();
    qint64 elapsed = m_endTime - m_startTime;
    // Two readings in the same millisecond give 0 and a clock set back gives less;
    // calculateValue() gets at least 1.
    if (elapsed <= 0)
        elapsed = 1;
    qint64 bytes = 0;
    {
        QMutexLocker locker(&m_mutex);
        bytes = m_receivedBytes;
    }
    const float score = cdn->calculateValue(bytes, elapsed);
    VY_LOG_I("%lld : %lld : %lf", static_cast<long long>(bytes), static_cast<long long>(elapsed), double(score));
    // A best score of exactly 0 stands for "none yet"; ties keep the earlier CDN.
    if (m_bestScore == 0.0f || score < m_bestScore) {
        // Scores of 0.5, 0.3 and 0.3 in turn leave the second CDN chosen: the first fills the
        // empty slot, the second is lower, the third is not.
        m_bestScore = score;
        m_bestAddress = cdn->url;
    }
}

void VYCDNHelperTHread::resetTaskCounters()
{
    m_receivedBytes = 0;
    m_lastChunkSize = 0;
    m_startTime = nowMs();
    m_endTime = 0;
}

void VYCDNHelperTHread::handBackEntry()
{
    if (m_fileMode)
        VYGameFileDataManager::instance()->pushMode(std::move(m_fileMode));
    m_fileMode.reset();
}

// Called at the end of run() and not from the destructor, because a QTimer must be stopped and
// destroyed in the thread it lives in.
void VYCDNHelperTHread::releaseTaskObjects()
{
    handBackEntry();
    // The context goes before the client and the timer, so nothing they emit while being destroyed
    // reaches a handler.
    m_taskContext.reset();
    QMutexLocker locker(&m_mutex);
    m_client.reset();
    m_trialTimer.reset();
}

void VYCDNHelperTHread::requestDiskCheck()
{
    // The low-disk window is a widget: the check runs in the GUI thread, posted at
    // most once per throttle window.
    VYDiskAlert::requestCheck();
}
