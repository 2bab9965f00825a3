/*
 * Turns the launcher index into an update offer and the accepted offer into a downloaded
 * installer. addRemoteVersionData() fills the releases and switches, so it has to come before the
 * version decision and the background check that read them. The decision, taken at once or after
 * the gray list's reply, sets bOption, which picks the release that later calls work on.
 * startDownload() runs a CDN trial, and a trial that ends incomplete hands its model to
 * startDownloadImpl(). Worker signals are queued to the manager's thread and matched by trial
 * number or run count, and a timer moves m_tickBytes into downloadSize under m_mutex.
 */
#include "Update/VYUpdateManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Model/VYCDNData.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "System/VYSystemDevice.h"
#include "Thread/VYAnimateBgUpdateThread.h"
#include "Thread/VYRequestThread.h"
#include "Thread/VYUpdateCDNCheckThread.h"
#include "Thread/VYUpdateThread.h"
#include "Update/GrayInstallerList.h"
#include "Update/RemoteVersion.h"
#include "Update/VYAnimateBgManager.h"
#include "Update/VYReleaseChoice.h"

#include <QMutexLocker>
#include <QTimer>

#include <memory>
#include <new>

namespace {
constexpr int kMaxGrayRetries = 5;
}

VYUpdateManager *VYUpdateManager::instance()
{
    return VYSingleton<VYUpdateManager>::instance();
}

VYUpdateManager::VYUpdateManager()
    : m_progressTimer(new QTimer(this))
{
    // The timer is only wired here; startDownload() starts it, so no tick runs before a download
    // is asked for.
    connect(m_progressTimer, &QTimer::timeout, this, &VYUpdateManager::handleProgressTick);
}

VYUpdateManager::~VYUpdateManager()
{
    // release() has to run first: it waits for the background thread but leaves the object, and a
    // QThread must not be destroyed while it runs. Deleting a null pointer does nothing when that
    // thread was not created.
    release();
    delete m_animateBgThread;
}

// ---- the launcher index and the version decision ----

int VYUpdateManager::addRemoteVersionData(const QString &text)
{
    RemoteVersion reader;
    // The current settings go in first, so one that the reader leaves untouched comes back
    // unchanged. They are copied back only after a successful read; a failed one keeps the four
    // old values.
    reader.crashInitSwitch = crashInitSwitch;
    reader.animateBgSwitch = animateBgSwitch;
    reader.graySwitch = graySwitch;
    reader.grayUrl = grayUrl;
    if (reader.read(text, &m_defaultRelease, &m_optionalRelease) != 0)
        return -1;
    crashInitSwitch = reader.crashInitSwitch;
    animateBgSwitch = reader.animateBgSwitch;
    graySwitch = reader.graySwitch;
    grayUrl = reader.grayUrl;
    // The default release may have been re-filled: its old CDN records are gone.
    refreshAnimateBgCdnList();
    // An empty object too: the model reports each key it lacks.
    if (reader.hasAnimateBackground)
        m_animateBgModel.setData(&reader.animateBackground);
    return 0;
}

// The list borrows raw pointers from the shared records of m_defaultRelease and owns nothing. It
// must be rebuilt after each re-fill of that release, before the list is used again.
void VYUpdateManager::refreshAnimateBgCdnList()
{
    m_animateBgModel.cdnList.clear();
    for (const std::shared_ptr<VYCDNData> &cdn : m_defaultRelease.cdnEntries())
        m_animateBgModel.cdnList.append(cdn.get());
}

void VYUpdateManager::handleCheckGrayDownload()
{
    // Only the value 1 asks the gray list; 0, 2 or a negative value goes straight to the version
    // decision.
    if (graySwitch == 1)
        checkIsNeedGray();
    else
        checkInstallerVersion();
    VY_LOG_I("GraySwitch:%d", graySwitch);
}

