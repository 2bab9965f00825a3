/*
 * Drives a game download: a start checks the folders, starts a periodic tick, then runs a CDN
 * trial or switches the download threads on at once. The threads report bytes and finished files
 * through signals, and each tick turns the byte counters into speed, progress and time left for
 * the panel. A finished file raises the local size, and once that reaches the total the done
 * signal goes out. Scans use the same m_progressBytes counter, so resetProgress has to run between
 * a scan and a download that should count from zero.
 */
#include "Game/VYGameDownManager.h"

#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileDownloadThread.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFilePreference.h"
#include "File/VYFileUtil.h"
#include "File/VYGameDownloadParams.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformClock.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "Report/VYEventReport.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/Home/Log/VYLogDialog.h"
#include "Widget/VYUIManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
constexpr int kMaxDownloadThreads = 4;
// addCheckProgress sends its non-final signals at least this far apart, however many files are
// checked in between.
constexpr quint32 kCheckEmitIntervalMs = 500;
// A running download stores its time on every 61st call of flushDownloadTime.
constexpr int kFlushCallsPerStore = 60;
// When the byte counter reaches the total while files remain, it is pulled back to this share:
// with a total of 1,000,000 it becomes 999,900.
constexpr double kProgressCapRatio = 0.9999;
constexpr float kDownloadProgressCap = 99.99f;
constexpr float kCheckProgressCap = 99.999f;
const char *const kDownloadTimeKey = "downloadTime";

qint64 nowMsSinceEpoch()
{
    return VYPlatformClock::currentDateTime().toMSecsSinceEpoch();
}

QString formattedSize(qint64 size)
{
    QString text;
    VYFileUtil::formatSize(size, text);
    return text;
}

QString sizePairText(qint64 done, qint64 total)
{
    return QStringLiteral("%1/%2").arg(formattedSize(done), formattedSize(total));
}

void pushTrackEvent(VYTrackData *record)
{
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
}

VYGameDownManager *VYGameDownManager::instance()
{
    return VYSingleton<VYGameDownManager>::instance();
}

VYGameDownManager::VYGameDownManager()
{
    // The tick and the handlers of the threads' queued signals belong to the GUI
    // thread, even when a scan thread happens to ask for the manager first.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread() != app->thread())
        moveToThread(app->thread());
    m_infoTimer = new QTimer(this);
    connect(m_infoTimer, &QTimer::timeout, this, &VYGameDownManager::onDownloadInfoTimer);
    m_speedWindowMs = VYAppInfo::instance()->getSpeedTimeMsec();
    VY_LOG_I("speedTimeInmsec:%d", m_speedWindowMs);
}

// --- Download ---

void VYGameDownManager::startDownload(bool bContinueDownload)
{
    // Tested before anything is touched, so this refusal leaves the timer, the game status and
    // m_downloading as they were. The folder refusal below sets the status to idle and sends a
    // signal.
    if (VYGameFileMoveThread::isMoveUnderWay()) {
        VY_LOG_W("game files are being moved, download refused");
        return;
    }
    if (!prepareDownloadFolders()) {
        VY_LOG_E("start to download GameFiles refused");
        VYUIManager::instance()->setGameStatus(VYGameIdle);
        emit downloadFoldersRefused();
        return;
    }
    restartInfoTimer();
    VYUIManager::instance()->setGameStatus(VYGameDownloading);
    // Tells a fresh start from a second start during a running download. The second must leave the
    // time stamp alone, or the time since the last store would be lost.
    bool wasDownloading = false;
    {
        QMutexLocker locker(&m_mutex);
        wasDownloading = m_downloading;
        m_downloading = true;
    }
    // The download time runs from here: a pause or the time between two downloads
    // is not download time.
    if (!wasDownloading) {
        m_timeStampMs = nowMsSinceEpoch();
        m_timeStampTaken = true;
    }

    const QString baseUrl = VYGameFileDataManager::instance()->getDownloadBaseUrl();
    if (baseUrl.isEmpty()) {
        // The base URL is not known yet, so the threads are created and switched on later, in
        // onCdnChosen, when the trial delivers its URL.
        checkCDNDownloadSpeed();
    } else {
        createDownloadThread();
        enableDownload(true);
    }

    const int checkFrom = VYUIManager::instance()->gameCheckStatusFrom();
    sendStartDownloadEvent(bContinueDownload, checkFrom);
    VY_LOG_I("start to download GameFiles:%s,gameStatus:%d,bContinueDownload:%d", qUtf8Printable(baseUrl), checkFrom,
             int(bContinueDownload));
}

