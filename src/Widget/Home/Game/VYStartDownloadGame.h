#pragma once

#include "Widget/VYClickThrottle.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class VYImageTextPushButton;
class VYLineEdit;

// The game panel's install-folder page: the folder to install into (or one that
// already holds the game), the space needed beside the space free, and the download
// button. It checks the path itself and hands an accepted one over with onClicked.
class VYStartDownloadGame : public QWidget
{
    Q_OBJECT
public:
    // Longest path the download button accepts (UTF-16 code units).
    static constexpr int kMaxPathLength = 200;

    explicit VYStartDownloadGame(QWidget *parent = nullptr);

    void setLatestVersion(const QString &version);
    void updateDiskSpaceInfo();
    void setFolderSelectable(bool selectable);
    void retranslateUI();

    // The path rules: false for an empty path, a path holding one of " * ? ？ | < >, a
    // full-width colon, or (unless it is a Linux absolute path) a colon anywhere but
    // as a drive letter's.
    static bool isValidPath(const QString &path);
    // Whether the download cache can be placed beside the folder (where it goes, apart
    // from the folder, and writable or makeable): false for "/" and for a folder whose
    // parent the user may not write, such as the home folder. Makes nothing.
    static bool canHoldDownloadCacheBeside(const QString &path);
    // The message box of a refused path, the page's "路径无效".
    static void showInvalidPathMessage();

    QString folderText() const;
    bool isRedirect() const { return m_redirect; }
    bool isEnoughSpace() const { return m_enoughSpace; }
    bool isFolderSelectable() const;
    QString diskSpaceText() const;
    QString latestVersionText() const;
    VYLineEdit *pathEdit() const { return m_pathEdit; }
    QPushButton *openFolderButton() const { return m_openFolderButton; }
    VYImageTextPushButton *downloadButton() const { return m_downloadButton; }
    QLabel *linkLabel() const { return m_linkLabel; }

signals:
    void onClicked(QString dirPath, bool isRedirect);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Whether the download button takes the path: a valid path that names a folder, or
    // nothing yet, whose download cache can go beside it; the missing levels of the
    // folder are made.
    static bool isUsableFolder(const QString &path);
    void showFolder(const QString &folder);
    void openSystemDirectory();
    void onDownloadClicked();
    QString linkMarkup() const;
    void applyDownloadButtonFont();
    void showDiskSpaceText();

    bool m_enoughSpace = true;
    bool m_redirect = false;
    QLabel *m_linkLabel = nullptr;
    QLabel *m_latestVersionLabel = nullptr;
    QLabel *m_diskSpaceLabel = nullptr;
    VYLineEdit *m_pathEdit = nullptr;
    QPushButton *m_openFolderButton = nullptr;
    VYImageTextPushButton *m_downloadButton = nullptr;
    QString m_latestVersion;
    QString m_freeSpaceText;
    QString m_neededSpaceText;
    QFont m_buttonFont;
    VYClickThrottle m_clickThrottle;
};
