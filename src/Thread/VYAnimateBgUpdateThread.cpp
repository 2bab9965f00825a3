/*
 * Runs attempts in a worker until one succeeds, a stop is asked for or going on is pointless. run
 * calls handleDownloadFile, which prepares the paths named after the MD5, tries the archive
 * already in the cache, and otherwise downloads from the next CDN, checks the digest and unpacks.
 * The outcome of the last transfer and unpack is left in members such as m_passedCap and
 * m_unpackStopped, which the caller reads right after. Those members have no lock: setModel has to
 * fill the snapshot before start(), and stop() touches just the interruption flag.
 */
#include "Thread/VYAnimateBgUpdateThread.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "File/VYFileUtil.h"
#include "Model/VYAnimateBgModel.h"
#include "Model/VYCDNData.h"
#include "Network/VYClientDownload.h"
#include "Network/VYHttpResultCode.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"
#include "Update/VYAnimateBgArchive.h"
#include "Update/VYAnimateBgManager.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
// How often a waiting worker looks for a stop request.
constexpr int kStopPollMs = 50;
}

VYAnimateBgUpdateThread::VYAnimateBgUpdateThread(QObject *parent)
    : QThread(parent)
{
}

// run uses this object's members, so the thread must have ended before they are destroyed; wait()
// holds the destructor until then.
VYAnimateBgUpdateThread::~VYAnimateBgUpdateThread()
{
    stop();
    wait();
}

void VYAnimateBgUpdateThread::setModel(const VYAnimateBgModel *model)
{
    m_model = Snapshot();
    if (!model)
        return;
    m_model.valid = true;
    m_model.url = model->url;
    m_model.md5 = model->md5;
    m_model.frameRate = model->frameRate;
    m_model.durationInSecond = model->durationInSecond;
    for (const VYCDNData *cdn : model->cdnList)
        m_model.cdnUrls.append(cdn ? cdn->url : QString());
}

void VYAnimateBgUpdateThread::stop()
{
    requestInterruption();
}

void VYAnimateBgUpdateThread::run()
{
    QString folderPath;
    m_backoffStep = 0;
    while (!m_success && !isInterruptionRequested()) {
        const int result = handleDownloadFile(folderPath);
        if (result < 0)
            break;
        if (result > 0 && !isInterruptionRequested()) {
            // The step runs 1, 2, 3, 4 and, as 4 % 4 + 1 = 1, starts over; with a unit of 1000 ms
            // the pause is 1 to 4 seconds.
            m_backoffStep = m_backoffStep % 4 + 1;
            pause(m_backoffStep * s_backoffUnitMs);
        }
    }
    // folderPath is still empty if the thread ended before prepareFolders set it. The thread
    // itself is still running when the signal goes out.
    emit downloadFinshed(m_success, folderPath);
    VY_LOG_I("VYAnimateBgUpdateThread exit:%d,path:%s", m_success ? 1 : 0, qUtf8Printable(folderPath));
}

void VYAnimateBgUpdateThread::pause(int ms)
{
    if (s_pauseObserver)
        s_pauseObserver(ms);
    // Sleeps in slices so that a stop is noticed within about kStopPollMs: a pause of 120 ms
    // becomes 50, 50 and 20.
    for (int slept = 0; slept < ms && !isInterruptionRequested(); slept += kStopPollMs)
        msleep(unsigned(qMin(kStopPollMs, ms - slept)));
}

bool VYAnimateBgUpdateThread::prepareFolders(QString &folderPath)
{
    const QString cache = VYSystem::instance()->getAnimateBgResPath();
    if (QFileInfo(cache).isDir()) {
        VY_LOG_I("animateBg Fold existed:%s", qUtf8Printable(cache));
    } else {
        const bool made = QDir().mkpath(cache);
        VY_LOG_I("animateBg Fold not existed,create fold:%d,path:%s", made ? 1 : 0, qUtf8Printable(cache));
    }
    // Both names come from the MD5 text, which is why handleDownloadFile checks isValidMd5 before
    // calling here.
    m_archivePath = QStringLiteral("%1/%2.zip").arg(cache, m_model.md5);
    m_folderPath = QStringLiteral("%1/%2").arg(cache, m_model.md5);
    folderPath = m_folderPath;
    if (!QFileInfo(m_folderPath).isDir()) {
        const bool made = VYFileUtil::ensureFolder(m_folderPath);
        VY_LOG_I("animatePics Fold not exist,create fold:%d,path:%s", made ? 1 : 0, qUtf8Printable(m_folderPath));
    }
    // Judges what is on disk now rather than the result of ensureFolder, and refuses a link, so
    // that unpacking does not write into a folder elsewhere.
    return QFileInfo(m_folderPath).isDir() && !QFileInfo(m_folderPath).isSymLink();
}

bool VYAnimateBgUpdateThread::archiveMatches(QString *digest) const
{
    char text[VYMd5::kDigestTextSize] = {0};
    const bool computed =
        VYMd5::fileMd5(m_archivePath, s_maxArchiveBytes, text, [this] { return isInterruptionRequested(); }) == 0;
    if (digest)
        *digest = QString::fromLatin1(text);
    return computed && QLatin1String(text) == m_model.md5;
}

