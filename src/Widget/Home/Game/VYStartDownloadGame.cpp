/*
 * Lets the user choose an install folder, shows whether the game fits there, and hands a checked
 * path to its receiver through onClicked. A folder comes from the stored record, the default
 * location or the system's folder dialog, and the path field holds the current one, which the
 * space check and the download click both read back. Two routes open the dialog, and m_redirect
 * remembers which: the path field or its icon for a plain download, the link for a game already on
 * disk. The formatted sizes and the version are kept so that a language change can redraw them
 * without asking again.
 */
#include "Widget/Home/Game/VYStartDownloadGame.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformPaths.h"
#include "System/VYAppInfo.h"
#include "System/VYFontManager.h"
#include "System/VYLauncherSetting.h"
#include "System/VYSystem.h"
#include "Widget/Home/Game/VYCriticalMessage.h"
#include "Widget/VYElidedText.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYLineEdit.h"
#include "Widget/VYWidgetUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Gives the link an href so that Qt reports clicks on it. The click handler ignores the address
// and opens the folder dialog.
const char kOfficialSiteLink[] = "https://www.trevanis-ashmoor.example/";

void applyRegularFont(QWidget *widget, int pixelSize)
{
    QFont font = widget->font();
    VYFontManager::setFont(font, QStringLiteral("OPlusSans3-Regular.ttf"), pixelSize);
    widget->setFont(font);
}

void setWhiteText(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(palette);
}

bool hasStoredInstallFolder()
{
    return !VYGameFileManager::instance()->getInstallDirectory().isEmpty();
}

// Makes the folder (all levels) when missing; false when it neither exists nor can be made.
bool ensureFolder(const QString &path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}
}

VYStartDownloadGame::VYStartDownloadGame(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    m_linkLabel = new QLabel;
    applyRegularFont(m_linkLabel, 14);
    m_linkLabel->setStyleSheet(QStringLiteral("QLabel{background:#02ffffff}"));
    m_linkLabel->setTextFormat(Qt::RichText);
    // With this off, a click emits linkActivated, which is connected below, and no browser opens.
    m_linkLabel->setOpenExternalLinks(false);
    m_linkLabel->setFixedWidth(285);
    m_linkLabel->setWordWrap(true);
    m_linkLabel->setText(linkMarkup());
    m_linkLabel->adjustSize();
    m_latestVersionLabel = new QLabel;
    applyRegularFont(m_latestVersionLabel, 14);
    setWhiteText(m_latestVersionLabel);
    m_latestVersionLabel->setAlignment(Qt::AlignRight);
    topRow->addWidget(m_linkLabel);
    topRow->addStretch();
    topRow->addWidget(m_latestVersionLabel);
    layout->addLayout(topRow);
    layout->addSpacing(2);

    auto *pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(0, 0, 0, 0);
    m_pathEdit = new VYLineEdit;
    applyRegularFont(m_pathEdit, 14);
    QPalette editPalette = m_pathEdit->palette();
    editPalette.setColor(QPalette::Base, QColor(55, 60, 62));
    m_pathEdit->setPalette(editPalette);
    m_pathEdit->setStyleSheet(QStringLiteral("QLineEdit{color:white;border-width:0;}"));
    m_pathEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pathEdit->setClearButtonEnabled(false);
    m_pathEdit->setMaxLength(256);
    // The left margin keeps the path clear of the folder icon laid over the field: the icon ends
    // at 16 + 24 = 40, which leaves a gap of 15. In height it is centred, as 16 + 24 + 16 = 56.
    m_pathEdit->setTextMargins(55, 0, 12, 0);
    m_pathEdit->setFixedHeight(56);
    // The path changes through the folder dialog or from code, not by typing.
    m_pathEdit->setReadOnly(true);

    m_openFolderButton = new QPushButton(m_pathEdit);
    m_openFolderButton->setGeometry(16, 16, 24, 24);
    m_openFolderButton->setStyleSheet(
        QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"
                       "QPushButton:hover{background:rgba(255,255,255,30);}"
                       "QPushButton:pressed{background:rgba(255,255,255,60);}"));
    m_openFolderButton->setIcon(QIcon(QStringLiteral(":/vy/button/open_folder.png")));
    m_openFolderButton->setIconSize(QSize(24, 24));
    m_openFolderButton->setCursor(Qt::PointingHandCursor);

    m_downloadButton = new VYImageTextPushButton(QStringLiteral(":/vy/button/installBlueBg.png"), tr("下载游戏"));
    m_downloadButton->setFixedSize(160, 56);
    m_downloadButton->setMinimumSize(160, 56);
    // Kept as a member so that a language change can resize the same font.
    m_buttonFont = m_downloadButton->font();
    applyDownloadButtonFont();
    m_downloadButton->setCursor(Qt::PointingHandCursor);
    pathRow->addWidget(m_pathEdit);
    pathRow->addSpacing(8);
    pathRow->addWidget(m_downloadButton);
    layout->addLayout(pathRow);
    layout->addSpacing(15);

    m_diskSpaceLabel = new QLabel;
    applyRegularFont(m_diskSpaceLabel, 14);
    setWhiteText(m_diskSpaceLabel);
    layout->addWidget(m_diskSpaceLabel);

    QString folder = VYGameFileManager::instance()->getInstallDirectory();
    // Once a folder is stored, the link is hidden and the choice is locked; the stored folder is
    // shown as it is.
    const bool noFolderYet = folder.isEmpty();
    m_linkLabel->setVisible(noFolderYet);
    setFolderSelectable(noFolderYet);
    if (noFolderYet) {
        folder = VYPlatformPaths::defaultInstallFolder(VYAppInfo::instance()->getGameTitle());
        // A failure here is just logged and the path still shown, since isUsableFolder tries again
        // when Download is clicked.
        if (!folder.isEmpty() && !ensureFolder(folder))
            VY_LOG_W("default install folder cannot be made:%s", qUtf8Printable(folder));
    }
    showFolder(folder);

    auto pickFolder = [this] {
        // The flag is set before the dialog opens because openSystemDirectory clears it when
        // nothing is chosen; setting it afterwards would undo that.
        m_redirect = false;
        openSystemDirectory();
    };
    connect(m_pathEdit, &VYLineEdit::lineEditClicked, this, pickFolder);
    connect(m_openFolderButton, &QPushButton::clicked, this, pickFolder);
    connect(m_linkLabel, &QLabel::linkActivated, this, [this](const QString &) {
        m_redirect = true;
        openSystemDirectory();
    });
    connect(m_downloadButton, &QPushButton::clicked, this, &VYStartDownloadGame::onDownloadClicked);
}