// Gives -1 for an empty address or a refused request. Neither case leads to a retry, because
// retries start only from a reply that carries an error.
int VYUpdateManager::checkIsNeedGray()
{
    const QUrl url = GrayInstallerList::requestUrl(grayUrl, VYSystemDevice::instance()->getDid(),
                                                   VYAppInfo::instance()->getGameId(),
                                                   VYAppInfo::instance()->getAppId());
    VY_LOG_I("ready to request GrayInstallerList: %s", qUtf8Printable(url.toString()));
    if (url.isEmpty()) {
        VY_LOG_I("request GrayInstaller error:%d", -1);
        VYEventReport::reportSelfErrorMessage("gray installer list not requested, its address is not trusted", -1);
        return -1;
    }
    auto *request = new (std::nothrow) VYRequestThread;
    if (!request) {
        VY_LOG_I("reuqestGrayInstallerThread is nullptr");
        return 0;
    }
    // The manager keeps no pointer to the request: the thread object deletes itself once its run
    // has finished. Both connections are made before start(), so no reply can be missed.
    connect(request, &QThread::finished, request, &QObject::deleteLater);
    connect(request, &VYRequestThread::requestFinished, this, &VYUpdateManager::handleGrayReply);
    const int result = request->setGetRequest(url.toString(QUrl::FullyEncoded), nullptr);
    if (result != 0) {
        // This thread was not started, so QThread::finished will not come and the deleteLater()
        // connection cannot free it.
        delete request;
        VY_LOG_I("request GrayInstaller error:%d", result);
        return -1;
    }
    request->start();
    return 0;
}

void VYUpdateManager::handleGrayReply(int error, const QString &data)
{
    VY_LOG_I("error:%d,tryGrayCount:%d", error, tryGrayCount);
    if (error != 0) {
        scheduleGrayRetry();
        return;
    }
    VY_LOG_I("*****************:%s", qUtf8Printable(data));
    QString grayData;
    // The flag starts as false, so a reply that does not set it leads to a decision on the
    // releases already held.
    bool isGray = false;
    getGrayInstallerJsonData(data, grayData, isGray);
    // Gray data re-fills the releases before the decision below reads them. If it cannot be read,
    // the method ends without a decision.
    if (isGray && addRemoteVersionData(grayData) != 0) {
        VY_LOG_I("fail to parse Gray RemoteVersion : %s", qUtf8Printable(data));
        return;
    }
    checkInstallerVersion();
    VY_LOG_I("bSupportGray:%d", isGray ? 1 : 0);
}

void VYUpdateManager::scheduleGrayRetry()
{
    if (tryGrayCount >= kMaxGrayRetries) {
        VY_LOG_I("gray installer list given up after %d retries", tryGrayCount);
        return;
    }
    // The delay grows by one unit per retry: with a unit of 1000 ms the waits are 1, 2, 3, 4 and 5
    // seconds, and a sixth failure gives up above. A negative count is treated as 0, so the delay
    // cannot be negative.
    tryGrayCount = tryGrayCount < 0 ? 1 : tryGrayCount + 1;
    const int delayMs = tryGrayCount * s_grayRetryUnitMs;
    VY_LOG_I("gray installer list retry in %d ms", delayMs);
    // With the manager as context object, the pending call is dropped if the manager is destroyed
    // first.
    QTimer::singleShot(delayMs, this, [this] { checkIsNeedGray(); });
}

int VYUpdateManager::getGrayInstallerJsonData(const QString &reply, QString &data, bool &isGray)
{
    return GrayInstallerList::parse(reply, &data, &isGray);
}

void VYUpdateManager::checkInstallerVersion()
{
    switch (VYReleaseChoice::choose(QLatin1String(kOwnVersion), m_defaultRelease, m_optionalRelease)) {
    case VYReleaseChoice::Optional:
        offerSelected(true);
        break;
    case VYReleaseChoice::Default:
        offerSelected(false);
        break;
    case VYReleaseChoice::None:
        break;
    }
}

// Asks about the default release alone, so a newer optional release does not come up again here.
void VYUpdateManager::checkIsNeedUpdateDefaultVersion()
{
    if (VYReleaseChoice::defaultIsNewer(QLatin1String(kOwnVersion), m_defaultRelease))
        offerSelected(false);
}

void VYUpdateManager::offerSelected(bool optional)
{
    // Must be set before the signal: selected() reads it for the changelog, and a receiver asking
    // for the version, size or cache path must get the release being offered.
    bOption = optional;
    emit updateSelf(optional, selected().changelog);
}

