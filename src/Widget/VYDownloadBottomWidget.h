#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class VYImageTextPushButton;
class VYProgressLineBar;

// VYDownloadBottomState: what the update dialog's bottom bar shows. Any other value
// (4 for the game notice) shows nothing.
enum VYDownloadBottomState {
    VYDownloadFinished = 0,
    VYDownloadReady = 1,
    VYDownloadRunning = 2,
    VYDownloadPaused = 3,
    VYDownloadNothing = 4
};

// The lower part of the update dialog: a progress line with the downloaded and total
// size, the time left and the speed, and the restart, exit and start/pause/continue
// buttons. Its start button toggles between downloading and paused and says so by
// signal; its owner moves it to the other states. It knows nothing of the download.
class VYDownloadBottomWidget : public QWidget
{
    Q_OBJECT
public:
    VYDownloadBottomWidget(int state, bool withExit, QWidget *parent = nullptr);
    ~VYDownloadBottomWidget() override;

    // Shows the row of the state (nothing for a value without one) and keeps the value.
    void setState(int state);
    int state() const { return m_state; }
    // The bar at value (clamped to 0..100) with text; a null leftTime or speed keeps
    // that label's text, an empty one replaces it.
    void updateProgress(float value, const QString &text, const QString &leftTime, const QString &speed);
    // Downloading from 0 with text, placeholders for the time and the speed; emits
    // start() whatever the state was.
    void startDownload(const QString &text);

    VYProgressLineBar *progressBar() const { return m_progressBar; }
    QLabel *doneLabel() const { return m_doneLabel; }
    QLabel *leftTimeLabel() const { return m_leftTimeLabel; }
    QLabel *speedLabel() const { return m_speedLabel; }
    VYImageTextPushButton *restartButton() const { return m_restartButton; }
    VYImageTextPushButton *exitButton() const { return m_exitButton; }
    VYImageTextPushButton *startButton() const { return m_startButton; }

signals:
    void start();
    void stop();
    void exit();
    void restart();

private:
    void setUpUI();
    QLabel *makeLabel(const QString &text, Qt::Alignment alignment);
    void onStartButton();

    int m_state = VYDownloadNothing;
    VYProgressLineBar *m_progressBar = nullptr;
    VYImageTextPushButton *m_restartButton = nullptr;
    VYImageTextPushButton *m_exitButton = nullptr;
    VYImageTextPushButton *m_startButton = nullptr;
    QLabel *m_doneLabel = nullptr;
    QLabel *m_leftTimeLabel = nullptr;
    QLabel *m_speedLabel = nullptr;
    bool m_withExit = false;
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_labelsRow = nullptr;
    QHBoxLayout *m_buttonsRow = nullptr;
};