// A cached archive with the wrong digest, or that is no regular file within the
// archive's limit, is deleted; the download follows.
VYAnimateBgUpdateThread::Cached VYAnimateBgUpdateThread::reuseCachedArchive()
{
    QString digest;
    const bool matches = archiveMatches(&digest);
    // Must come before the mismatch branch: a hash cut short by a stop may not match either, and a
    // good archive would be deleted.
    if (isInterruptionRequested())
        return Cached::Stopped;
    if (!matches) {
        if (VYFileUtil::deleteFile(m_archivePath))
            VY_LOG_I("success to delete file :%s", qUtf8Printable(m_archivePath));
        VY_LOG_I("fail to check md5,local:%s,remote:%s", qUtf8Printable(digest), qUtf8Printable(m_model.md5));
        return Cached::Stale;
    }
    const bool valid = VYAnimateBgManager::instance()->checkAnimateFoldValid(m_folderPath, m_frameRate, m_durationInSecond);
    const bool unpacked = !valid && handleUnCompressZipFile(m_archivePath, m_folderPath);
    VY_LOG_I("localCachedFile existed:%s,md5:%s,bZipUnCompressSuc:%d,bAnimateValid:%d", qUtf8Printable(m_archivePath),
             qUtf8Printable(digest), unpacked ? 1 : 0, valid ? 1 : 0);
    if (valid || unpacked)
        return Cached::Used;
    // Reached after an unpack in this same call, so m_unpackStopped is its result and not left
    // over.
    return m_unpackStopped ? Cached::Stopped : Cached::Unusable;
}

// The archive is the one the index names: the same bytes downloaded again would fail
// again, so the thread ends here. The archive stays for the next run.
void VYAnimateBgUpdateThread::reportUnusableArchive()
{
    const QByteArray message = QStringLiteral("animateBg archive cannot be used:%1,%2")
                                   .arg(m_archivePath, m_unpackProblem)
                                   .toUtf8();
    // A write failure on this machine is reported as the launcher's own error, other causes as the
    // server's.
    if (m_unpackWriteFailed)
        VYEventReport::reportSelfErrorMessage(message.constData(), -1);
    else
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
}

// Nothing is fetched for an animation that would not be played.
bool VYAnimateBgUpdateThread::refusesPlayback() const
{
    const QString problem = VYAnimateBgModel::playbackProblem(m_model.frameRate, m_model.durationInSecond);
    if (problem.isEmpty())
        return false;
    const QByteArray message = QStringLiteral("animateBg refused, %1:%2").arg(problem, m_model.url).toUtf8();
    VYEventReport::reportServerErrorMessage(message.constData(), -1);
    return true;
}

int VYAnimateBgUpdateThread::handleDownloadFile(QString &folderPath)
{
    if (!m_model.valid) {
        VY_LOG_I("animateModel is nullptr!!!");
        return -1;
    }
    if (!VYAnimateBgModel::isValidMd5(m_model.md5)) {
        VY_LOG_W("animateBg md5 is not a plain digest:%s", qUtf8Printable(m_model.md5));
        return -1;
    }
    if (refusesPlayback())
        return -1;
    m_frameRate = m_model.frameRate;
    m_durationInSecond = m_model.durationInSecond;
    if (!prepareFolders(folderPath)) {
        VY_LOG_W("animateBg frame folder unusable:%s", qUtf8Printable(m_folderPath));
        return -1;
    }
    // A link that leads nowhere holds the place too.
    const QFileInfo cachedArchive(m_archivePath);
    if (cachedArchive.exists() || cachedArchive.isSymLink()) {
        const Cached cached = reuseCachedArchive();
        if (cached == Cached::Used) {
            m_success = true;
            return 0;
        }
        if (cached == Cached::Stopped)
            return -1;
        if (cached == Cached::Unusable) {
            reportUnusableArchive();
            return -1;
        }
    }
    // Saved because getAnimationResUrl moves m_cdnIndex on, while dropCdn needs the index just
    // used.
    const int cdn = m_cdnIndex;
    const QString url = getAnimationResUrl();
    VY_LOG_I("start to download res:%s,localAnimateZipFilePath:%s,ZipUnCompressFold:%s", qUtf8Printable(url),
             qUtf8Printable(m_archivePath), qUtf8Printable(m_folderPath));
    if (url.isEmpty()) {
        VY_LOG_I("resUrl is empty!!!");
        return -1;
    }
    if (downloadArchive(url)) {
        QString digest;
        // A wrong digest leaves the bad archive in place and returns 1; the next attempt finds it
        // through reuseCachedArchive, which deletes it before downloading again.
        const bool matches = archiveMatches(&digest);
        m_success = matches && handleUnCompressZipFile(m_archivePath, m_folderPath);
        VY_LOG_I("MD5Valid:%d,CheckValid:%d,localMD5:%s,remoteMD5:%s", matches ? 0 : -1, m_success ? 1 : 0,
                 qUtf8Printable(digest), qUtf8Printable(m_model.md5));
        // A stop during unpacking also leaves m_success false; leaving here keeps it from being
        // reported as an unusable archive.
        if (!m_success && isInterruptionRequested())
            return -1;
        if (matches && !m_success) {
            reportUnusableArchive();
            return -1;
        }
    } else if (m_passedCap) {
        // That CDN would only send too much again; the others are still tried.
        dropCdn(cdn);
        if (m_model.cdnUrls.isEmpty())
            return -1;
    }
    return 1;
}

