#pragma once

#include <QList>
#include <QString>
#include <QThread>

class VYAnimateBgModel;

// Brings the animated background into the cache: reuses an archive already there
// when its MD5 is right, otherwise downloads it from the model's CDNs in turn, checks
// its MD5 and unpacks it into the frame folder, pausing 1, 2, 3, 4, 1 ... units between
// attempts until the folder is complete. Ends with one downloadFinshed.
//
// The thread copies what it needs of the model in setModel (the model may be re-read
// while it runs). Downloading, hashing and unpacking all run in the worker.
class VYAnimateBgUpdateThread : public QThread
{
    Q_OBJECT
public:
    // One unit of the back-off pause; tests shorten it.
    static inline int s_backoffUnitMs = 1000;
    // Bounds on what one archive may unpack to.
    static inline qint64 s_maxEntryBytes = 16LL * 1024 * 1024;
    static inline qint64 s_maxTotalBytes = 512LL * 1024 * 1024;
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

    // One attempt: -1 when the thread cannot go on, 0 when it finished without
    // downloading, 1 after a download ran (a pause follows).
    int handleDownloadFile(QString &folderPath);
    // Unpacks the frames and slogan of the archive into folderPath; true when every
    // allowed entry was written and the folder is complete.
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

    bool prepareFolders(QString &folderPath);
    bool archiveMatches(QString *digest) const;
    bool reuseCachedArchive();
    bool downloadArchive(const QString &url);
    void pause(int ms);

    Snapshot m_model;
    bool m_success = false;
    int m_cdnIndex = 0;
    QString m_archivePath;
    QString m_folderPath;
    int m_frameRate = 0;
    int m_durationInSecond = 0;
    int m_backoffStep = 0;
};
