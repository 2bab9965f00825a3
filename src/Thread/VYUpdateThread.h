#pragma once

#include <QThread>

#include <memory>

class VYUpdateModel;
class VYWorkerDownload;

// Downloads the installer of a release from its selected CDN (else its first) into
// its cache file by the release's resume rule (VYUpdateModel::resumePoint), and never
// past the installer's byte limit (its size, or the unknown-size cap; a transfer that
// brings more fails and its file is removed). A cached file that is already the
// installer is only reported; a bad one is deleted and the whole is downloaded.
//
// Use: created once, reused with setModel() and start(); stop() from any thread.
// The signals come from the worker thread and reach their receivers queued.
class VYUpdateThread : public QThread
{
    Q_OBJECT
public:
    explicit VYUpdateThread(VYUpdateModel *model, QObject *parent = nullptr);
    ~VYUpdateThread() override;

    void setModel(VYUpdateModel *model);
    // Ends the running check of the cached file or the transfer (its bytes stay);
    // nothing when no run is going on. Any thread.
    void stop();

signals:
    // Bytes to add to the progress: first the resume offset, then each block.
    void progress(qlonglong size);
    void finished();
    void error(QString errorMessage);

protected:
    void run() override;

private:
    std::unique_ptr<VYWorkerDownload> m_transfer;
    VYUpdateModel *m_model;
};
