/*
 * Keeps the launcher's settings in memory and mirrors them to two stores: the preference document
 * for the exit flag and the language, and the login autostart entry for start at login. The
 * constructor reads both; each setter changes the member first and then writes, so the running
 * launcher follows the new value even when the write fails. Separately, restartAfterInstall()
 * takes a downloaded installer through a fixed chain of checks before it starts it and leaves the
 * event loop, and isRunning() claims the single-instance key or wakes the launcher that holds it.
 */
#include "System/VYLauncherSetting.h"

#include "Common/VYMd5.h"
#include "Common/VYSingleton.h"
#include "File/VYFilePreference.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformAutostart.h"
#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Platform/VYPlatformPaths.h"
#include "Platform/VYPlatformProcess.h"
#include "Platform/VYSingleInstance.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppExit.h"
#include "System/VYAppInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>

namespace {
const char *const kExitKey = "exit";
// The stored key has exactly this spelling; with another one, languages saved earlier would no
// longer be found.
const char *const kLanguageKey = "lanaguge";
// readAutoStart() looks for this name in the entry's command, so it has to match the file name of
// the executable that setAutoStart() writes there.
const char *const kLauncherExecutable = "VYInstall_tavi.exe";

// Restores and raises the top-level window that carries the game title.
void raiseMainWindow()
{
    const QString title = VYAppInfo::instance()->getGameTitle();
    if (title.isEmpty())
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowTitle() != title)
            continue;
        // Clears only the minimized bit and keeps the others, so a maximized window comes back
        // maximized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
}

// Reading and writing both take the path from here, so they always mean the same entry.
QString autostartEntryPath()
{
    return VYPlatformAutostart::entryPath(QCoreApplication::applicationName());
}
}

VYLauncherSetting *VYLauncherSetting::instance()
{
    return VYSingleton<VYLauncherSetting>::instance();
}

VYLauncherSetting::VYLauncherSetting()
{
    readPreferences();
    // Covers a first start as well as an unreadable document. The default is not written back;
    // only setLanguage() stores a name.
    if (m_language.isEmpty())
        m_language = QStringLiteral("English");
    m_languageIndex = 1;
    readAutoStart();
}

// Each early return leaves the members as they were, which during construction means exit on and
// no language.
void VYLauncherSetting::readPreferences()
{
    QByteArray document;
    if (VYFilePreference::instance()->read(document) != 0)
        return;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    // For valid JSON that is not an object, such as an array, this is an empty object; both
    // lookups then fail the string test and change nothing.
    const QJsonObject preferences = json.object();
    const QJsonValue exit = preferences.value(QLatin1String(kExitKey));
    // The flag is stored as text, as setExit() writes it: "true" gives true, any other string
    // false, and a JSON boolean is ignored.
    if (exit.isString())
        m_exit = exit.toString() == QLatin1String("true");
    const QJsonValue language = preferences.value(QLatin1String(kLanguageKey));
    if (language.isString())
        m_language = language.toString();
}

void VYLauncherSetting::readAutoStart()
{
    m_autoStart = false;
    const QString path = autostartEntryPath();
    if (path.isEmpty())
        return;
    QByteArray entry;
    if (VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, entry) != VYPlatformOwnFile::Ok)
        return;
    // An entry that exists but starts some other program counts as off.
    m_autoStart = VYPlatformAutostart::execValue(entry).contains(QLatin1String(kLauncherExecutable));
}

void VYLauncherSetting::setAutoStart(bool autoStart)
{
    m_autoStart = autoStart;
    const QString path = autostartEntryPath();
    if (path.isEmpty())
        return;
    // As with any settings write, the outcome is not looked at.
    if (autoStart) {
        const QByteArray text = VYPlatformAutostart::entryText(QCoreApplication::applicationName(),
                                                               VYPlatformPaths::applicationFilePath());
        // The folder for autostart entries may not exist yet, so it is made first; an empty entry
        // text is not written.
        if (!text.isEmpty() && QDir().mkpath(QFileInfo(path).path()))
            VYFileUtil::writeFileAtomically(path, text);
    } else if (QFileInfo::exists(path)) {
        VYFileUtil::deleteFile(path);
    }
}

void VYLauncherSetting::setExit(bool exit)
{
    m_exit = exit;
    updatePreference(kExitKey, exit ? QStringLiteral("true") : QStringLiteral("false"));
}