// ---- the selected release ----

const VYUpdateModel &VYUpdateManager::selected() const
{
    return bOption ? m_optionalRelease : m_defaultRelease;
}

VYUpdateModel *VYUpdateManager::selectedRelease()
{
    return bOption ? &m_optionalRelease : &m_defaultRelease;
}

QString VYUpdateManager::getSelectedVersion() const
{
    return selected().version;
}

QString VYUpdateManager::getInstallerCachePath()
{
    return selectedRelease()->getCachePath();
}

bool VYUpdateManager::checkCachedInstallerMd5()
{
    // Any result other than CacheValid counts as no usable installer.
    return selectedRelease()->checkCacheFile() == VYUpdateModel::CacheValid;
}

qint64 VYUpdateManager::getSelectedInstallerSize() const
{
    return selected().installerSize;
}

bool VYUpdateManager::isCrashInitOn() const
{
    return crashInitSwitch == 1;
}

bool VYUpdateManager::isAnimateBgOn() const
{
    return animateBgSwitch == 1;
}

// ---- the installer download: CDN trial ----

void VYUpdateManager::startDownload()
{
    m_downloadState = VYUpdateProgress::Download::Running;
    // A paused trial may not have reported its end yet: it is dropped, not reused,
    // or the new start would only see the old trial end as canceled.
    if (m_cdnCheckThread && m_trialCanceled)
        dropCdnCheckThread();
    // A trial that is still held and not canceled is kept, so a second call does not open a second
    // trial; it only makes sure that the timer ticks.
    if (!m_cdnCheckThread) {
        // Two writers on one cache file must never overlap.
        stopDownloadRun();
        createCdnCheckThread();
    }
    if (m_progressTimer && !m_progressTimer->isActive())
        m_progressTimer->start(s_tickMs);
}

void VYUpdateManager::createCdnCheckThread()
{
    m_cdnCheckThread = new VYUpdateCDNCheckThread(selectedRelease());
    m_trialCanceled = false;
    // Each handler captures its trial's number by value. If trial 1 is dropped and trial 2
    // started, a late signal of trial 1 compares 1 with 2 and does nothing. The null check in the
    // handler covers the time when no trial is held.
    const quint64 number = ++m_trialNumber;
    auto ofThisTrial = [this, number](auto handler) {
        return [this, number, handler](auto... arguments) {
            if (m_cdnCheckThread && number == m_trialNumber)
                (this->*handler)(arguments...);
        };
    };
    connect(m_cdnCheckThread, &VYUpdateCDNCheckThread::didFinish, this,
            ofThisTrial(&VYUpdateManager::handleTrialFinished), Qt::QueuedConnection);
    connect(m_cdnCheckThread, &VYUpdateCDNCheckThread::downloadReceiveSize, this,
            ofThisTrial(&VYUpdateManager::addTickBytes), Qt::QueuedConnection);
    connect(m_cdnCheckThread, &VYUpdateCDNCheckThread::resetDownloadProgress, this,
            ofThisTrial(&VYUpdateManager::resetDownloadProgress), Qt::QueuedConnection);
    m_cdnCheckThread->start();
}

// Ends the trial and blocks until its thread has returned. The order matters: disconnecting first
// stops further reports, and waiting before the delete keeps a running QThread from being
// destroyed.
void VYUpdateManager::dropCdnCheckThread()
{
    if (!m_cdnCheckThread)
        return;
    m_cdnCheckThread->disconnect(this);
    m_cdnCheckThread->cancel();
    m_cdnCheckThread->wait();
    delete m_cdnCheckThread;
    m_cdnCheckThread = nullptr;
}

