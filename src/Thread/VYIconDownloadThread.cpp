/*
 * Brings a list of images into their cache files, one after another, in a worker thread. run()
 * first drops unusable items, then takes one item at a time, keeps a cached file whose MD5 fits
 * and otherwise downloads and checks it. A failed item goes to the end of the list until its tries
 * are used up. m_mutex guards the list and the abort flag, and abort() both wakes a retry pause
 * and stops the running transfer.
 */
#include "Thread/VYIconDownloadThread.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "File/VYFileUtil.h"
#include "Model/VYCommonInfo.h"
#include "Network/VYHttpResultCode.h"
#include "Network/VYWorkerDownload.h"
#include "Report/VYEventReport.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <memory>

VYIconDownloadThread::VYIconDownloadThread(const LogTexts &texts, QObject *parent)
    : QThread(parent)
    , m_texts(texts)
    , m_transfer(std::make_unique<VYWorkerDownload>(this))
{
}

VYIconDownloadThread::~VYIconDownloadThread()
{
    // The worker has to be gone before the list is freed. An aborted pass leaves its untaken items
    // in the list, and they are deleted here.
    abort();
    wait();
    QMutexLocker locker(&m_mutex);
    qDeleteAll(m_items);
    m_items.clear();
}

void VYIconDownloadThread::addItem(const QString &url, const QString &md5, const QString &localPath)
{
    auto *item = new VYCommonInfo;
    item->url = url;
    // isFileMd5Equal compares exactly against a lower-case digest, so an upper-case MD5 would
    // never match.
    item->md5 = md5.toLower();
    item->localPath = localPath;
    QMutexLocker locker(&m_mutex);
    m_items.append(item);
}

int VYIconDownloadThread::itemCount()
{
    QMutexLocker locker(&m_mutex);
    return m_items.size();
}

void VYIconDownloadThread::abort()
{
    {
        // The flag changes under the mutex that pauseBeforeRetry waits with, so the wake-up cannot
        // fall between its test of the flag and its wait. The lock is released before the transfer
        // is stopped.
        QMutexLocker locker(&m_mutex);
        m_aborted = true;
        m_abortWake.wakeAll();
    }
    m_transfer->stop();
}

bool VYIconDownloadThread::isFileMd5Equal(const QString &path, const QString &md5)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    char digest[VYMd5::kDigestTextSize];
    if (VYMd5::fileMd5(path, kMaxIconBytes, digest) != 0)
        return false;
    return QLatin1String(digest) == md5;
}

bool VYIconDownloadThread::isAborted()
{
    QMutexLocker locker(&m_mutex);
    return m_aborted;
}

void VYIconDownloadThread::run()
{
    dropItemsWithoutPath();
    if (itemCount() == 0)
        VY_LOG_I("%s", m_texts.emptyList);
    // The loop owns the item it took: it is deleted after success or when too large, and otherwise
    // handed to retryLaterOrDrop, which deletes it or puts it back.
    while (VYCommonInfo *item = takeNextItem()) {
        bool tooLarge = false;
        if (fetchCurrentItem(*item, &tooLarge)) {
            delete item;
        } else if (tooLarge) {
            // The same address would only send too much again.
            const QByteArray message = QByteArray("icon larger than ") + QByteArray::number(kMaxIconBytes)
                + " bytes, given up: " + item->url.toUtf8();
            VYEventReport::reportServerErrorMessage(message.constData(), -1);
            delete item;
        } else {
            retryLaterOrDrop(item);
        }
    }
    m_transfer->endRun();
    emit downloadFinshed();
    VY_LOG_I("%s", m_texts.passOver);
}

void VYIconDownloadThread::dropItemsWithoutPath()
{
    // Items are only unlinked under the lock; logging and deleting follow once it is released.
    QList<VYCommonInfo *> dropped;
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_items.begin(); it != m_items.end();) {
            if ((*it)->url.isEmpty() || (*it)->localPath.isEmpty()) {
                dropped.append(*it);
                it = m_items.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (VYCommonInfo *item : dropped) {
        if (item->url.isEmpty())
            VY_LOG_I("%s", m_texts.emptyUrl);
        else
            VY_LOG_I("%s,no cache name", qUtf8Printable(item->url));
    }
    qDeleteAll(dropped);
}

VYCommonInfo *VYIconDownloadThread::takeNextItem()
{
    QMutexLocker locker(&m_mutex);
    // After an abort the remaining items stay in the list, where the destructor frees them.
    return (m_aborted || m_items.isEmpty()) ? nullptr : m_items.takeFirst();
}

bool VYIconDownloadThread::fetchCurrentItem(VYCommonInfo &item, bool *tooLarge)
{
    if (isFileMd5Equal(item.localPath, item.md5)) {
        VY_LOG_I("%s,exited", qUtf8Printable(item.localPath));
        return true;
    }
    // The client appends: a wrong or partial file must not stay in front.
    if (QFileInfo::exists(item.localPath))
        VYFileUtil::deleteFile(item.localPath);

    if (!transferItem(item, tooLarge))
        return false;
    if (isFileMd5Equal(item.localPath, item.md5)) {
        VY_LOG_I("%s,succeed in download", qUtf8Printable(item.url));
        return true;
    }
    // The mismatch leaves tooLarge false, so run() treats it as an ordinary failure and the image
    // gets another try.
    VYFileUtil::deleteFile(item.localPath);
    VY_LOG_I("%s,download md5 diff", qUtf8Printable(item.url));
    return false;
}

bool VYIconDownloadThread::transferItem(const VYCommonInfo &item, bool *tooLarge)
{
    // An abort after this look is posted to the transfer and ends it once it waits.
    if (isAborted())
        return false;
    VYWorkerDownload::Request request;
    request.url = item.url;
    request.targetPath = item.localPath;
    request.maxBytes = kMaxIconBytes;
    const VYWorkerDownload::Result result = m_transfer->download(request, nullptr);
    *tooLarge = result.end == VYWorkerDownload::End::Failed && result.code == VYHttpTooMuchData;
    if (result.end == VYWorkerDownload::End::Failed && (result.started || result.code != 0))
        VY_LOG_I("download failed:%s", qUtf8Printable(result.message));
    if (!result.started)
        VY_LOG_I("%s,%s", m_texts.startError, qUtf8Printable(item.url));
    // A transfer that finished while an abort came in counts as failed; retryLaterOrDrop then sees
    // the abort and deletes the item.
    return result.end == VYWorkerDownload::End::Finished && !isAborted();
}

void VYIconDownloadThread::retryLaterOrDrop(VYCommonInfo *item)
{
    // With kMaxTries at 3, the first failure requeues the item and pauses 1000 ms, the second
    // requeues it and pauses 2000 ms, and the third drops it without a pause.
    const int tries = ++item->tries;
    if (tries >= kMaxTries || isAborted()) {
        VY_LOG_I("%s,given up after %d tries", qUtf8Printable(item->url), tries);
        delete item;
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        // Appending puts the image behind those still waiting, but the pause that follows holds up
        // the whole pass, not just this image.
        m_items.append(item);
    }
    pauseBeforeRetry(tries);
}

void VYIconDownloadThread::pauseBeforeRetry(int tries)
{
    QMutexLocker locker(&m_mutex);
    const QDeadlineTimer deadline(qint64(s_retryPauseMs) * tries);
    // The loop goes back to waiting after a wake-up without an abort. The wait releases m_mutex
    // meanwhile, which lets abort() set the flag.
    while (!m_aborted && !deadline.hasExpired())
        m_abortWake.wait(&m_mutex, deadline);
}