QString VYStartDownloadGame::linkMarkup() const
{
    const QString markup = tr("<div><span style=\"color:#ffffff;\">%1</span><a href=\"%3\" "
                              "style=\"text-decoration:none;\"><span style=\"color:#7aafff;\">%2</span></a></div>");
    // The three-argument arg() fills the places in one pass, so a percent sign inside an inserted
    // text is not taken for another place. The address is %3 although it stands before %2 in the
    // markup.
    return markup.arg(tr("已下载？"), tr(" 手动指定目录"), QString::fromLatin1(kOfficialSiteLink));
}

void VYStartDownloadGame::applyDownloadButtonFont()
{
    // The size depends on the language, index 0 getting the larger text, so retranslateUI has to
    // call this again.
    const int pixelSize = VYLauncherSetting::instance()->languageIndex() == 0 ? 20 : 14;
    VYFontManager::setFont(m_buttonFont, QStringLiteral("FZLanTingHeiS-H-GB.ttf"), pixelSize);
    m_downloadButton->setTextFont(m_buttonFont);
}

void VYStartDownloadGame::setLatestVersion(const QString &version)
{
    // An empty version is ignored, which leaves the last known one on screen.
    if (version.isEmpty())
        return;
    m_latestVersion = version;
    setRemoteText(m_latestVersionLabel, tr("最新版本：%1"), version);
}

QString VYStartDownloadGame::latestVersionText() const
{
    return m_latestVersionLabel->text();
}

// The icon and the path field both open the dialog, so they are locked and released together.
void VYStartDownloadGame::setFolderSelectable(bool selectable)
{
    m_openFolderButton->setEnabled(selectable);
    m_pathEdit->setClickable(selectable);
}

bool VYStartDownloadGame::isFolderSelectable() const
{
    // Qt's isEnabled() also counts the parents: the icon is a child of the path field and reads as
    // disabled while the field or the page is.
    return m_openFolderButton->isEnabled();
}

QString VYStartDownloadGame::folderText() const
{
    return m_pathEdit->text();
}

// The folder may come from the record, which may name anything a file name can hold.
void VYStartDownloadGame::showFolder(const QString &folder)
{
    m_pathEdit->setText(folder);
    m_pathEdit->setToolTip(remoteToolTip(folder));
}

QString VYStartDownloadGame::diskSpaceText() const
{
    return m_diskSpaceLabel->text();
}

void VYStartDownloadGame::openSystemDirectory()
{
    // With a game version already present locally, the folder is not to be changed, and the dialog
    // does not open.
    if (!VYGameFileManager::instance()->getLocalGameVersion().isEmpty()) {
        VY_LOG_I("local verison exist");
        return;
    }
    QString chosen;
    // Any result but 0 counts as no choice: the old path stays, and the flag is dropped so that a
    // cancelled link click does not mark the next download as a redirect.
    if (chooseExistingFolder(chosen, m_pathEdit->text()) != 0) {
        m_redirect = false;
    } else {
        showFolder(chosen);
        // Moves the cursor to the end without selecting, so that the last folders of a long path
        // are in view.
        m_pathEdit->end(false);
    }
    updateDiskSpaceInfo();
}

