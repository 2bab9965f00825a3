#pragma once

#include "Widget/VYClickThrottle.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class VYDownloadProgressBar;

// The game panel's download page: version, speed, time left, progress with sizes and
// a tip line; pause, resume and cancel, and the installation log. It only shows what
// the panel gives it and reports the user's choices as stop, restart and cancel.
class VYDownloadGame : public QWidget
{
    Q_OBJECT
public:
    explicit VYDownloadGame(QWidget *parent = nullptr);

    void setVersion(const QString &version);
    void setSpeed(const QString &speed);
    void setLeftTime(const QString &leftTime);
    void setProgress(float percent, const QString &sizeText);
    void setDownloading(bool downloading);
    void setButtonsEnabled(bool on);
    // The tip as a translation context and source text (null source: no tip), so that
    // a language change translates the tip actually shown. Static texts only.
    void setTip(const char *context, const char *sourceText);
    // A plain tip; an empty text hides the line and releases the buttons.
    void setTipText(const QString &text);
    bool isTipShowing() const { return m_tipShowing; }
    QString tipText() const;
    void retranslateUI();

    QPushButton *resumeButton() const { return m_resumeButton; }
    QPushButton *pauseButton() const { return m_pauseButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *logButton() const { return m_logButton; }
    QString speedText() const;
    QString leftTimeText() const;
    QString versionText() const;

signals:
    void stop();
    void restart();
    void cancel();

private:
    // False (and logged) while a tip blocks the buttons or within 1000 ms of the last
    // accepted click.
    bool acceptClick();
    void onPauseClicked();
    void onResumeClicked();
    void onCancelClicked();
    void onLogClicked();

    bool m_tipShowing = false;
    VYClickThrottle m_clickThrottle;
    QLabel *m_leftTimeLabel = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_tipLabel = nullptr;
    VYDownloadProgressBar *m_progressBar = nullptr;
    QPushButton *m_resumeButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_logButton = nullptr;
    QString m_leftTime;
    QString m_speed;
    QString m_version;
    const char *m_tipContext = nullptr;
    const char *m_tipSource = nullptr;
};
