#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <memory>

struct VYCommonInfo;
class VYWorkerDownload;

// One pass over the images of an icon strip: an image whose cached file already has
// its MD5 is kept, any other is fetched afresh (a wrong file is removed first) and
// checked. A failed image is tried again after the others, at most kMaxTries times
// in all, after a pause that grows with its tries. Items without an address or a
// cache path are dropped before the pass. The pass always ends with downloadFinshed.
//
// The object lives in the GUI thread; each transfer runs and waits in the worker
// thread (VYWorkerDownload), and abort() posts its stop there; the destructor aborts
// and waits for the worker.
class VYIconDownloadThread : public QThread
{
    Q_OBJECT
public:
    // The log lines that differ between the strips.
    struct LogTexts
    {
        const char *emptyList;
        const char *emptyUrl;
        const char *startError;  // followed by ",<url>"
        const char *passOver;
    };

    static constexpr int kMaxTries = 3;
    // An image transfer that brings more bytes fails, its file is removed and the
    // image is given up at once.
    static constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;
    // Pause after an image's n-th failure: n times this. Tests shorten it.
    static inline int s_retryPauseMs = 1000;

    ~VYIconDownloadThread() override;

    // Ends the transfer in progress and the pass (any thread).
    void abort();
    // True when the file exists and hashes to md5 (lower-case text).
    static bool isFileMd5Equal(const QString &path, const QString &md5);

signals:
    void downloadFinshed();

protected:
    VYIconDownloadThread(const LogTexts &texts, QObject *parent);
    // Constructor only: queues one image (its MD5 is taken as the cache name gives it).
    void addItem(const QString &url, const QString &md5, const QString &localPath);
    int itemCount();

    void run() override;

private:
    void dropItemsWithoutPath();
    VYCommonInfo *takeNextItem();
    // True when the current image is in the cache with its MD5 afterwards.
    bool fetchCurrentItem(VYCommonInfo &item, bool *tooLarge);
    // Downloads the image into its cache file: true when the transfer finished;
    // tooLarge tells a transfer that passed kMaxIconBytes.
    bool transferItem(const VYCommonInfo &item, bool *tooLarge);
    void retryLaterOrDrop(VYCommonInfo *item);
    void pauseBeforeRetry(int tries);
    bool isAborted();

    const LogTexts m_texts;
    QMutex m_mutex;
    QWaitCondition m_abortWake;
    QList<VYCommonInfo *> m_items;
    bool m_aborted = false;
    // The transfer of the image in hand, waited for in the worker thread.
    std::unique_ptr<VYWorkerDownload> m_transfer;
};
