#pragma once

#include <QThread>

class VYUpdateModel;

// Tells whether the release's cache file holds its installer (VYUpdateModel's check,
// read in this thread within the installer's byte limit): before the update prompt,
// which then starts it directly, and after a download, so that the GUI thread never
// reads it. One run per object; the answer comes once, unless stop() came first.
class VYUpdateMD5Thread : public QThread
{
    Q_OBJECT
public:
    // What becomes of a cache file that is not the installer.
    enum Mismatch {
        DeleteMismatch, // before the prompt: it goes, the download starts afresh
        KeepMismatch,   // after a download: the update dialog's error handling decides
    };

    explicit VYUpdateMD5Thread(VYUpdateModel *model, Mismatch mismatch = DeleteMismatch, QObject *parent = nullptr);
    // Stops the check and waits for the run to end (one block at most).
    ~VYUpdateMD5Thread() override;

    // Any thread: ends the check between two blocks; no answer follows and nothing is
    // deleted.
    void stop();

signals:
    void handleMD5Result(bool bDirectInstall);

protected:
    void run() override;

private:
    VYUpdateModel *m_model;
    Mismatch m_mismatch;
};
