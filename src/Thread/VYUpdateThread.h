#pragma once

#include <QThread>

#include <memory>

class VYUpdateModel;
class VYWorkerDownload;

// Downloads the installer of a release from its selected CDN (else its first) into
// its cache file, resumed from the bytes there, and never past the installer's size
// (a transfer that brings more fails and its file is removed). A file of the
// installer's size with the right MD5 is only reported; a wrong or larger one is
// downloaded again from 0.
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
    // Ends the running transfer (its bytes stay); nothing when no run is going on.
    void stop();

signals:
    // Bytes to add to the progress: first the resume offset, then each block.
    void progress(qlonglong size);
    void finished();
    void error(QString errorMessage);

protected:
    void run() override;

private:
    // The offset to resume from, or -1 when the cached file is already complete.
    qint64 resumeOffset(const QString &cachePath);

    std::unique_ptr<VYWorkerDownload> m_transfer;
    VYUpdateModel *m_model;
};