// The install folder and the download cache folder must be apart (a move between
// them would delete the game), and the cache folder must be a real folder. A move
// removes it, and it is created only when it is first named: a later download of the
// same run (repair, update) needs it again, or no file could be placed in it.
bool VYGameDownManager::prepareDownloadFolders()
{
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    if (cacheDir.isEmpty())
        return false;
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    if (!VYSystem::checkInstallDirAgainstCache(installDir, cacheDir))
        return false;
    // isDir follows links, so on its own it would accept a symbolic link to a folder. Such a link
    // falls through to makeRealFolder, whose result decides.
    if (QFileInfo(cacheDir).isDir() && !QFileInfo(cacheDir).isSymLink())
        return true;
    const bool made = VYFileUtil::makeRealFolder(cacheDir);
    VY_LOG_I("make game cache dir:%s, result:%d", qUtf8Printable(cacheDir), made ? 1 : 0);
    return made;
}

void VYGameDownManager::restartInfoTimer()
{
    // Starting the timer only schedules it: the timeout arrives later through the event loop, so
    // onDownloadInfoTimer, which locks this same mutex, does not run inside the lock.
    QMutexLocker locker(&m_mutex);
    if (m_infoTimer->isActive()) {
        m_infoTimer->stop();
        VY_LOG_I("timer is running");
    }
    m_infoTimer->start(s_infoTimerIntervalMs);
}

// Sends at most one event: a continued repair, a continued download with its target version, or a
// new repair. A new download that is no repair sends nothing from here.
void VYGameDownManager::sendStartDownloadEvent(bool bContinueDownload, int checkFrom)
{
    const bool repair = checkFrom == VYCheckRepair;
    if (bContinueDownload && repair) {
        pushTrackEvent(new VYTrackData(VYTrackEventId::StarterFixDownContinue, QStringLiteral("starter_fix_down_continue")));
    } else if (bContinueDownload) {
        auto *record = new VYTrackData(VYTrackEventId::StarterGameDownRebegin, QStringLiteral("starter_game_down_rebegin"));
        record->addParam(QStringLiteral("game_targetversion"), VYGameFileDataManager::instance()->getRemoteVersion());
        pushTrackEvent(record);
    } else if (repair) {
        pushTrackEvent(new VYTrackData(VYTrackEventId::StarterFixDownBegin, QStringLiteral("starter_fix_down_begin")));
    }
}

// The threads are switched off before the time is stored, because flushDownloadTime obeys force
// only once m_downloading is false. In the other order the last stretch of download time would
// usually stay unsaved. The tick timer keeps running; stopDownloadInfoTimer ends it separately.
void VYGameDownManager::stopDownload()
{
    VY_LOG_I("stop download Game");
    VYUIManager::instance()->setGameStatus(VYGameIdle);
    enableDownload(false);
    flushDownloadTime(true);
    resetSpeed();
}

void VYGameDownManager::onDiskFull()
{
    {
        QMutexLocker locker(&m_mutex);
        // The other threads meet the same full disk: the first report is enough.
        if (!m_downloading)
            return;
    }
    VY_LOG_E("disk is full, download stopped");
    // Called after the lock above is released, since stopDownload reaches enableDownload, which
    // takes the same non-recursive mutex.
    stopDownload();
    // The notice is a window: only where there is a GUI.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !app->inherits("QApplication"))
        return;
    VYDiskAlert *alert = VYDiskAlert::instance();
    alert->show();
    alert->activateWindow();
}

