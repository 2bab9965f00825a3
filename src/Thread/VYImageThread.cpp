/*
 * Loads banner pictures in a worker thread, from the cache file where it decodes and from the
 * network otherwise, and hands them to the object's own thread. Added banners collect in m_added,
 * move in one batch to the cache queue and, if the cache cannot serve them, on to the download
 * queue. m_mutex guards both queues, the worker flag, the current client and the generation
 * number. abort() raises that number, and work begun under an older one is discarded wherever it
 * is next compared. A failed download is requeued after a growing pause, while a picture that is
 * too large or refused is left out.
 */
#include "Thread/VYImageThread.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "Common/VYPictureReader.h"
#include "File/VYFileUtil.h"
#include "File/VYIconCacheName.h"
#include "Model/VYBarNewsModel.h"
#include "Network/VYClientDownload.h"
#include "Network/VYHttpResultCode.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPixmap>

namespace {
// A download is written under this extra suffix, so readCachedPicture never opens a half-written
// picture.
const QLatin1String kPartSuffix(".part");

void deletePartialFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    const bool deleted = VYFileUtil::deleteFile(path);
    VY_LOG_I("img error, delete:ret=%d,path=%s", deleted ? 1 : 0, qUtf8Printable(path));
}

// Puts a complete picture in place of the cache file.
bool replaceCacheFile(const QString &partPath, const QString &path)
{
    // QFile::rename does not overwrite an existing file, so the old picture has to go first.
    if (QFileInfo::exists(path))
        VYFileUtil::deleteFile(path);
    if (QFile::rename(partPath, path))
        return true;
    // When the rename fails the new file is removed too, leaving no cache file, and the picture is
    // downloaded again the next time it is wanted.
    VY_LOG_I("rename %s failed", qUtf8Printable(partPath));
    VYFileUtil::deleteFile(partPath);
    return false;
}
}

VYImageThread::VYImageThread(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("thread:VY-Image"));
}

VYImageThread::~VYImageThread()
{
    // abort() frees the queued banners and ends a transfer or pause, so that wait() can return.
    // The worker uses members of this object until then.
    abort();
    wait();
}

void VYImageThread::setPictureSize(const QSize &size)
{
    QMutexLocker locker(&m_mutex);
    m_pictureSize = size;
}

int VYImageThread::addModel(const VYBarNewsModel *model)
{
    if (!model || model->imgUrl.isEmpty())
        return -1;
    VY_LOG_I("ImageIndex:%d,url:%s", nextIndex, qUtf8Printable(model->imgUrl));
    // The worker gets a copy of its own, so the caller's model need not outlive this call. The
    // index counts the banners accepted since the last abort, starting at 0.
    auto banner = std::make_unique<VYBarNewsModel>(*model);
    banner->index = nextIndex++;
    QString path;
    getImageCachePath(banner->imgUrl, path);
    banner->setLocalImagePath(path);
    m_added.append(banner.release());
    // Only the first banner of a batch posts the hand-over: three banners added in a row cause one
    // call that takes all three. A call left over after an abort finds either an empty list or
    // newer banners, and both are handled.
    if (m_added.size() == 1)
        QMetaObject::invokeMethod(this, &VYImageThread::handOverAdded, Qt::QueuedConnection);
    return 0;
}

void VYImageThread::handOverAdded()
{
    if (m_added.isEmpty())
        return;
    bool startWorker = false;
    {
        QMutexLocker locker(&m_mutex);
        m_cacheQueue.append(m_added);
        // The flag is read and set under the same lock that takeNextBanner uses to clear it, so a
        // batch either reaches the running worker or starts a new one.
        startWorker = !m_workerActive;
        m_workerActive = true;
    }
    m_added.clear();
    if (startWorker) {
        // A worker that found the queues empty may still be returning from run().
        wait();
        start(QThread::InheritPriority);
    }
}

