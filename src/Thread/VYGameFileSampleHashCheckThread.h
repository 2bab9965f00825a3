#pragma once

#include <QString>
#include <QThread>

class VYGameFileMode;

// One of the four workers of a scan: takes entries from the shared scan queue until
// it is empty and decides for each whether the file must be downloaded. A file that
// must be downloaded goes to the download queue; the size of a present file is added
// to the present bytes. Results are looked up in and recorded into the cached check
// lists when they are switched on.
class VYGameFileSampleHashCheckThread : public QThread
{
    Q_OBJECT
public:
    VYGameFileSampleHashCheckThread(int threadIndex, bool bHashCacheCheckAccSwitch, bool bSampleHashSwitch,
                                    double sampleNums, qint64 sampleBlockMaxSize, qint64 totalModelSize,
                                    qint64 totalFileSize, int checkFrom, QObject *parent = nullptr);

    // Takes one entry out of the scan queue and handles it.
    void handleCheckSampleHashFile();
    // True when the file must be downloaded; a present file gets its doneSize and adds
    // its size to the present bytes. False for a null entry.
    bool CheckNeedDownFileModel(VYGameFileMode *entry, bool bFound, bool bCachedNeedDownload);
    // True when the file below folder counts as present: right size and matching hash,
    // or a cached result that said so while the size still matches.
    bool isLocalFileValid(const QString &folder, const QString &dest, qint64 size, const QString &md5,
                          const QString &sampleHash, bool bFound, bool bCachedNeedDownload);
    // True for a file whose cached result the scan's start progress already counted.
    static bool countedAtStart(int checkFrom, bool bFound, bool bCachedNeedDownload);

signals:
    void signalFileCheckFinished(QString strThreadId);

protected:
    void run() override;

private:
    bool sampledHashMatches(const QString &path, qint64 size, const QString &sampleHash);
    static bool fullHashMatches(const QString &path, qint64 size, const QString &md5);
    void markPresent(VYGameFileMode *entry);
    void lookUpCachedResult(const QString &dest, bool &bFound, bool &bCachedNeedDownload);
    void recordResult(const VYGameFileMode *entry, bool bNeedDownload);

    QString strThreadId;
    int threadIndex;
    double sampleNums;
    qint64 sampleBlockMaxSize;
    qint64 totalModelSize;
    qint64 totalFileSize;
    int checkedCount = 0;
    bool bSampleHashSwitch;
    bool bHashCacheCheckAccSwitch;
    int checkFrom;
};