// Ends the tick only: the threads are not switched off, and bytes they report wait in the counters
// until a tick reads them.
void VYGameDownManager::stopDownloadInfoTimer()
{
    QMutexLocker locker(&m_mutex);
    m_infoTimer->stop();
    VY_LOG_I("stop timer");
}

void VYGameDownManager::onInstallPathRedirected()
{
    VYUIManager::instance()->showPage(VYPageCheck);
    if (VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckExistingFolder) != 0)
        VYEventReport::reportSelfErrorMessage("redirect path error, check local file error", -1);
}

// One trial runs at a time. A call during a running trial counts as success, and the result of
// that trial reaches onCdnChosen for both callers.
int VYGameDownManager::checkCDNDownloadSpeed()
{
    if (isCdnTrialRunning())
        return 0;
    VY_LOG_I("start check cdn");
    VYCDNHelperTHread *trial = newCdnTrialThread();
    if (!trial)
        return -1;
    // newCdnTrialThread has already scheduled the previous trial for deletion, so the pointer must
    // be replaced before control returns to the event loop. Otherwise isCdnTrialRunning would ask
    // a deleted object.
    m_trialThread = trial;
    startCdnTrialThread(trial);
    return 0;
}

void VYGameDownManager::onCdnChosen(const QString *url)
{
    if (!url || url->isEmpty()) {
        VYEventReport::reportSelfErrorMessage("check cdn error, null of url", -1);
        VY_LOG_E("*******notice: cdn address is null!!!");
        return;
    }
    // Set before the threads are switched on below, since a start without a base URL came here for
    // this value.
    VYGameFileDataManager::instance()->setCdnUrl(*url);
    createDownloadThread();
    bool downloading = false;
    {
        QMutexLocker locker(&m_mutex);
        downloading = m_downloading;
    }
    // A download stopped during the trial keeps its threads switched off.
    enableDownload(downloading);
}

// Tops the threads up to min(files, 4): a later start with more files gets more threads.
void VYGameDownManager::createDownloadThread()
{
    int existing = 0;
    {
        QMutexLocker locker(&m_mutex);
        existing = m_downloadThreads.size();
    }
    const bool firstTime = existing == 0;
    VY_LOG_I("isFirstTime:%d", int(firstTime));

    const int fileCount = VYGameFileDataManager::instance()->getModeCount();
    VY_LOG_I("thread: model files nums:%d", fileCount);
    QList<VYGameFileDownloadThread *> added;
    // With 10 files and no threads yet, indexes 0 to 3 are created. With 2 files at first and 10
    // later, the later call adds only indexes 2 and 3. A smaller file count removes no thread.
    for (int index = existing; index < qMin(fileCount, kMaxDownloadThreads); ++index) {
        if (VYGameFileDownloadThread *thread = newDownloadThread(index))
            added.append(thread);
    }
    {
        QMutexLocker locker(&m_mutex);
        m_downloadThreads += added;
    }
    // Later calls that find threads do not write the preference again. If there were no files the
    // list stays empty, and the next call counts as the first once more.
    if (firstTime)
        storeInstallDirectory();
}

void VYGameDownManager::storeInstallDirectory()
{
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    // An empty path is not written, so it cannot replace a path stored earlier.
    if (installDir.isEmpty())
        return;
    if (VYFilePreference::instance()->update(QStringLiteral("installDirPath"), installDir) != 0)
        VYEventReport::reportSelfErrorMessage("write game install dir fail", -1);
}