void VYStartDownloadGame::updateDiskSpaceInfo()
{
    const QString folder = m_pathEdit->text();
    // Free space is read from a folder that exists, so a missing one is made first. If that fails,
    // the previous sizes and button state stay.
    if (folder.isEmpty() || !ensureFolder(folder))
        return;
    VYGameFileManager *files = VYGameFileManager::instance();
    qint64 total = files->getTotalSize();
    if (total <= 0)
        total = files->getRemoteTotalSize();
    // A negative local size counts as nothing downloaded, which keeps it from raising the need
    // above the total.
    const qint64 downloaded = qMax<qint64>(files->getLocalSize(), 0);
    const qint64 need = total - downloaded;
    const qint64 freeBytes = VYPlatformFile::bytesAvailable(folder);
    VYFileUtil::formatSize(need, m_neededSpaceText);
    VYFileUtil::formatSize(freeBytes, m_freeSpaceText);
    showDiskSpaceText();
    // What is already downloaded is taken off: of 50 GB with 20 GB present, 30 GB are needed.
    // Exactly 30 GB free is not enough, as the comparison is strict.
    m_enoughSpace = need < freeBytes;
    m_downloadButton->setEnabled(m_enoughSpace);
    m_downloadButton->setImage(m_enoughSpace ? QStringLiteral(":/vy/button/installBlueBg.png")
                                             : QStringLiteral(":/vy/button/disableBg.png"));
}

void VYStartDownloadGame::showDiskSpaceText()
{
    m_diskSpaceLabel->setText(tr("所需空间：%1  可用空间：%2").arg(m_neededSpaceText, m_freeSpaceText));
}

// Judges the text alone and does not touch the disk. Wildcards, quotes, pipes and angle brackets
// are refused on every platform, as are the full-width question mark and colon.
bool VYStartDownloadGame::isValidPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString copy = path;
    copy.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression forbidden(QStringLiteral("[\"*?\uFF1F|<>]"));
    if (copy.contains(forbidden))
        return false;
    if (copy.contains(QChar(0xFF1A)))
        return false;
    // A colon is a drive letter's on Windows; in a Linux absolute path it is an
    // ordinary character of a folder name.
    const bool linuxAbsolute = path.startsWith(QLatin1Char('/'));
    // "D:/Games" passes with its colon at index 1, "DD:/Games" fails with it at index 2, and
    // "D:/a:b" fails for having two. "/opt/a:b" skips these tests.
    if (!linuxAbsolute) {
        const int firstColon = copy.indexOf(QLatin1Char(':'));
        if (firstColon >= 0 && firstColon != 1)
            return false;
        if (VYCommonUtil::countOf(copy, QStringLiteral(":")) > 1)
            return false;
    }
    return true;
}

bool VYStartDownloadGame::canHoldDownloadCacheBeside(const QString &path)
{
    // A root folder has no place beside it for the cache.
    if (path.isEmpty() || QDir(path).isRoot())
        return false;
    const QString cache = VYSystem::gameCachePathBeside(path);
    return !cache.isEmpty() && !VYFileUtil::foldersOverlap(path, cache) && VYFileUtil::canMakeRealFolder(cache);
}

void VYStartDownloadGame::showInvalidPathMessage()
{
    showCriticalMessage(tr("error"), tr("路径无效"));
}

// The checks run from text to disk, and ensureFolder comes last, so the install folder is made
// here just for a path that passed the others.
bool VYStartDownloadGame::isUsableFolder(const QString &path)
{
    if (!isValidPath(path))
        return false;
    // Something other than a folder cannot be installed into; its free space reads as none.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir())
        return false;
    // A folder the download cache cannot go beside would be taken and then install nothing.
    return canHoldDownloadCacheBeside(path) && ensureFolder(path);
}

void VYStartDownloadGame::onDownloadClicked()
{
    // Trailing separators go first, so the length limit, the folder checks and the receiver all
    // work on the same path.
    const QString dirPath = VYGameFileManager::withoutTrailingSeparators(m_pathEdit->text());
    if (dirPath.size() > kMaxPathLength) {
        showCriticalMessage(tr("error"), tr("路径长度超出允许范围"));
        return;
    }
    if (!isUsableFolder(dirPath)) {
        showInvalidPathMessage();
        return;
    }
    // Asked last, so a refused path does not use up the throttle and a corrected one can be
    // clicked at once.
    if (!m_clickThrottle.accept())
        return;
    emit onClicked(dirPath, m_redirect);
}

void VYStartDownloadGame::hideEvent(QHideEvent *)
{
    if (!hasStoredInstallFolder())
        m_linkLabel->hide();
}

void VYStartDownloadGame::retranslateUI()
{
    m_linkLabel->setText(linkMarkup());
    applyDownloadButtonFont();
    m_downloadButton->setText(tr("下载游戏"));
    if (!m_latestVersion.isEmpty())
        setRemoteText(m_latestVersionLabel, tr("最新版本：%1"), m_latestVersion);
    // Both are empty until updateDiskSpaceInfo has measured a folder, and the line then stays
    // blank. Afterwards the kept sizes are reused, so a language change does not query the disk.
    if (!m_neededSpaceText.isEmpty() && !m_freeSpaceText.isEmpty())
        showDiskSpaceText();
}