void VYImageThread::abort()
{
    QList<VYBarNewsModel *> dropped;
    // m_added and nextIndex are used without the lock, so abort() and addModel() have to be called
    // in the thread this object lives in.
    dropped.swap(m_added);
    nextIndex = 0;
    {
        QMutexLocker locker(&m_mutex);
        // The banner the worker holds is in neither queue; the new number makes
        // requeueUnlessAborted free it and a posted delivery return without showing it.
        ++m_generation;
        dropped.append(m_cacheQueue);
        dropped.append(m_downloadQueue);
        m_cacheQueue.clear();
        m_downloadQueue.clear();
        // The pointer is valid while the lock is held, because waitForTransfer clears it under the
        // same lock before the client is destroyed. With the client as context, the posted call
        // runs in the worker thread and is dropped if the client goes first.
        if (VYClientDownload *client = m_currentClient) {
            // The client, its reply and its timers belong to the worker thread.
            QMetaObject::invokeMethod(
                client,
                [this, client] {
                    client->abort();
                    m_transferEnded = true;
                    if (m_transferLoop)
                        m_transferLoop->quit();
                },
                Qt::QueuedConnection);
        }
        m_abortWake.wakeAll();
    }
    qDeleteAll(dropped);
}

int VYImageThread::getImageCachePath(const QString &url, QString &path)
{
    // Clearing first means that a failure leaves an empty path, which run() and readCachedPicture
    // test for.
    path.clear();
    if (url.isEmpty())
        return -1;
    char digest[VYMd5::kDigestTextSize];
    VYMd5::stringMd5(url.toUtf8().constData(), digest);
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    if (folder.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("image cache path is null", -1);
        return -1;
    }
    // The name depends on the address alone, so equal addresses share one file and a changed
    // address leads to a new one. With the extension "png" the result is the folder, a slash, the
    // digest and ".png".
    path = folder + QLatin1Char('/') + QString::fromLatin1(digest);
    const QString extension = VYIconCacheName::plainExtensionOf(url);
    if (!extension.isEmpty())
        path += QLatin1Char('.') + extension;
    return 0;
}

bool VYImageThread::loadImage(const QString &path, const QSize &scaledSize, QImage &image, bool *refused)
{
    return VYPictureReader::read(path, kMaxPictureBytes, scaledSize, Qt::IgnoreAspectRatio, image, refused);
}

void VYImageThread::run()
{
    int queued = 0;
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_mutex);
        m_workerActive = true;
        queued = m_cacheQueue.size() + m_downloadQueue.size();
    }
    VY_LOG_I("ImageThread run Size:%d,bAbort:%d", queued, 0);
    int failuresInRow = 0;
    bool fromDownloadQueue = false;
    while (std::unique_ptr<VYBarNewsModel> banner = takeNextBanner(generation, fromDownloadQueue)) {
        QImage image;
        // A cache file that is missing or does not decode is downloaded.
        if (!fromDownloadQueue) {
            if (readCachedPicture(*banner, image))
                postDelivery(*banner, image, generation);
            else
                requeueUnlessAborted(std::move(banner), generation);
            continue;
        }
        // Without a cache path there is no target, and the part file would be just ".part" in the
        // working directory, so this counts as a failure without a transfer.
        const Fetch fetched =
            banner->getLocalImagePath().isEmpty() ? Fetch::Failed : downloadPicture(*banner, generation, image);
        if (fetched == Fetch::Arrived) {
            failuresInRow = 0;
            postDelivery(*banner, image, generation);
            continue;
        }
        // The same address would only send too much again: the banner is left out. A
        // picture the reader refused was reported as it was read.
        if (fetched == Fetch::TooLarge) {
            const QByteArray message = QByteArray("banner picture larger than ")
                + QByteArray::number(kMaxPictureBytes) + " bytes, left out: " + banner->imgUrl.toUtf8();
            VYEventReport::reportServerErrorMessage(message.constData(), -1);
            continue;
        }
        if (fetched == Fetch::Refused)
            continue;
        // A transfer ended by an abort arrives here as failed as well; the banner is then freed
        // instead of requeued, and the pause ends at once.
        requeueUnlessAborted(std::move(banner), generation);
        pauseAfterFailure(++failuresInRow, generation);
    }
}