// Sets the flag and copies the thread list under the lock, then switches the threads outside it,
// so that code reached by the switch can take the mutex without locking it twice.
void VYGameDownManager::enableDownload(bool enable)
{
    QList<VYGameFileDownloadThread *> threads;
    {
        QMutexLocker locker(&m_mutex);
        m_downloading = enable;
        threads = m_downloadThreads;
    }
    VY_LOG_I("thread nums:%d", int(threads.size()));
    for (VYGameFileDownloadThread *thread : threads)
        switchDownloadThread(thread, enable);
    // A total of zero counts as not loaded yet. The time stored by earlier runs is read here so
    // that the next store adds to it instead of replacing it.
    if (enable && m_downloadTime <= 0)
        loadDownloadTime();
}

void VYGameDownManager::loadDownloadTime()
{
    QString text;
    // A failed read keeps the current total. Text that is not a number becomes 0, which is what
    // toLongLong returns for it.
    if (VYGameDownloadParams::instance()->readParams(QString::fromLatin1(kDownloadTimeKey), text) == 0)
        m_downloadTime = text.toLongLong();
}

// --- The tick ---

void VYGameDownManager::onDownloadInfoTimer()
{
    qint64 tickBytes = 0;
    QString speedText;
    {
        QMutexLocker locker(&m_mutex);
        tickBytes = m_tickBytes;
        // Emptied on every tick, unlike the speed window, which can span several ticks. This count
        // only tells flushDownloadTime whether anything arrived.
        m_tickBytes = 0;
        const quint32 now = VYCommonUtil::tickCount();
        if (m_windowStart == 0)
            m_windowStart = now;
        // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 200 it
        // gives 496 ms.
        const quint32 age = now - m_windowStart;
        // At age 0 the division is skipped and the previous speed and its text stay.
        if (age > 0) {
            // Bytes per second: 3,000,000 bytes in a window 1500 ms old give 2,000,000.
            m_speed = m_windowBytes * 1000 / age;
            VYFileUtil::formatSize(m_speed, m_speedText);
        }
        // The speed just computed still covers the whole window that ends here.
        if (qint64(age) >= m_speedWindowMs || !m_downloading) {
            // While nothing is downloading the window restarts on every tick, so idle time does
            // not lower the first speed shown after the next start.
            m_windowStart = now;
            m_windowBytes = 0;
        }
        speedText = m_speedText;
    }
    // Bytes that arrive after a stop force a store here. Both calls take the mutex themselves, so
    // they must stay outside the block above.
    flushDownloadTime(tickBytes > 0);
    caculateDownloadSpeed(speedText);
}

// Works with two counts. The local size, raised by whole finished files, decides whether files
// remain and gives the time left; m_progressBytes, raised as data arrives, moves the bar and fills
// the size text.
void VYGameDownManager::caculateDownloadSpeed(QString speedText)
{
    const qint64 total = VYGameFileManager::instance()->getTotalSize();
    const qint64 done = VYGameFileManager::instance()->getLocalSize();
    QString leftTime;
    float progress = 0;
    qint64 progressBytes = 0;
    if (done < total) {
        leftTime = leftTimeText(done, total);
        progress = downloadProgress(total);
        // Locked only now because leftTimeText and downloadProgress take this mutex themselves.
        // The counter is read after downloadProgress, which may have pulled it back, so that the
        // size text matches the bar.
        QMutexLocker locker(&m_mutex);
        progressBytes = m_progressBytes;
    } else {
        VY_LOG_I("doneSize = %lld, total:%lld", done, total);
        leftTime = QStringLiteral("00:00:00");
        QMutexLocker locker(&m_mutex);
        // In this branch done has reached total, so the minimum is total and the text reads
        // total/total, even if the received bytes added up to something else.
        m_progressBytes = qMin(done, total);
        progressBytes = m_progressBytes;
        progress = 100;
    }
    emit updateDownloadUISpeed(progress, speedText, leftTime, sizePairText(progressBytes, total));
}

