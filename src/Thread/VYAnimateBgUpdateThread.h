#pragma once

#include "Update/VYAnimateBgManager.h"

#include <QList>
#include <QString>
#include <QThread>

class VYAnimateBgModel;

// Brings the animated background into the cache: reuses an archive already there
// when its MD5 is right, otherwise downloads it (at most kMaxArchiveBytes) from the
// model's CDNs in turn, checks its MD5 and unpacks it into the frame folder. A failed
// transfer or a wrong MD5 is tried again after a pause of 1, 2, 3, 4, 1 ... units; an
// archive with the right MD5 that does not give a complete frame folder is reported
// once and ends the thread, since fetching the same bytes again cannot help. An
// animation outside the bounds it may play at (VYAnimateBgModel::playbackProblem) is
// reported once and ends the thread before anything is fetched. Ends with one
// downloadFinshed.
//
// Anything but a regular file of at most the archive's limit in the archive's place
// is a bad download: deleted and downloaded again. Hashing, transfer and unpacking ask
// for a stop request between blocks, so stop() ends the thread promptly.
//
// Anything but a regular file of at most the archive's limit in the archive's place
// is a bad download: deleted and downloaded again. Hashing, transfer and unpacking ask
// for a stop request between blocks, so stop() ends the thread promptly.
//
// The thread copies what it needs of the model in setModel (the model may be re-read
// while it runs). Downloading, hashing and unpacking all run in the worker.
class VYAnimateBgUpdateThread : public QThread
{
    Q_OBJECT
public:
    // One unit of the back-off pause; tests shorten it.
    static inline int s_backoffUnitMs = 1000;
    // Bounds on the archive and on what it may unpack to.
    static constexpr qint64 kMaxArchiveBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxEntryBytes = VYAnimateBgManager::kMaxPictureBytes;
    static constexpr qint64 kMaxTotalBytes = 512LL * 1024 * 1024;
    // The limits in force; tests lower them.
    static inline qint64 s_maxArchiveBytes = kMaxArchiveBytes;
    static inline qint64 s_maxEntryBytes = kMaxEntryBytes;
    static inline qint64 s_maxTotalBytes = kMaxTotalBytes;
    // Test seam: told every pause before it starts, in the worker.
    using PauseObserver = void (*)(int pauseMs);
    static inline PauseObserver s_pauseObserver = nullptr;

    explicit VYAnimateBgUpdateThread(QObject *parent = nullptr);
    ~VYAnimateBgUpdateThread() override;

    // Takes a copy of the model's address, md5, frame rate, duration and CDN addresses.
    // Call before start(); null leaves the thread without a model.
    void setModel(const VYAnimateBgModel *model);
    // Ends the attempts early (a running transfer is aborted); any thread. The single
    // downloadFinshed still follows.
    void stop();

    // One attempt: -1 when the thread cannot go on (also after an archive with the
    // right MD5 that cannot be used), 0 when it finished without downloading, 1 after
    // a download ran (a pause follows).
    int handleDownloadFile(QString &folderPath);
    // Unpacks the frames and slogan of the archive into folderPath; true when every
    // entry taken was written and the folder is complete.
    bool handleUnCompressZipFile(const QString &archivePath, const QString &folderPath);
    // The download address of the next attempt, taking the CDNs in turn; empty
    // without a model or CDN.
    QString getAnimationResUrl();

signals:
    void downloadFinshed(bool bSuccess, QString strFilePath);

protected:
    void run() override;

private:
    struct Snapshot
    {
        bool valid = false;
        QString url;
        QString md5;
        int frameRate = 0;
        int durationInSecond = 0;
        QStringList cdnUrls; // an empty text stands for a null record
    };

    // What an archive already in the cache is good for (Stopped: a stop request ended
    // the look at it).
    enum class Cached { Used, Unusable, Stale, Stopped };

    bool prepareFolders(QString &folderPath);
    bool archiveMatches(QString *digest) const;
    bool refusesPlayback() const;
    Cached reuseCachedArchive();
    bool downloadArchive(const QString &url);
    void reportUnusableArchive();
    void dropCdn(int index);
    void pause(int ms);

    Snapshot m_model;
    bool m_success = false;
    int m_cdnIndex = 0;
    QString m_archivePath;
    QString m_folderPath;
    int m_frameRate = 0;
    int m_durationInSecond = 0;
    int m_backoffStep = 0;
    // Set by a transfer that brought more than s_maxArchiveBytes.
    bool m_passedCap = false;
    // Why the last unpack left the folder incomplete, and whether this disk was the cause.
    QString m_unpackProblem;
    bool m_unpackWriteFailed = false;
    bool m_unpackStopped = false;
};
