#include "Thread/VYGameFileDownloadThread.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Model/VYGameFileMode.h"
#include "Network/VYClientDownload.h"
#include "Network/VYHttpResultCode.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYSystem.h"
#include "Widget/AlertDlg/VYDiskAlert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>

namespace {
constexpr int kPartialContent = 206;
// A back-off is waited for in steps this long, so that a switch-off ends it soon.
constexpr int kBackoffStepMs = 50;

// Failed attempts per file, shared by every download thread: a file handed back may
// be taken by any of them.
QBasicMutex g_failuresMutex;
QHash<QString, int> g_failedAttempts;
}

int VYGameFileDownloadThread::noteFailedAttempt(const QString &dest)
{
    int failures = 0;
    {
        QMutexLocker locker(&g_failuresMutex);
        failures = ++g_failedAttempts[dest];
    }
    qint64 delay = s_retryBackoffBaseMs;
    for (int i = 1; i < failures && delay < s_retryBackoffMaxMs; ++i)
        delay *= 2;
    return int(qMin<qint64>(delay, s_retryBackoffMaxMs));
}

void VYGameFileDownloadThread::clearFailedAttempts(const QString &dest)
{
    QMutexLocker locker(&g_failuresMutex);
    g_failedAttempts.remove(dest);
}

VYGameFileDownloadThread::VYGameFileDownloadThread(int index, QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("thread:VY-Game-Down-%1").arg(index));
    moveToThread(this);
}

VYGameFileDownloadThread::~VYGameFileDownloadThread()
{
    m_enableDownload.store(false);
    if (isRunning()) {
        // Cut a running transfer short in its own thread; its entry goes back to the queue.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_transferEnded) {
                    handBackCurrentEntry();
                    stopDownload();
                }
            },
            Qt::QueuedConnection);
        wait();
    }
}

void VYGameFileDownloadThread::enableDownload(bool enable)
{
    bool startRun = false;
    {
        QMutexLocker locker(&m_runMutex);
        m_enableDownload.store(enable);
        if (enable) {
            // A loop that is ending goes round again; one that has ended is started anew.
            m_rerunRequested = true;
            startRun = !m_loopActive;
            m_loopActive = true;
        }
    }
    if (startRun) {
        // A run that has decided to end only releases its client now.
        wait();
        start(QThread::InheritPriority);
    }
    VY_LOG_I("%s, enable:%d,isRunning:%d", qUtf8Printable(objectName()), enable ? 1 : 0, isRunning() ? 1 : 0);
}

void VYGameFileDownloadThread::run()
{
    do {
        runQueueLoop();
        if (s_endOfRunPauseMs > 0)
            msleep(s_endOfRunPauseMs);
    } while (continueRun());
    // The client belongs to this thread: it goes before the thread ends.
    m_client.reset();
}

bool VYGameFileDownloadThread::continueRun()
{
    QMutexLocker locker(&m_runMutex);
    if (m_enableDownload.load() && m_rerunRequested) {
        m_rerunRequested = false;
        return true;
    }
    m_loopActive = false;
    return false;
}

void VYGameFileDownloadThread::runQueueLoop()
{
    {
        QMutexLocker locker(&m_runMutex);
        m_rerunRequested = false;
    }
    if (!m_enableDownload.load()) {
        VY_LOG_I("%s,m_enableDownload:%d", qUtf8Printable(objectName()), 0);
        return;
    }
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    if (cacheDir.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("game cache dir is null", -1);
        return;
    }
    VY_LOG_I("running--->%s,enable:%d,isDowing:%d", qUtf8Printable(objectName()), m_enableDownload.load() ? 1 : 0,
             isDowning ? 1 : 0);
    while (m_enableDownload.load()) {
        if (!downloadNextEntry(cacheDir))
            break;
    }
    VY_LOG_W("%s: end download", qUtf8Printable(objectName()));
}

bool VYGameFileDownloadThread::downloadNextEntry(const QString &cacheDir)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    if (data->getModeCount() == 0) {
        if (!isDowning) {
            VY_LOG_I("%s break", qUtf8Printable(objectName()));
            return false;
        }
        VY_LOG_I("wait for all finished");
        msleep(s_queueBusyWaitMs);
        return true;
    }
    std::unique_ptr<VYGameFileMode> entry = data->getMode();
    if (!entry) {
        VY_LOG_I("thread:%s, getMode empty!!!", qUtf8Printable(objectName()));
        msleep(s_takeMissedWaitMs);
        return true;
    }
    qint64 cachedSize = 0;
    if (prepareEntry(entry, cacheDir) && resumeOrDropCache(entry, cachedSize))
        transferEntry(std::move(entry), cachedSize);
    return true;
}