std::unique_ptr<VYBarNewsModel> VYImageThread::takeNextBanner(quint64 &generation, bool &fromDownloadQueue)
{
    QMutexLocker locker(&m_mutex);
    // Reading the number under the lock that takes the banner ties the two together, so a later
    // abort is noticed by comparing them.
    generation = m_generation;
    fromDownloadQueue = m_cacheQueue.isEmpty();
    if (!fromDownloadQueue)
        return std::unique_ptr<VYBarNewsModel>(m_cacheQueue.takeFirst());
    if (!m_downloadQueue.isEmpty())
        return std::unique_ptr<VYBarNewsModel>(m_downloadQueue.takeFirst());
    // From here on a banner added starts the worker again.
    m_workerActive = false;
    return nullptr;
}

bool VYImageThread::readCachedPicture(const VYBarNewsModel &banner, QImage &image)
{
    const QString path = banner.getLocalImagePath();
    return !path.isEmpty() && loadImage(path, pictureSize(), image);
}

QSize VYImageThread::pictureSize()
{
    QMutexLocker locker(&m_mutex);
    return m_pictureSize;
}

VYImageThread::Fetch VYImageThread::downloadPicture(const VYBarNewsModel &banner, quint64 generation, QImage &image)
{
    const QString path = banner.getLocalImagePath();
    const QString partPath = path + kPartSuffix;
    // The client appends: a piece left by an earlier run must not stay in front.
    if (QFileInfo::exists(partPath))
        VYFileUtil::deleteFile(partPath);

    // The client is created here, in the worker thread, so its signals and the posted abort are
    // handled by the loop in waitForTransfer.
    VYClientDownload client(banner.imgUrl);
    client.setMaxBytes(kMaxPictureBytes);
    const Fetch fetched = waitForTransfer(client, partPath, generation);
    if (fetched != Fetch::Arrived) {
        deletePartialFile(partPath);
        return fetched;
    }
    bool refused = false;
    // The picture is decoded from the part file first, so one that cannot be read never replaces
    // the cache file.
    if (!loadImage(partPath, pictureSize(), image, &refused)) {
        deletePartialFile(partPath);
        return refused ? Fetch::Refused : Fetch::Failed;
    }
    // The result is not needed: the picture is already decoded and is shown even when the cache
    // file could not be replaced.
    replaceCacheFile(partPath, path);
    return Fetch::Arrived;
}