void VYUpdateManager::handleTrialFinished(VYUpdateModel *model, bool complete, bool canceled)
{
    // Forgotten before anything is emitted, so that a start from a receiver begins a
    // new trial; the old one ends right after its report.
    std::unique_ptr<VYUpdateCDNCheckThread> trial(m_cdnCheckThread);
    m_cdnCheckThread = nullptr;
    // A trial that ended on its own just before a pause counts as paused too.
    canceled = canceled || m_trialCanceled;
    qint64 downloaded;
    {
        QMutexLocker locker(&m_mutex);
        downloaded = downloadSize;
    }
    VY_LOG_I("canceled:%d, bDownloadComplete:%d,downloadSize=%lld", canceled ? 1 : 0, complete ? 1 : 0,
             static_cast<long long>(downloaded));
    // The report can arrive while the thread is still ending. Waiting here makes the delete legal
    // and makes sure the trial is over before startDownloadImpl() starts another writer on the
    // cache file.
    trial->wait();
    trial.reset();
    if (canceled)
        return;
    if (!complete) {
        startDownloadImpl(model);
        return;
    }
    // The next tick shows the whole installer held, and stops. Without a size the
    // counters already hold what the trial brought.
    m_downloadState = VYUpdateProgress::Download::Finished;
    // For an installer of 5000 bytes this sets downloadSize to 5000 and the tick bytes to 0, so
    // the next tick finds 5000 of 5000 and is complete.
    if (model && model->installerSize > 0)
        resetDownloadProgress(model->installerSize);
    emit didFinished();
}

void VYUpdateManager::addTickBytes(qint64 size)
{
    QMutexLocker locker(&m_mutex);
    m_tickBytes += size;
}

void VYUpdateManager::resetDownloadProgress(qint64 size)
{
    QMutexLocker locker(&m_mutex);
    downloadSize = size;
    m_tickBytes = 0;
}

// Asks both workers to stop and returns without waiting, so they may run on for a while. The flags
// make their queued reports stale at once, and the next startDownload() waits for them before new
// work begins.
void VYUpdateManager::cancelDownload()
{
    if (m_progressTimer && m_progressTimer->isActive())
        m_progressTimer->stop();
    if (m_downloadThread) {
        m_downloadCanceled = true;
        m_downloadThread->stop();
    }
    if (m_cdnCheckThread) {
        m_trialCanceled = true;
        m_cdnCheckThread->cancel();
    }
}

// ---- the installer download: resumed download ----

void VYUpdateManager::startDownloadImpl(VYUpdateModel *model)
{
    m_downloadState = VYUpdateProgress::Download::Running;
    {
        QMutexLocker locker(&m_mutex);
        m_tickBytes = 0;
        downloadSize = 0;
    }
    if (!model) {
        VY_LOG_I("model is null");
        return;
    }
    // The old run must be over before the reused thread is given another model. It also has to
    // come before the flags below are reset, since it sets m_downloadCanceled itself.
    stopDownloadRun();
    if (!m_downloadThread)
        createDownloadThread(model);
    else
        m_downloadThread->setModel(model);
    m_downloadCanceled = false;
    m_downloadOutcomeSent = false;
    // Counted once per start() on an idle thread, so that each start pairs with one
    // QThread::finished. A start without a count, or a count without a start, would make
    // isCurrentDownloadRun() misjudge the runs that follow.
    ++m_downloadRunsStarted;
    m_downloadThread->start();
}

void VYUpdateManager::createDownloadThread(VYUpdateModel *model)
{
    // The connections are made once, with the object; repeating them for each run would call every
    // handler several times.
    m_downloadThread = new VYUpdateThread(model);
    connect(m_downloadThread, &VYUpdateThread::progress, this, &VYUpdateManager::handleDownloadProgress,
            Qt::QueuedConnection);
    // This is the thread class's own signal for a successful download, not QThread::finished,
    // which is connected below and marks the end of a run whatever its outcome.
    connect(m_downloadThread, &VYUpdateThread::finished, this, &VYUpdateManager::handleDownloadFinished,
            Qt::QueuedConnection);
    connect(m_downloadThread, &VYUpdateThread::error, this, &VYUpdateManager::handleDownloadError,
            Qt::QueuedConnection);
    // The end of each run, after its own signals.
    connect(m_downloadThread, &QThread::finished, this, &VYUpdateManager::handleDownloadRunEnded,
            Qt::QueuedConnection);
}

// A run still going (paused, or replaced by a new start) is ended before another
// one touches the cache file; its queued signals are then stale.
void VYUpdateManager::stopDownloadRun()
{
    // A run that has already ended needs no stop, though its signals may still be queued; the run
    // counters sort those out.
    if (!m_downloadThread || !m_downloadThread->isRunning())
        return;
    m_downloadCanceled = true;
    m_downloadThread->stop();
    m_downloadThread->wait();
}

