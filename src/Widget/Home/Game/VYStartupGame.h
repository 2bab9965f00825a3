#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The game panel's page for an installed game: latest and current version, one big
// button ("进入游戏" or "更新") and the change-log link. While the game runs the
// button is disabled, the main window sits in the tray and a 1000 ms poll watches the
// process list until the game has gone.
class VYStartupGame : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kGameExecutableName = "HLX.exe";
    // Period of the running poll; tests shorten it.
    static inline int s_runningPollIntervalMs = 1000;

    explicit VYStartupGame(bool isUpdate, QWidget *parent = nullptr);

    void setUpdateMode(bool isUpdate);
    bool isUpdateMode() const { return m_isUpdate; }
    void enableGameBtn(bool enabled, const QString &text);
    void setLatestVersion(const QString &version);
    void setCurrentVersion(const QString &version);
    void setContentButtonVisible(bool visible);
    void setVersionContent(const QString &text);
    QString versionContent() const { return m_versionContent; }
    void setRunning(bool running);
    bool isRunning() const;
    void retranslateUI();

    QPushButton *gameButton() const { return m_gameButton; }
    QPushButton *contentButton() const { return m_contentButton; }
    QString latestVersionText() const;
    QString currentVersionText() const;

public slots:
    void checkGameRunning();

signals:
    void onClickOpenGame(bool isUpdate);
    void onClickOpenPlacard();

private:
    void applyModeText();
    void applyVersionTexts();

    bool m_isUpdate;
    QString m_versionContent;
    QPushButton *m_gameButton = nullptr;
    QLabel *m_latestVersionLabel = nullptr;
    QLabel *m_currentVersionLabel = nullptr;
    QPushButton *m_contentButton = nullptr;
    QTimer *m_runningTimer = nullptr;
    QString m_latestVersionText;
    QString m_currentVersionText;
};