bool VYGameFileDownloadThread::prepareEntry(std::unique_ptr<VYGameFileMode> &entry, const QString &cacheDir)
{
    m_simplePath = entry->dest;
    if (m_simplePath.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("unvalid mode, file path is null", -1);
        entry.reset();
        return false;
    }
    QString localPath;
    // Only through real folders of the cache: a link placed below it is replaced.
    if (!VYFileUtil::prepareRealFilePath(cacheDir, m_simplePath, &localPath)) {
        VY_LOG_E("create %s fail", qUtf8Printable(m_simplePath));
        entry.reset();
        return false;
    }
    if (entry->checkCacheFile()) {
        VY_LOG_I("%s:file did download, %s", qUtf8Printable(objectName()), qUtf8Printable(m_simplePath));
        reportFinished(m_simplePath, entry->size);
        entry.reset();
        return false;
    }
    VY_LOG_I("%s:unvalid file:%s,fileDir:%s,m_simplePath:%s", qUtf8Printable(objectName()),
             qUtf8Printable(m_simplePath), qUtf8Printable(cacheDir), qUtf8Printable(m_simplePath));
    m_localFilePath = localPath;
    return true;
}

bool VYGameFileDownloadThread::resumeOrDropCache(std::unique_ptr<VYGameFileMode> &entry, qint64 &cachedSize)
{
    cachedSize = VYGameFileHelper::getGameFileCacheSize(m_simplePath);
    if (cachedSize >= entry->size) {
        // As large as the file or larger, and still not valid: it can only be wrong.
        VY_LOG_E("%s size unvalid, start remove", qUtf8Printable(m_simplePath));
        entry->deleteCacheFile();
        entry->doneSize = 0;
        VYGameFileDataManager::instance()->pushMode(std::move(entry));
        emit downloadReceiveSize(m_lastChunkSize, 0);
        VY_LOG_I("file error: receiveSize:%lld,receiveTotalSize:%lld", static_cast<long long>(m_lastChunkSize),
                 static_cast<long long>(m_receivedTotal));
        msleep(s_badCacheWaitMs);
        return false;
    }
    VY_LOG_I("%s,localTmpDir:%s,existSize:%lld,destSize:%lld,", qUtf8Printable(objectName()),
             qUtf8Printable(m_localFilePath), static_cast<long long>(cachedSize), static_cast<long long>(entry->size));
    msleep(s_beforeStartWaitMs);
    entry->doneSize = cachedSize;
    return true;
}

void VYGameFileDownloadThread::transferEntry(std::unique_ptr<VYGameFileMode> entry, qint64 cachedSize)
{
    const QString url = entry->getCdnUrl();
    if (url.isEmpty()) {
        VY_LOG_E("file url is null, %s", qUtf8Printable(m_simplePath));
        return;
    }
    m_currentEntry = std::move(entry);
    m_transferFailed = false;
    // Each transfer is waited for by a loop of its own: an end that came before the
    // wait, or a stop of an earlier transfer, can never cut this one short.
    QEventLoop loop;
    m_transferLoop = &loop;
    m_transferEnded = false;
    const int started = startDownload(url, cachedSize);
    if (started == VYHttpOpenFileError) {
        // Something that cannot be opened holds the copy's place, or stands on its way:
        // no attempt can open it until the user repairs it. The failure handler has
        // reported it.
        m_transferLoop = nullptr;
        giveUpEntry(std::move(m_currentEntry), m_client->openErrorCode());
        return;
    }
    if (started != 0) {
        // Unless the failure handler has already given it back.
        handBackCurrentEntry();
        m_transferLoop = nullptr;
        msleep(s_startFailedWaitMs);
        return;
    }
    if (!m_transferEnded)
        loop.exec();
    m_transferLoop = nullptr;
    if (m_transferFailed)
        handBackFailedEntry();
}

void VYGameFileDownloadThread::handBackFailedEntry()
{
    if (!m_currentEntry)
        return;
    const int backoffMs = noteFailedAttempt(m_currentEntry->dest);
    VY_LOG_I("%s:%s failed, next attempt in %d ms", qUtf8Printable(objectName()), qUtf8Printable(m_currentEntry->dest),
             backoffMs);
    waitWhileEnabled(backoffMs);
    handBackCurrentEntry();
}

void VYGameFileDownloadThread::waitWhileEnabled(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (m_enableDownload.load() && clock.elapsed() < ms)
        msleep(quint32(qBound<qint64>(1, ms - clock.elapsed(), kBackoffStepMs)));
}

void VYGameFileDownloadThread::giveUpEntry(std::unique_ptr<VYGameFileMode> entry, int openErrorCode)
{
    if (!entry)
        return;
    VY_LOG_E("%s:%s download failed, not tried again", qUtf8Printable(objectName()), qUtf8Printable(entry->dest));
    emit downloadFailed(entry->dest, m_localFilePath, openErrorCode);
}

void VYGameFileDownloadThread::reportFinished(const QString &dest, qint64 size)
{
    clearFailedAttempts(dest);
    emit didDownloadFinished(dest, size);
}

