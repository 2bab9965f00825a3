#pragma once

#include "Model/VYUpdateModel.h"

#include <QAtomicInteger>
#include <QThread>

#include <memory>

class VYCDNData;
class VYWorkerDownload;

// Chooses the CDN of a launcher installer download: each CDN of the release, in
// order, downloads the installer into its cache file (by the release's resume rule,
// VYUpdateModel::resumePoint) for a short while and is scored from the bytes and the
// time; the lowest score is stored in the release as its selected CDN. The trial's
// bytes stay in the file, which never grows past the installer's byte limit (its
// size, or the unknown-size cap): a CDN that sends more fails its turn, is not scored
// and the file is removed. A file that becomes (or already is) complete and valid
// ends the trial at once. cancel() also ends a check of the file between two blocks.
//
// Use: create on a release, connect the signals (they reach their receivers queued),
// start(); one run per object; cancel() from any thread. didFinish is its last act.
class VYUpdateCDNCheckThread : public QThread
{
    Q_OBJECT
public:
    // How long each CDN is tried; tests shorten it.
    static inline int s_trialMs = 3000;

    explicit VYUpdateCDNCheckThread(VYUpdateModel *model, QObject *parent = nullptr);
    ~VYUpdateCDNCheckThread() override;

    void cancel();

signals:
    void didFinish(VYUpdateModel *m_model, bool bDownloadComplete, bool bCanceled);
    void downloadReceiveSize(qlonglong size);
    // The cache file now holds size bytes: the resume offset of each turn, or 0 after
    // a complete but invalid file was deleted.
    void resetDownloadProgress(qlonglong size);

protected:
    void run() override;

private:
    // One CDN's turn; false when the trial must end here.
    bool tryCdn(const std::shared_ptr<VYCDNData> &cdn, const QString &cachePath);
    bool resumeCachedFile(qint64 *offset);
    void handleTurnEnd(int end, int code, const QString &message, const QString &url);
    void calculateCdnValue(const std::shared_ptr<VYCDNData> &cdn, qint64 ms);
    void finish();

    VYUpdateModel *m_model;
    std::unique_ptr<VYWorkerDownload> m_transfer;
    qint64 m_downloadSize = 0;
    float m_bestScore = 0.0f;
    std::shared_ptr<VYCDNData> m_bestCdn;
    bool bDownloadComplete = false;
    QAtomicInteger<bool> m_canceled{false};
    const VYUpdateModel::StopRequested m_cancelRequested;
};