// Ends arrive in the order of the runs, so the next signal belongs to run m_downloadRunEndsSeen +
// 1. With one run started and no end seen, 0 + 1 equals 1 and the run is current. After a restart
// two are started: signals of the first give 1 against 2 and are stale, and once its end is seen 1
// + 1 matches the second.
bool VYUpdateManager::isCurrentDownloadRun() const
{
    return m_downloadThread && !m_downloadCanceled && m_downloadRunEndsSeen + 1 == m_downloadRunsStarted;
}

void VYUpdateManager::handleDownloadProgress(qint64 size)
{
    // Bytes of a replaced run would otherwise be added to the new run's total.
    if (isCurrentDownloadRun())
        addTickBytes(size);
}

void VYUpdateManager::handleDownloadFinished()
{
    if (isCurrentDownloadRun())
        reportDownloadFinished();
}

void VYUpdateManager::handleDownloadError(const QString &errorMessage)
{
    if (isCurrentDownloadRun())
        reportDownloadError(errorMessage);
}

// A run that ended without finished or error either found the cached installer
// complete and valid, or had no CDN or no address to download from.
void VYUpdateManager::handleDownloadRunEnded()
{
    // Has to be taken before the count goes up: with one run started, 0 + 1 equals 1 now, but 1 +
    // 1 would not match afterwards and the run would look stale.
    const bool current = isCurrentDownloadRun();
    ++m_downloadRunEndsSeen;
    // A run that already reported success or failure must not emit didFinished() a second time.
    if (!current || m_downloadOutcomeSent)
        return;
    VYUpdateModel *release = selectedRelease();
    const std::shared_ptr<VYCDNData> cdn = release->getCdnData();
    if (!cdn || release->getDownloadUrl(cdn.get()).isEmpty()) {
        reportDownloadError(QStringLiteral("no CDN or download address"));
        return;
    }
    VY_LOG_I("cached installer already complete");
    reportDownloadFinished();
}

void VYUpdateManager::reportDownloadFinished()
{
    // Set before the signal, so that the run's end, handled later, stays silent. The state set
    // next lets the tick of a release without a size show 100 and stop.
    m_downloadOutcomeSent = true;
    m_downloadState = VYUpdateProgress::Download::Finished;
    qint64 downloaded;
    {
        // Copied before didFinished() goes out, because a receiver may start another download and
        // reset the counter.
        QMutexLocker locker(&m_mutex);
        downloaded = downloadSize;
    }
    emit didFinished();
    VY_LOG_I("finished: %lld", static_cast<long long>(downloaded));
}

// A failure ends in the same didFinished() as a success, and that signal carries no result. A
// receiver has to check the cached installer to tell them apart.
void VYUpdateManager::reportDownloadError(const QString &errorMessage)
{
    m_downloadOutcomeSent = true;
    m_downloadState = VYUpdateProgress::Download::Failed;
    VY_LOG_I("failed to Install update:%s, bOption:%d ", qUtf8Printable(errorMessage), bOption ? 1 : 0);
    auto *record = new (std::nothrow)
        VYTrackData(VYTrackEventId::StarterUpdateFail, VYTrackEventId::name(VYTrackEventId::StarterUpdateFail));
    // If the allocation failed, only the tracking report is lost; the signal below is still
    // emitted.
    if (record) {
        record->setCodeMessage(-1, QStringLiteral("download error, %1").arg(errorMessage));
        record->addParam(QStringLiteral("starter_targetVersion"), getSelectedVersion());
        VYTrackReportThread::instance()->pushReportTrackData(record);
    }
    emit didFinished();
}

