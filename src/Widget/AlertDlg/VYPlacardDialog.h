#pragma once

#include "Widget/VYBaseDialog.h"

#include <QString>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class VYDownloadBottomWidget;
class VYUpdateMD5Thread;

// The launcher's notice dialog. Mode 1 is the self-update prompt: a title, the
// release's change log and the download bar that starts, pauses and finishes the
// installer download and restarts into the installer; it can be closed only for an
// optional release (a forced one offers Exit instead). Mode 4 is the game-version
// notice: title and text only, and nothing to do with the launcher's update.
class VYPlacardDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    // Time between the confirmed Exit of a forced prompt and the end of the event
    // loop; tests shorten it.
    static inline int s_exitDelayMs = 1000;
    // A start within this many milliseconds of the previous accepted one is refused.
    static constexpr quint32 kStartThrottleMs = 1000;

    VYPlacardDialog(int mode, bool closable);
    ~VYPlacardDialog() override;

    void setTitle(const QString &title);
    // Plain text: a change log can never pull files in.
    void setContent(const QString &content);
    void setDirectInstall(bool directInstall);

signals:
    void dialogClose();

protected:
    // Escape rejects only a closable dialog: a forced prompt stays.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUpUI();
    void addDownalodEvent();

    void onClose();
    void onStart();
    void onStop();
    void onExit();
    void onRestart();
    void onProgress(float value, const QString &spaceValue, const QString &leftTime, const QString &speed);
    void onFinished();
    void onInstallerChecked(bool valid);

    // Starts the cached installer. One that fails its last check takes the way of a
    // bad download (handleBadInstaller); one that cannot start shows the installation
    // error and puts the bar back to fallbackState.
    void installCachedInstaller(int fallbackState);
    // The installer in the cache is not the release's: the installation error, whose
    // button deletes it and downloads again; closing it closes this prompt.
    void handleBadInstaller();
    // Runs the installation-failure dialog while this one shrinks to 1 x 1; onConfirm
    // runs for its button, which accepts it. This dialog's place and size come back
    // afterwards. Gives the error dialog's result.
    int runInstallErrorDialog(const std::function<void()> &onConfirm);
    void retryDownloadAfterBadInstaller();

    int m_mode;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QTextEdit *m_notesText = nullptr;
    VYDownloadBottomWidget *m_bottomWidget = nullptr;
    bool m_directInstall = false;
    bool m_closable;
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_titleRow = nullptr;
    QHBoxLayout *m_contentRow = nullptr;
    QHBoxLayout *m_dividerRow = nullptr;
    QLabel *m_dividerLabel = nullptr;
    quint32 m_lastStartTick = 0;
    // The check of a finished download's installer, on its own thread; its answer
    // counts only for the last check started. Start waits while one is under way.
    std::unique_ptr<VYUpdateMD5Thread> m_installerCheck;
    quint64 m_installerCheckNumber = 0;
    bool m_checkingInstaller = false;
};