// Keeps the turn on the same CDN as the list shrinks. With three CDNs and the first dropped,
// m_cdnIndex goes from 1 to 0 and still names the former second; with the last dropped it is
// already 0 and stays.
void VYAnimateBgUpdateThread::dropCdn(int index)
{
    m_model.cdnUrls.removeAt(index);
    if (m_cdnIndex > index)
        --m_cdnIndex;
    if (m_cdnIndex >= m_model.cdnUrls.size())
        m_cdnIndex = 0;
}

// Runs one transfer on an event loop of its own; true when it finished.
bool VYAnimateBgUpdateThread::downloadArchive(const QString &url)
{
    // run starts no event loop, so this one delivers the client's signals and the poll timer. It
    // and the flags are declared before the client and timer, whose lambdas refer to them, and so
    // outlive both.
    QEventLoop loop;
    bool finished = false;
    bool ended = false;
    // Reset for each transfer, or an earlier oversize would drop a CDN that merely failed.
    m_passedCap = false;
    VYClientDownload client(url);
    // Past the cap the transfer fails and its file is removed.
    client.setMaxBytes(s_maxArchiveBytes);
    connect(&client, &VYClientDownload::vyFinished, &loop, [&](int, int) {
        finished = true;
        ended = true;
        loop.quit();
    });
    connect(&client, &VYClientDownload::vyError, &loop, [&](int code, const QString &message) {
        VY_LOG_I("fail to download:%s,code:%d,msg:%s", qUtf8Printable(url), code, qUtf8Printable(message));
        if (code == VYHttpTooMuchData) {
            m_passedCap = true;
            const QString report =
                QStringLiteral("animateBg archive larger than %1 bytes:%2").arg(s_maxArchiveBytes).arg(url);
            VYEventReport::reportServerErrorMessage(report.toUtf8().constData(), -1);
        }
        ended = true;
        loop.quit();
    });
    QTimer stopPoll;
    bool stopped = false;
    connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested()) {
            client.abort();
            stopped = true;
            ended = true;
            loop.quit();
        }
    });
    stopPoll.start(kStopPollMs);
    // A non-zero return counts as a transfer that did not start, so there is no signal to wait
    // for.
    if (client.download(0, m_archivePath, 0) != 0)
        ended = true;
    // A signal may come while download() runs; quit() before exec() is lost, so exec() would wait
    // on until a stop.
    if (!ended)
        loop.exec();
    // A part cut off by a stop is of no use; none stays behind.
    if (stopped)
        VYFileUtil::deleteFile(m_archivePath);
    return finished;
}

bool VYAnimateBgUpdateThread::handleUnCompressZipFile(const QString &archivePath, const QString &folderPath)
{
    VYAnimateBgArchive::Limits limits;
    limits.maxArchiveBytes = s_maxArchiveBytes;
    limits.maxEntryBytes = s_maxEntryBytes;
    limits.maxTotalBytes = s_maxTotalBytes;
    // Widened before multiplying, so large values cannot overflow int; 24 frames a second for 5
    // seconds make 120.
    limits.frameCount = qint64(m_frameRate) * m_durationInSecond;
    const VYAnimateBgArchive::Result result =
        VYAnimateBgArchive::unpack(archivePath, folderPath, limits, [this] { return isInterruptionRequested(); });
    m_unpackWriteFailed = result.writeFailed;
    m_unpackStopped = result.stopped;
    m_unpackProblem = result.problem;
    if (!result.isWhole())
        return false;
    // An archive can unpack without an error and still hold too few frames, so the folder is
    // checked as a whole and the problem text is replaced.
    if (!VYAnimateBgManager::instance()->checkAnimateFoldValid(folderPath, m_frameRate, m_durationInSecond)) {
        m_unpackProblem = QStringLiteral("%1 files taken, the slogan and %2 frames wanted")
                              .arg(result.written)
                              .arg(limits.frameCount);
        return false;
    }
    return true;
}

// Three CDNs are taken as 0, 1, 2, 0. The index moves on just when an address is returned; on an
// empty one the caller ends the thread.
QString VYAnimateBgUpdateThread::getAnimationResUrl()
{
    if (!m_model.valid || m_model.cdnUrls.isEmpty() || m_cdnIndex < 0)
        return QString();
    const QString base = m_model.cdnUrls.value(m_cdnIndex);
    if (base.isEmpty()) {
        VY_LOG_I("VYCDNData is nullptr");
        return QString();
    }
    // Joined without a separator, so one of the two parts has to bring the slash.
    const QString url = QStringLiteral("%1%2").arg(base, m_model.url);
    m_cdnIndex = (m_cdnIndex + 1) % m_model.cdnUrls.size();
    return url;
}
