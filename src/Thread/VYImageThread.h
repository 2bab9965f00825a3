#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <memory>

class QEventLoop;
class QPixmap;
class VYBarNewsModel;
class VYClientDownload;

// Delivers the pictures of the banners. The worker thread takes the banners in the
// order added: it first decodes, at the size shown, each picture already in the image
// cache and delivers it, then downloads the others one at a time, trying a failed
// picture again after a pause that grows, until abort. A cache file that does not
// decode is downloaded again. A picture is written to "<cache file>.part" and renamed
// once it has arrived and decodes, so a cut file is never taken for a cached one.
//
// The object lives in the GUI thread, where downloadFinished is always emitted and no
// picture is ever decoded; the transfer client, its reply and its timers live in the
// worker thread, and abort is posted there. Created once by the banner host and kept.
class VYImageThread : public QThread
{
    Q_OBJECT
public:
    // Pause before a failed picture is tried again: doubles per failure in a row up to
    // the maximum. Tests shorten them.
    static inline int s_retryPauseMs = 1000;
    static inline int s_maxRetryPauseMs = 30000;
    // A picture transfer that brings more bytes fails, its file is removed and the
    // banner is left out.
    static constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

    explicit VYImageThread(QObject *parent = nullptr);
    ~VYImageThread() override;

    // Pictures are scaled to this size when they arrive; an invalid size keeps theirs.
    void setPictureSize(const QSize &size);

    // Takes a copy of the banner: 0 queued, -1 null or without picture address. The
    // banners added in one go reach the worker together once control is back in the
    // event loop, so that all their cached pictures come before any download.
    int addModel(const VYBarNewsModel *model);
    // Drops every waiting banner and the transfer in progress; the numbering restarts at 0.
    void abort();

    // The cache file of a picture address: 0 and the path, or -1 and an empty path.
    static int getImageCachePath(const QString &url, QString &path);
    // Decodes a picture file through VYPictureReader (any thread); false when it is
    // missing, refused (refused then tells so) or does not decode.
    static bool loadImage(const QString &path, const QSize &scaledSize, QImage &image, bool *refused = nullptr);

signals:
    // The receiver owns pixmap; url points to the banner's click address during the call.
    void downloadFinished(int index, const QPixmap *pixmap, const QString *url);

protected:
    void run() override;

private:
    // Worker steps.
    // TooLarge: more bytes than a picture may have; Refused: a picture the reader
    // refuses (its format, its scans, its size). Either way the same address would only
    // send it again.
    enum class Fetch { Arrived, Failed, TooLarge, Refused };
    // GUI thread: queues the banners added since the last hand-over and starts the
    // worker when it is needed.
    void handOverAdded();
    // The next banner: those whose cached picture is still to be tried come first;
    // fromDownloadQueue tells which queue it came from.
    std::unique_ptr<VYBarNewsModel> takeNextBanner(quint64 &generation, bool &fromDownloadQueue);
    bool readCachedPicture(const VYBarNewsModel &banner, QImage &image);
    QSize pictureSize();
    Fetch downloadPicture(const VYBarNewsModel &banner, quint64 generation, QImage &image);
    Fetch waitForTransfer(VYClientDownload &client, const QString &targetPath, quint64 generation);
    // Appends the banner to the download queue unless its batch was aborted.
    void requeueUnlessAborted(std::unique_ptr<VYBarNewsModel> banner, quint64 generation);
    // Waits before the next try; an abort of the batch ends the wait.
    void pauseAfterFailure(int failuresInRow, quint64 generation);
    bool isAborted(quint64 generation);
    void postDelivery(const VYBarNewsModel &banner, const QImage &image, quint64 generation);
    void deliver(int index, const QPixmap &picture, const QString &clickUrl);

    // GUI thread only.
    int nextIndex = 0;
    QList<VYBarNewsModel *> m_added;
    QMutex m_mutex;
    QWaitCondition m_abortWake;
    // Banners whose cached picture is still to be tried, then those to download.
    QList<VYBarNewsModel *> m_cacheQueue;
    QList<VYBarNewsModel *> m_downloadQueue;
    // Raised by every abort: work taken before belongs to an aborted batch.
    quint64 m_generation = 0;
    bool m_workerActive = false;
    QSize m_pictureSize;
    // The client of the transfer in progress (worker thread's object), or none.
    VYClientDownload *m_currentClient = nullptr;
    // Worker thread only: the wait of the transfer in progress.
    QEventLoop *m_transferLoop = nullptr;
    bool m_transferEnded = true;
};