QString VYGameDownManager::leftTimeText(qint64 done, qint64 total)
{
    qint64 speed = 0;
    {
        QMutexLocker locker(&m_mutex);
        speed = m_speed;
    }
    // Prevents a division by zero below: with no speed there is no estimate, so dashes are shown.
    if (speed <= 0)
        return QStringLiteral("--:--:--");
    const qint64 left = total - done;
    quint32 seconds = quint32(left / speed);
    if (total > 0 && left % total != 0)
        ++seconds;
    QString text;
    VYCommonUtil::formatHms(text, seconds);
    return text;
}

float VYGameDownManager::downloadProgress(qint64 total)
{
    if (total <= 0)
        return 0;
    QMutexLocker locker(&m_mutex);
    // While files remain the bar never shows complete.
    if (m_progressBytes >= total)
        m_progressBytes = qint64(total * kProgressCapRatio);
    const float progress = float(100.0 * double(m_progressBytes) / double(total));
    // Needed besides the pull-back above, because the float can round up: 999,999,999 of
    // 1,000,000,000 bytes is 99.9999999 percent, which becomes 100 as a float.
    return progress >= 100 ? kDownloadProgressCap : progress;
}

// --- Counting ---

void VYGameDownManager::addProgressDownloadSize(qint64 size, qint64 progressValue)
{
    // A size of zero or less drops the whole call, progressValue included.
    if (size <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    m_tickBytes += size;
    m_windowBytes += size;
    // progressValue may be negative and take the bar back while size still counts toward the
    // speed. With 300 counted, a value of -500 gives -200, which is then raised to 0.
    m_progressBytes += progressValue;
    if (m_progressBytes < 0) {
        VY_LOG_I("**********totaldownloadSize:%lld", m_progressBytes);
        m_progressBytes = 0;
    }
}

void VYGameDownManager::addDownloadFinishedFileSize(qint64 size, QString filePath)
{
    // Zero is let through: an empty file adds no bytes but may be the last one, and the
    // completeness test below must still run for it.
    if (size < 0)
        return;
    if (!filePath.isEmpty())
        VYLogDialog::instance()->addLog(QStringLiteral("%1 download finished").arg(filePath));
    VYGameFileManager *files = VYGameFileManager::instance();
    files->addLocalSize(size);
    const qint64 done = files->getLocalSize();
    const qint64 total = files->getTotalSize();
    if (done < total)
        return;
    VY_LOG_I("game download finsihed [%lld:%lld]", done, total);
    // The panel reads the stored time as soon as it hears the download is done.
    storeDownloadTime();
    // An extra tick run by hand: the panel gets 100 percent and no time left before it hears that
    // the download is done, instead of at the next timeout.
    onDownloadInfoTimer();
    emit downloadFilesDone();
}

// The file is not downloaded in this run: the user sees which one, where and why, to
// repair its place.
void VYGameDownManager::addDownloadFailedFile(QString filePath, QString cachePath, int errorCode)
{
    // Only a log entry is made. The local size is not raised for this file, so this call never
    // brings the download closer to done.
    VYLogDialog::instance()->addLog(QStringLiteral("%1 download failed, cannot open %2: %3")
                                        .arg(filePath, cachePath, qt_error_string(errorCode)));
}

// --- Download time ---

void VYGameDownManager::flushDownloadTime(bool force)
{
    // Without a stamp the time starts now, so the first store adds nothing for the time before it.
    if (!m_timeStampTaken) {
        m_timeStampMs = nowMsSinceEpoch();
        m_timeStampTaken = true;
    }
    ++m_flushCount;
    bool downloading = false;
    {
        QMutexLocker locker(&m_mutex);
        downloading = m_downloading;
    }
    // While a download runs, force is ignored and only the call count matters: at the default tick
    // of 2000 ms, 61 calls come to about 122 seconds between stores. When none runs, only force
    // stores.
    if ((downloading && m_flushCount > kFlushCallsPerStore) || (!downloading && force))
        storeDownloadTime();
}

void VYGameDownManager::storeDownloadTime()
{
    const qint64 now = nowMsSinceEpoch();
    m_flushCount = 0;
    // Adds the stretch since the stamp, and the stamp then moves to now so that no stretch counts
    // twice. A total of 60000 with a stamp 5000 ms old becomes 65000.
    if (m_timeStampTaken)
        m_downloadTime += now - m_timeStampMs;
    m_timeStampMs = now;
    m_timeStampTaken = true;
    // The whole total is written, not the last stretch, so after a failed write the next
    // successful one makes up for it.
    if (VYGameDownloadParams::instance()->updateParams(QString::fromLatin1(kDownloadTimeKey), QString::number(m_downloadTime)) != 0)
        VYEventReport::reportSelfErrorMessage("update game download time error", -1);
}

// Starts a new window too, so bytes received before the stop do not count toward the next speed.
// m_tickBytes is left for the next tick, which uses it to decide whether to store the time.
void VYGameDownManager::resetSpeed()
{
    QMutexLocker locker(&m_mutex);
    m_windowStart = VYCommonUtil::tickCount();
    m_windowBytes = 0;
    m_speed = 0;
    m_speedText = QStringLiteral("0K");
}

// --- Scan progress ---
// These run on scan threads. Their signals are emitted after the mutex is released
// (a receiver may call back); the values are copied under it.

void VYGameDownManager::addCheckedFileSize(qint64 size, qint64 totalSize)
{
    if (size <= 0 || totalSize <= 0)
        return;
    qint64 progressBytes = 0;
    {
        QMutexLocker locker(&m_mutex);
        // The same counter the download uses: unless resetProgress ran before the scan, the
        // percentage starts from the bytes of earlier work.
        m_progressBytes += size;
        progressBytes = m_progressBytes;
    }
    float progress = float(100.0 * double(progressBytes) / double(totalSize));
    // Only the percentage is capped here. The counter keeps its value, unlike in downloadProgress,
    // so the size text can show the full total.
    if (progress >= 100)
        progress = kCheckProgressCap;
    emit updateDownloadUISpeed(progress, QStringLiteral("0K"), QStringLiteral("--:--:--"),
                               sizePairText(progressBytes, totalSize));
}

void VYGameDownManager::addCheckProgress(qint64 totalCount, bool bFinal)
{
    // Held until the signal is out. Otherwise two workers could count files 10 and 11 in order,
    // yet emit them reversed, and the bar would step back. It is taken before m_mutex here and in
    // setCheckProgress; reversing one of them could deadlock. A directly connected receiver must
    // not call either method, as this mutex is still held.
    QMutexLocker order(&m_checkEmitOrderMutex);
    qint64 checked = 0;
    bool intervalPassed = false;
    {
        QMutexLocker locker(&m_mutex);
        // The final call stands for no file of its own; it reports the count as it is.
        if (!bFinal)
            ++m_checkCount;
        // The file has been counted by now, but without a total there is no percentage to send and
        // nothing to divide by.
        if (totalCount <= 0)
            return;
        checked = m_checkCount;
        const quint32 now = VYCommonUtil::tickCount();
        if (now - m_lastCheckEmit >= kCheckEmitIntervalMs) {
            m_lastCheckEmit = now;
            intervalPassed = true;
        }
    }
    const float progress = float(qMin(100.0, 100.0 * double(checked) / double(totalCount)));
    if (intervalPassed)
        emit updateCheckFilesProgressSignal(progress);
    // The last value must go out even if the previous signal was less than 500 ms ago, or the bar
    // would stop short of it.
    if (bFinal)
        emit updateCheckFilesProgressSignal(progress);
}

// Sets the count that addCheckProgress goes on from and, separately, the percentage shown now. The
// caller has to pass a matching pair, or the next counted file makes the bar jump. A negative
// count becomes 0.
void VYGameDownManager::setCheckProgress(qint64 count, float progress)
{
    QMutexLocker order(&m_checkEmitOrderMutex);
    {
        QMutexLocker locker(&m_mutex);
        m_checkCount = qMax<qint64>(count, 0);
    }
    emit updateCheckFilesProgressSignal(qMin(progress, 100.0f));
}

// Leaves m_checkCount alone; setCheckProgress is what sets the file count back.
void VYGameDownManager::resetProgress()
{
    QMutexLocker locker(&m_mutex);
    m_progressBytes = 0;
    m_needDownloadGame = false;
}

void VYGameDownManager::markCheckStart()
{
    QMutexLocker locker(&m_mutex);
    m_checkStart = VYCommonUtil::tickCount();
}

void VYGameDownManager::markCheckEnd()
{
    QMutexLocker locker(&m_mutex);
    m_checkEnd = VYCommonUtil::tickCount();
}

// Meaningful only after markCheckStart and then markCheckEnd. Between the two calls of a second
// check it would pair the new start with the old end.
int VYGameDownManager::checkDuration()
{
    QMutexLocker locker(&m_mutex);
    return int(m_checkEnd - m_checkStart);
}

quint32 VYGameDownManager::checkStartTick()
{
    QMutexLocker locker(&m_mutex);
    return m_checkStart;
}

void VYGameDownManager::setNeedDownloadGame(bool needDownload)
{
    QMutexLocker locker(&m_mutex);
    m_needDownloadGame = needDownload;
}

bool VYGameDownManager::isNeedDownloadGame()
{
    QMutexLocker locker(&m_mutex);
    return m_needDownloadGame;
}

// --- Download and trial threads ---
// Both kinds report (path, size) while the manager takes (size, path); results reach
// the manager queued on its own thread.

VYGameFileDownloadThread *VYGameDownManager::newDownloadThread(int index)
{
    auto *thread = new VYGameFileDownloadThread(index);   // lives for the process
    // Passing this as the context object is what queues the lambda on the manager's thread.
    // Without it the lambda would run directly on the emitting thread.
    connect(thread, &VYGameFileDownloadThread::didDownloadFinished, this,
            [this](const QString &path, qlonglong size) { addDownloadFinishedFileSize(size, path); });
    connect(thread, &VYGameFileDownloadThread::downloadReceiveSize, this, &VYGameDownManager::addProgressDownloadSize);
    connect(thread, &VYGameFileDownloadThread::diskFull, this, &VYGameDownManager::onDiskFull);
    connect(thread, &VYGameFileDownloadThread::downloadFailed, this, &VYGameDownManager::addDownloadFailedFile);
    return thread;
}

void VYGameDownManager::switchDownloadThread(VYGameFileDownloadThread *thread, bool enable)
{
    thread->enableDownload(enable);
}

// Before the first trial the pointer is null, which counts as not running.
bool VYGameDownManager::isCdnTrialRunning()
{
    return m_trialThread && m_trialThread->isRunning();
}

// Call only when isCdnTrialRunning is false, as checkCDNDownloadSpeed does: destroying a QThread
// that still runs ends the program.
VYCDNHelperTHread *VYGameDownManager::newCdnTrialThread()
{
    // The finished trial's result may still wait in the queue: it goes after that.
    if (m_trialThread)
        m_trialThread->deleteLater();
    auto *trial = new VYCDNHelperTHread;
    connect(trial, &VYCDNHelperTHread::didFinishecCompare, this, &VYGameDownManager::onCdnChosen);
    // The trial can report received bytes and finished files of its own. They enter the same
    // counters as those of the download threads, so a file finished by the trial can complete the
    // download.
    connect(trial, &VYCDNHelperTHread::didDownloadFinished, this,
            [this](const QString &path, qlonglong size) { addDownloadFinishedFileSize(size, path); });
    connect(trial, &VYCDNHelperTHread::downloadReceiveSize, this, &VYGameDownManager::addProgressDownloadSize);
    return trial;
}

void VYGameDownManager::startCdnTrialThread(VYCDNHelperTHread *thread)
{
    thread->start();
}
