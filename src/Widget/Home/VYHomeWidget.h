#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QVBoxLayout;
class VYAnimateBgPlayer;
class VYExtentdWidget;
class VYHomeClosePolicy;
class VYHomeMainWidget;
class VYHomeStartupChecks;
class VYHomeTopBar;
class VYSelfUpdatePrompt;

// The launcher's main window: frameless and translucent, 1280x760, with its own
// rounded background, the top bar, the logo column, the right-hand column with the
// game panel, the launcher version and the tray icon. While it is built it starts the
// news and launcher-version checks and wires the self-update prompt, and it registers
// itself with VYUIManager as the last step of its construction.
class VYHomeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 760;

    explicit VYHomeWidget(QWidget *parent = nullptr);
    ~VYHomeWidget() override;

    VYHomeMainWidget *getHomeMainWidget() const { return homeMainWidget; }
    VYHomeTopBar *getTopBar() const { return topBar; }
    VYExtentdWidget *getExtentdWidget() const { return extentdWidget; }
    QLabel *getVersionLabel() const { return versionLabel; }
    // The tray icon, or null when its picture did not load.
    QSystemTrayIcon *getTrayIcon() const { return trayIcon; }
    // The animated background: the self-update manager's didDownloadAnimationRes is
    // handed to its didDownloadAnimationRes.
    VYAnimateBgPlayer *getAnimateBgPlayer() const { return animateBg; }

    // Deletes the logo column, the top bar and the layouts; each is skipped when
    // already gone. The right-hand column, the version text and the tray stay.
    void releaseUI();
    void setUpTrayIcon();
    void hideTrayIcon();
    // true hides a visible window to the tray (minimises it when the desktop has no
    // tray); false brings it back from there.
    void hideToTray(bool hide);
    void setVisible(bool visible) override;
    void showRepairBtn(bool visible);
    void setRepairBtnEnabled(bool enabled);

    // One request for the home news document; retried until one answer parses.
    void checkNewsResourceData();
    // One request for the launcher index; retried five times at most.
    void checkInstallerVersion();
    // Answers the self-update manager's updateSelf with the update prompt.
    void addVersionEvent();
    VYHomeStartupChecks *getStartupChecks() const { return startupChecks; }
    VYSelfUpdatePrompt *getUpdatePrompt() const { return updatePrompt; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setUpUI();
    void connectTopBar();
    void retranslateUI();
    void showFromTray();
    void onRepair();
    void openSettings();
    void onLanguageChanged();
    void onScanFinished();
    void checkAnimationBgRes();
    void onAnimationDownloaded(bool success, const QString &folder, int frameRate, int duration);

    QPixmap topBarBackground;
    VYHomeMainWidget *homeMainWidget = nullptr;
    bool dragging = false;
    QPoint dragStartGlobalPos;
    QPoint dragStartWindowPos;
    VYExtentdWidget *extentdWidget = nullptr;
    VYHomeTopBar *topBar = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QLabel *versionLabel = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *openAction = nullptr;
    QAction *exitAction = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QGridLayout *bodyLayout = nullptr;
    QVBoxLayout *logoLayout = nullptr;
    VYHomeClosePolicy *closePolicy = nullptr;
    bool minimisedInsteadOfTray = false;   // by hideToTray, for want of a tray
    VYAnimateBgPlayer *animateBg = nullptr;
    VYHomeStartupChecks *startupChecks = nullptr;
    VYSelfUpdatePrompt *updatePrompt = nullptr;
};