// Also ends the trial and the animated background's download: no worker of the
// manager may still run while the application goes away.
void VYUpdateManager::release()
{
    // These waits block the caller until each worker has returned. The trial, download thread and
    // timer pointers become null, which is why other methods test the timer before using it.
    dropCdnCheckThread();
    if (m_downloadThread) {
        m_downloadThread->disconnect(this);
        m_downloadThread->stop();
        m_downloadThread->wait();
        delete m_downloadThread;
        m_downloadThread = nullptr;
    }
    if (m_progressTimer) {
        m_progressTimer->stop();
        // The timer is also a child of the manager; deleting it here removes it from the parent,
        // so it is not deleted twice.
        delete m_progressTimer;
        m_progressTimer = nullptr;
    }
    // The thread object stays until the destructor, and because its pointer is not cleared,
    // checkAnimateBgRes() starts no new one after this.
    if (m_animateBgThread) {
        m_animateBgThread->disconnect(this);
        m_animateBgThread->stop();
        m_animateBgThread->wait();
    }
}

// ---- the progress tick ----

void VYUpdateManager::handleProgressTick()
{
    qint64 bytes;
    {
        // Reading and clearing under one lock counts each byte once. The lock must end before
        // checkDownloadSpeed(), which takes the same non-recursive mutex and would otherwise block
        // forever.
        QMutexLocker locker(&m_mutex);
        bytes = m_tickBytes;
        m_tickBytes = 0;
    }
    checkDownloadSpeed(bytes);
}

void VYUpdateManager::checkDownloadSpeed(qint64 bytes)
{
    // Zero is let through on purpose: a stalled download still sends a tick, with speed "0K" and
    // no time left.
    if (bytes < 0)
        return;
    qint64 downloaded;
    {
        // The lock covers only the counters and is gone before the signal, since a receiver may
        // call a method that locks again. With 700 bytes held, 300 new ones and a size of 1000,
        // the total becomes 1000 and the tick is complete.
        QMutexLocker locker(&m_mutex);
        downloadSize += bytes;
        m_tickBytes = 0;
        downloaded = downloadSize;
    }
    VY_LOG_I("%lld", static_cast<long long>(downloaded));
    const VYUpdateProgress tick = VYUpdateProgress::of(bytes, downloaded, getSelectedInstallerSize(), m_downloadState);
    emit didDownladoSize(tick.value, tick.spaceValue, tick.leftTime, tick.speed);
    // Completion only stops the timer here; didFinished() comes from the trial and download
    // handlers.
    if (tick.complete) {
        VY_LOG_W("update finished");
        if (m_progressTimer)
            m_progressTimer->stop();
    }
}

// ---- the animated background ----

void VYUpdateManager::checkAnimateBgRes()
{
    // Any value but 1 means off: the saved configuration is removed, and receivers are told at
    // once with a false result and an empty path.
    if (animateBgSwitch != 1) {
        VYAnimateBgManager::instance()->removeAnimateBgConfigFile();
        emit didDownloadAnimationRes(false, QString(), m_animateBgModel.frameRate, m_animateBgModel.durationInSecond);
        VY_LOG_I("AnimateSwitch:%d", animateBgSwitch);
        return;
    }
    VYAnimateBgManager::instance()->saveAnimateConfigFile(m_animateBgModel.frameRate,
                                                          m_animateBgModel.durationInSecond, m_animateBgModel.md5);
    // The pointer stays set after the first start, so a manager downloads the background once at
    // most, while the configuration above is saved again on each call.
    if (m_animateBgThread)
        return;
    m_animateBgThread = new VYAnimateBgUpdateThread;
    connect(m_animateBgThread, &VYAnimateBgUpdateThread::downloadFinshed, this,
            &VYUpdateManager::handleAnimateBgDownloaded, Qt::QueuedConnection);
    // The thread keeps its own copy: a later re-fill of the model cannot reach it.
    m_animateBgThread->setModel(&m_animateBgModel);
    m_animateBgThread->start();
}

void VYUpdateManager::handleAnimateBgDownloaded(bool bSuccess, const QString &strFilePath)
{
    VY_LOG_I("download animateBg Res:%d,durationInSecond:%d,FrameRate:%d,path:%s", bSuccess ? 1 : 0,
             m_animateBgModel.durationInSecond, m_animateBgModel.frameRate, qUtf8Printable(strFilePath));
    // The path comes from the thread, but the frame rate and duration are read from the manager's
    // model as it stands now.
    emit didDownloadAnimationRes(bSuccess, strFilePath, m_animateBgModel.frameRate, m_animateBgModel.durationInSecond);
}