VYImageThread::Fetch VYImageThread::waitForTransfer(VYClientDownload &client, const QString &targetPath,
                                                    quint64 generation)
{
    // A loop of its own per transfer: an end or an abort that came before the wait can
    // never cut a later transfer short.
    QEventLoop loop;
    bool finished = false;
    bool tooLarge = false;
    // m_transferLoop and m_transferEnded are touched only in the worker thread, also by the call
    // that abort() posts, so they need no lock.
    m_transferLoop = &loop;
    m_transferEnded = false;
    const auto endTransfer = [this] {
        m_transferEnded = true;
        if (m_transferLoop)
            m_transferLoop->quit();
    };
    connect(&client, &VYClientDownload::vyFinished, &client, [&, this, generation](int code, int vyCode) {
        VY_LOG_I("ImageThread finished:%d,vyCode=%d,bAbort:%d", code, vyCode, isAborted(generation) ? 1 : 0);
        finished = true;
        endTransfer();
    });
    connect(&client, &VYClientDownload::vyError, &client, [&, this, generation](int nCode, const QString &errorMessage) {
        VY_LOG_I("bAbort:%d,errCode:%d,%s", isAborted(generation) ? 1 : 0, nCode, qUtf8Printable(errorMessage));
        tooLarge = nCode == VYHttpTooMuchData;
        endTransfer();
    });
    bool aborted = false;
    {
        // Comparing the number and publishing the client under one lock leaves abort() two cases:
        // it came earlier and the transfer is not started, or it finds the client and posts its
        // stop.
        QMutexLocker locker(&m_mutex);
        aborted = m_generation != generation;
        if (!aborted)
            m_currentClient = &client;
    }
    // The transfer may end before download() returns. quit() has no effect on a loop that is not
    // yet running, so m_transferEnded is tested to avoid waiting for an end that has passed.
    if (!aborted && client.download(0, targetPath, 0) == 0 && !m_transferEnded)
        loop.exec();
    {
        QMutexLocker locker(&m_mutex);
        // The number is compared again because an abort may have come during the transfer, and it
        // outweighs a finish reported at the same time.
        m_currentClient = nullptr;
        aborted = aborted || m_generation != generation;
    }
    m_transferLoop = nullptr;
    if (aborted)
        return Fetch::Failed;
    if (tooLarge)
        return Fetch::TooLarge;
    return finished ? Fetch::Arrived : Fetch::Failed;
}

bool VYImageThread::isAborted(quint64 generation)
{
    QMutexLocker locker(&m_mutex);
    return m_generation != generation;
}

void VYImageThread::requeueUnlessAborted(std::unique_ptr<VYBarNewsModel> banner, quint64 generation)
{
    QMutexLocker locker(&m_mutex);
    // Ownership passes to the queue only if no abort came; otherwise the unique_ptr deletes the
    // banner on return.
    if (m_generation == generation)
        m_downloadQueue.append(banner.release());
}

void VYImageThread::pauseAfterFailure(int failuresInRow, quint64 generation)
{
    int pauseMs = s_retryPauseMs;
    // The pause doubles with each failure in a row up to the cap: with a start of 1000 and a cap
    // of 5000, four failures would pause 1000, 2000, 4000 and 5000 ms. Stopping at the cap also
    // keeps a long row of failures from doubling on.
    for (int i = 1; i < failuresInRow && pauseMs < s_maxRetryPauseMs; ++i)
        pauseMs *= 2;
    pauseMs = qMin(pauseMs, s_maxRetryPauseMs);
    QMutexLocker locker(&m_mutex);
    const QDeadlineTimer deadline(pauseMs);
    // An abort ends the pause: the banners added after it need not wait.
    while (m_generation == generation && !deadline.hasExpired())
        m_abortWake.wait(&m_mutex, deadline);
}

void VYImageThread::postDelivery(const VYBarNewsModel &banner, const QImage &image, quint64 generation)
{
    // The values are copied into the posted call because the worker frees the banner right after.
    // The picture travels as a QImage, since a QPixmap belongs in the GUI thread.
    const int index = banner.index;
    const QString clickUrl = banner.clickUrl;
    QMetaObject::invokeMethod(
        this,
        [this, index, clickUrl, image, generation] {
            {
                QMutexLocker locker(&m_mutex);
                // A picture of a batch that was aborted meanwhile is not shown.
                if (m_generation != generation)
                    return;
            }
            // The lock is released before this call, so a connected slot may call abort() without
            // meeting a held mutex.
            deliver(index, QPixmap::fromImage(image), clickUrl);
        },
        Qt::QueuedConnection);
}

void VYImageThread::deliver(int index, const QPixmap &picture, const QString &clickUrl)
{
    // The pixmap created below is not deleted here, so the receiver has to take it over; without a
    // receiver none is created. The address string is passed by pointer and is valid only during
    // the emit.
    if (!isSignalConnected(QMetaMethod::fromSignal(&VYImageThread::downloadFinished)))
        return;
    emit downloadFinished(index, new QPixmap(picture), &clickUrl);
}
