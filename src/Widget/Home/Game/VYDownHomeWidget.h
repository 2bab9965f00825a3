#pragma once

#include "Game/VYGameRequestManager.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class VYCheckGameFiles;
class VYDownloadGame;
class VYGameFileMoveThread;
class VYStartDownloadGame;
class VYStartupGame;

// The game panel: owns the four pages (install folder, download, check, start or
// update), turns the game installation's answers into pages and actions, drives
// scans, downloads and moves, and starts the game. GUI thread only; the results of
// worker threads reach it queued.
class VYDownHomeWidget : public QWidget
{
    Q_OBJECT
public:
    // One "second" of the configuration retry delays, in ms; tests shorten it.
    static inline int s_retryUnitMs = 1000;
    // How often a move-failure notice asks again while another alert is open.
    static inline int s_noticeRetryMs = 500;
    static constexpr int kRetryStepSeconds = 5;
    static constexpr int kRetryMaxSeconds = 60;

    explicit VYDownHomeWidget(QWidget *parent = nullptr);
    ~VYDownHomeWidget() override;

    void showPage(int page);
    // The code of the page shown (the start page's by its mode), -1 when none is,
    // -2 when more than one is.
    int shownPage() const;
    void retranslateUI();

    void checkGameVersion();
    void checkGrayGameVersion();
    void checkLocalGameStatus();
    void showDownloadingWidget();
    void showStartDownloadWidget();
    void showUpdateGameWidget();
    void showStartupWidget();
    QString gameExePath();
    void onClickStartupWidget(bool isUpdate);
    void startMoveCacheFiles();

    VYDownloadGame *downloadWidget() const { return m_downloadWidget; }
    VYStartDownloadGame *startDownloadWidget() const { return m_startDownloadWidget; }
    VYStartupGame *startupWidget() const { return m_startupWidget; }
    VYCheckGameFiles *checkWidget() const { return m_checkWidget; }
    int versionRetryDelay() const { return m_versionRetryDelay; }
    int grayRetryDelay() const { return m_grayRetryDelay; }
    bool isChecking() const { return m_isChecking; }

public slots:
    void restartDownload();
    void handlerGameFileCheckResult(bool isNeedUpdate);
    void hanlderGameCheckStyle(VYGameRequestManager::VYSytle style);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPages();
    void connectGameServices();

    // Handlers of the pages and of the game installation.
    void onInstallFolderClicked(const QString &dirPath, bool isRedirect);
    void adoptInstallFolder(const QString &dirPath);
    void onOpenGameClicked(bool isUpdate);
    void onStartupButtonStatus(bool bEnable);
    void onVersionContent(const QString &data, bool bShowRepairBtn);
    void onScanProgress(float progressValue);
    void onDownloadProgress(float progressValue, const QString &speed, const QString &leftTime,
                            const QString &sizeValue);
    void onPauseDownload();
    void onCancelDownload();
    void onDownloadFilesDone();
    void onLowDisk(bool bDiskEnough, int nCheckFrom);
    void onMoveResult(int error, const QString &result);
    void onMoveFailed(int error);
    void onDownloadFoldersRefused();
    void leaveWorkPages();
    void onMoveResultNotice(bool bSuccess);
    void raiseMoveFailureNotice();
    void showMoveFailureNotice();
    void showRepairResultNotice();
    void scheduleRetry(int &delaySeconds, void (VYDownHomeWidget::*request)());

    // Shows the install-folder page after a cancel or a failed move.
    void showInstallFolderPageAgain();
    void setGameButtonFree(bool free);
    void recordStartPage();
    void showRepairButton(bool visible);
    // Update and Download act on the file list of the configuration in use: until it
    // has arrived their buttons are held (true), and then released.
    bool holdUntilFileList();
    void releaseHeldButtons();
    void runHeldDownloadClick();
    void sendDownloadFinishedEvent(bool withLocal, int checkFrom);

    bool m_isChecking = true;
    // A Download click made before the file list arrived, run once it has.
    struct HeldDownloadClick {
        bool held = false;
        QString dirPath;
        bool isRedirect = false;
    } m_heldDownloadClick;
    bool m_isCacheFileUnMove = false;
    int m_versionRetryDelay = 0;
    int m_grayRetryDelay = 0;
    QPointer<VYGameFileMoveThread> m_moveThread;
    VYDownloadGame *m_downloadWidget = nullptr;
    VYStartDownloadGame *m_startDownloadWidget = nullptr;
    VYStartupGame *m_startupWidget = nullptr;
    VYCheckGameFiles *m_checkWidget = nullptr;
    bool m_pendingTip = false;
    QString m_pendingTipText;
    // Whether the running move may still raise its failure notice (once per move).
    bool m_moveFailureNoticeDue = false;
};
