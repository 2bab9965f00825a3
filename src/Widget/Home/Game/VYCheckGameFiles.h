#pragma once

#include <QWidget>

class QLabel;
class VYDownloadProgressBar;

// The game panel's page while the game files are scanned: the title "游戏更新"
// (update scans only), a line and the scan progress.
class VYCheckGameFiles : public QWidget
{
    Q_OBJECT
public:
    explicit VYCheckGameFiles(QWidget *parent = nullptr);

    void setProgress(float value, const QString &text);
    void setUpdateTitleVisible(bool visible);
    bool isUpdateTitleVisible() const;

private:
    QLabel *m_labelGameUpdateTips = nullptr;
    QLabel *m_checkingLabel = nullptr;
    VYDownloadProgressBar *m_progressBar = nullptr;
};