int VYGameFileDownloadThread::startDownload(const QString &url, qint64 offset)
{
    if (url.isEmpty() || offset < 0)
        return -1;
    m_client.reset();
    m_client = std::make_unique<VYClientDownload>(url);
    resetCounters();
    connect(m_client.get(), &VYClientDownload::vyError, this, &VYGameFileDownloadThread::onTransferError);
    connect(m_client.get(), &VYClientDownload::vyFinished, this, &VYGameFileDownloadThread::onTransferFinished);
    connect(m_client.get(), &VYClientDownload::vyProgress, this, &VYGameFileDownloadThread::onTransferProgress);
    if (m_currentEntry)
        m_client->setExpectedBytes(m_currentEntry->size - offset);
    isDowning = true;
    m_transferEnded = false;
    const int result = m_client->download(offset, m_localFilePath, 0);
    if (result == 0)
        return 0;
    VY_LOG_E("error : %s,isDowning:%d", qUtf8Printable(m_localFilePath), isDowning ? 1 : 0);
    // A start that reported nothing leaves nothing to wait for either.
    if (!m_transferEnded)
        stopDownload();
    // An open that may pass is retried like any other failed start.
    const bool placeUnusable =
        result == VYHttpOpenFileError && VYPlatformFile::isUnusablePlaceError(m_client->openErrorCode());
    return placeUnusable ? VYHttpOpenFileError : -1;
}

void VYGameFileDownloadThread::onTransferProgress(qlonglong size)
{
    m_lastChunkSize = size;
    m_receivedTotal += size;
    emit downloadReceiveSize(size, size);
    if (!m_enableDownload.load()) {
        handBackCurrentEntry();
        stopDownload();
        return;
    }
    requestDiskCheck();
}

void VYGameFileDownloadThread::onTransferError(int nCode, const QString &errorMessage)
{
    if (m_transferEnded)
        return;
    if (nCode == VYHttpDiskFull) {
        // Retrying cannot help: this thread stops, and the manager stops the rest.
        VYEventReport::reportSelfErrorMessage(
            QStringLiteral("%1,download stopped, %2").arg(objectName(), errorMessage).toUtf8().constData(), -1);
        m_enableDownload.store(false);
        handBackCurrentEntry();
        stopDownload();
        emit diskFull();
        return;
    }
    if (nCode == VYHttpOverTime) {
        sendCdnTimeoutEvent(VYHttpOverTime, errorMessage);
        VY_LOG_E("%s,download overtime:%s", qUtf8Printable(objectName()), qUtf8Printable(errorMessage));
    } else {
        const QString message = QStringLiteral("%1,download connect fail, %2,code:%3")
                                    .arg(objectName(), errorMessage, QString::number(nCode));
        VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
    }
    m_transferFailed = true;
    stopDownload();
}

void VYGameFileDownloadThread::onTransferFinished(int code, int vyCode)
{
    if (m_transferEnded)
        return;
    if (m_currentEntry) {
        const QString dest = m_currentEntry->dest;
        VY_LOG_I("%s:%s,download finished code=%d,vyCode=%d", qUtf8Printable(objectName()), qUtf8Printable(dest), code,
                 vyCode);
        if (vyCode == VYHttpOverTime)
            sendCdnTimeoutEvent(code, dest);
        if (m_currentEntry->checkCacheFile()) {
            reportFinished(dest, m_currentEntry->size);
            m_currentEntry.reset();
        } else {
            // A whole answer that is wrong is useless; a wrong part may still be resumed.
            if (code != kPartialContent)
                m_currentEntry->deleteCacheFile();
            m_currentEntry->doneSize = 0;
            m_transferFailed = true;
        }
    }
    stopDownload();
}

void VYGameFileDownloadThread::stopDownload()
{
    isDowning = false;
    m_transferEnded = true;
    if (m_client)
        m_client->abort();
    if (m_transferLoop)
        m_transferLoop->quit();
}

void VYGameFileDownloadThread::resetCounters()
{
    m_lastChunkSize = 0;
    m_receivedTotal = 0;
}

void VYGameFileDownloadThread::handBackCurrentEntry()
{
    if (m_currentEntry)
        VYGameFileDataManager::instance()->pushMode(std::move(m_currentEntry));
    m_currentEntry.reset();
}

void VYGameFileDownloadThread::requestDiskCheck()
{
    // The low-disk window is a widget: the check runs in the GUI thread, posted at
    // most once per throttle window.
    VYDiskAlert::requestCheck();
}

void VYGameFileDownloadThread::sendCdnTimeoutEvent(int code, const QString &message)
{
    auto *record =
        new VYTrackData(VYTrackEventId::ConnectCdnTimeout, VYTrackEventId::name(VYTrackEventId::ConnectCdnTimeout));
    record->setCodeMessage(code, message);
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
