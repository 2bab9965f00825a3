#pragma once

#include <QMutex>
#include <QThread>
#include <QVariantList>

// One scan of the game files: prepares the scan queue from a copy of the remote file
// list, runs four VYGameFileSampleHashCheckThread workers over it, waits for them and
// reports the result (sizes, tracking events, the disk check). Only one scan runs at a
// time in the process; a check thread that finds one running ends at once.
// Created for each scan and never reused.
class VYGameFileCheckThread : public QThread
{
public:
    static constexpr int kWorkerCount = 4;

    VYGameFileCheckThread(const QVariantList &list, bool bForceFullHashCheck, int checkFrom,
                          QObject *parent = nullptr);
    ~VYGameFileCheckThread() override;

    // Test seam: check threads that exist (started or not, not yet deleted).
    static int liveCount();

protected:
    void run() override;

private:
    static bool claimScan();
    static void releaseScan();
    void prepareScanQueue();
    void startProgress(bool bHashCacheCheckAccSwitch);
    qint64 countCachedResults() const;
    void runWorkers(bool bHashCacheCheckAccSwitch, bool bSampleHashSwitch);
    void finishScan(bool bHashCacheCheckAccSwitch);
    void savePendingCheckResults();

    QVariantList gameFileList;
    bool bForceFullHashCheck;
    int checkFrom;
    qint64 totalFileSize = 0;

    static inline QBasicMutex checkRunningMutex;
    static inline bool bCheckRunning = false;
    static inline int s_liveCount = 0;
};