void VYLauncherSetting::setLanguage(const QString &language)
{
    if (language.isEmpty())
        return;
    m_language = language;
    updatePreference(kLanguageKey, language);
}

// A failed write is reported but not undone: the member keeps the new value until the launcher
// ends.
void VYLauncherSetting::updatePreference(const char *key, const QString &value)
{
    if (VYFilePreference::instance()->update(QLatin1String(key), value) == 0)
        return;
    const QByteArray message = QByteArray("error update key:") + key;
    VYEventReport::reportSelfErrorMessage(message.constData(), -1);
}

int VYLauncherSetting::restartAfterInstall(const QString &installerPath, const QString &installerMd5,
                                           qint64 installerMaxBytes)
{
    if (installerPath.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("install fininished,restart path is null", -1);
        return NoInstaller;
    }
    const QFileInfo entry(installerPath);
    // exists() follows links, so a link with a missing target looks absent. The second test lets
    // it through to checkInstaller(), which answers InstallerRefused instead of NoInstaller.
    if (!entry.exists() && !entry.isSymLink())
        return reportInstallerFailure(installerPath, ", not exist", NoInstaller);
    // Lives in this function so that the checked file stays open until the start; the comparison
    // by handle below depends on it.
    QFile installer;
    const int checked = checkInstaller(installer, installerPath, installerMd5, installerMaxBytes);
    if (checked != Started)
        return checked;
    // Lets a test swap the file at the one moment the next comparison is there to notice.
    if (s_afterInstallerCheck)
        s_afterInstallerCheck(installerPath);
    // The start goes by path: a file put in its place after the check is not started.
    if (!VYPlatformFile::namesOpenFile(installerPath, installer.handle()))
        return reportInstallerFailure(installerPath, ", replaced after its check", InstallerRefused);
    if (!VYPlatformProcess::startDetached(installerPath, {QStringLiteral("install")}))
        return reportInstallerFailure(installerPath, ", failed to start", StartFailed);
    // Reached only after a successful start, so the event never stands for a failed attempt; it is
    // queued before the exit is requested.
    VYTrackReportThread::instance()->pushReportTrackData(
        new VYTrackData(VYTrackEventId::StarterUpdateReopen, QStringLiteral("starter_update_reopen")));
    VYAppExit::exit(0);
    return Started;
}

// Opens the installer without following a link and checks it on that descriptor: its
// size against the release's limit (no larger file is read at all), its MD5, then its
// execute bit, set through the same descriptor.
int VYLauncherSetting::checkInstaller(QFile &installer, const QString &installerPath, const QString &installerMd5,
                                      qint64 installerMaxBytes)
{
    int errorCode = 0;
    if (!VYPlatformFile::openRegularNoFollow(installer, installerPath, &errorCode))
        return reportInstallerFailure(installerPath, ", not a plain file", InstallerRefused);
    char digest[VYMd5::kDigestTextSize];
    // The order matters: the size test comes first, so with a limit of 100 a file of 101 bytes is
    // refused before any hashing. An empty expected MD5 never passes. The text comparison is
    // case-sensitive, so installerMd5 must use the same letter case as VYMd5.
    if (installer.size() > installerMaxBytes || VYMd5::deviceMd5(installer, installerMaxBytes, digest) != 0
        || installerMd5.isEmpty() || installerMd5 != QLatin1String(digest))
        return reportInstallerFailure(installerPath, ", md5 differs from the release", InstallerRefused);
    // Done last, so a file with the wrong content never gets the execute bit from here.
    if (VYPlatformFile::addOwnerExecuteBit(installer.handle()) != 0)
        return reportInstallerFailure(installerPath, ", cannot be made executable", StartFailed);
    return Started;
}

// Hands the result code back so that a caller can report and return in one statement.
int VYLauncherSetting::reportInstallerFailure(const QString &installerPath, const char *what, int result)
{
    const QByteArray message = installerPath.toUtf8() + what;
    VYEventReport::reportSelfErrorMessage(message.constData(), -1);
    return result;
}

bool VYLauncherSetting::isRunning()
{
    // Set before the claim, so the handler is already in place when a later launcher asks this one
    // to come forward.
    VYSingleInstance::setActivationHandler(&raiseMainWindow);
    return VYSingleInstance::claimOrActivate(VYAppInfo::instance()->getSingleInstanceKey());
}
