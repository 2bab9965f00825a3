// One whole game installation through the launcher's engine, timed phase by phase.
//
//   vybench_install <work-folder>
//
// <work-folder>/app must hold the "VYLauncher.ini" that points at the game's server.
// The program fetches the configuration and the file list, scans the empty install
// folder <work-folder>/games/Install, downloads (CDN trial, then the download threads)
// and moves the download cache into the install folder, as the game panel drives it,
// with the engine's own timers. It prints "key value" lines: the chosen CDN, the game's
// files and bytes, the seconds of each phase, the bytes in the download cache when the
// CDN was chosen, and the peak resident memory in KiB (before the download and at the
// end). Exit code 0 when the game was installed.
#include "Common/VYLog.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Platform/VYPlatformPaths.h"
#include "Platform/VYPlatformProcess.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
constexpr int kPhaseTimeoutMs = 600000;

long peakRssKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

qint64 bytesBelow(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Runs the event loop until done() holds (checked every millisecond); false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = kPhaseTimeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

int fail(const char *what)
{
    std::fprintf(stderr, "vybench_install: %s\n", what);
    return 1;
}

int install(const QString &work)
{
    for (const char *folder : {"app", "appdata", "config", "games"})
        QDir(work).mkpath(QLatin1String(folder));
    VYPlatformPaths::setApplicationDirOverride(work + QStringLiteral("/app"));
    VYPlatformPaths::setRoamingAppDataOverride(work + QStringLiteral("/appdata"));
    VYPlatformPaths::setConfigHomeOverride(work + QStringLiteral("/config"));
    const QString installDir = work + QStringLiteral("/games/Install");

    // The install-folder page: the folder, and the download cache beside it.
    VYGameFileManager *files = VYGameFileManager::instance();
    files->setInstallDirectory(installDir);
    VYSystem::instance()->setGameCachedDirectoryPath(installDir);
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    VYGameDownManager *down = VYGameDownManager::instance();

    QElapsedTimer clock;
    clock.start();
    bool listed = false;
    bool failed = false;
    VYGameRequestManager *requests = VYGameRequestManager::instance();
    QObject::connect(requests, &VYGameRequestManager::gamePalcardAndShowRepairBtn, [&listed] { listed = true; });
    QObject::connect(requests, &VYGameRequestManager::requestCDNSytle, [&failed](VYGameRequestManager::VYSytle style) {
        failed = failed || style == VYGameRequestManager::VYSytleRequestFailed;
    });
    if (requests->requestGameConfigData() != 0 || !waitUntil([&] { return listed || failed; }) || failed)
        return fail("no configuration or file list");
    const double configSeconds = seconds(clock);

    clock.restart();
    bool scanned = false;
    bool needDownload = false;
    QObject::connect(files, &VYGameFileManager::checkGameFilesResult, [&](bool need) {
        needDownload = need;
        scanned = true;
    });
    if (data->checkGameFileModes(false, VYCheckNewFolder) != 0
        || !waitUntil([&] { return scanned && VYGameFileCheckThread::liveCount() == 0; }) || !needDownload)
        return fail("the scan found nothing to download");
    const double scanSeconds = seconds(clock);
    const int queued = data->getModeCount();
    const long rssBeforeDownload = peakRssKib();

    clock.restart();
    bool downloaded = false;
    QObject::connect(down, &VYGameDownManager::downloadFilesDone, [&downloaded] { downloaded = true; });
    down->startDownload(false);
    double trialSeconds = -1;
    qint64 bytesAtChoice = 0;
    const bool done = waitUntil([&] {
        if (trialSeconds < 0 && !data->getDownloadBaseUrl().isEmpty()) {
            trialSeconds = seconds(clock);
            bytesAtChoice = bytesBelow(cacheDir);
        }
        return downloaded;
    });
    const double downloadSeconds = seconds(clock);
    if (!done || data->getModeCount() != 0)
        return fail("the download did not end");
    down->stopDownloadInfoTimer();

    clock.restart();
    VYGameFileMoveThread mover;
    if (mover.setMoveDirs(cacheDir, files->getInstallDirectory()) != 0)
        return fail("no folders to move");
    mover.start();
    if (!waitUntil([&] { return mover.isFinished(); }))
        return fail("the move did not end");
    files->updateGameConfigInfo();
    const double moveSeconds = seconds(clock);

    std::printf("cdn %s\n", qUtf8Printable(data->getDownloadBaseUrl()));
    std::printf("files %d\n", int(data->getRemoteResources().size()));
    std::printf("queued %d\n", queued);
    std::printf("bytes %lld\n", static_cast<long long>(files->getTotalSize()));
    std::printf("version %s\n", qUtf8Printable(files->getLocalGameVersion()));
    std::printf("config_seconds %.6f\n", configSeconds);
    std::printf("scan_seconds %.6f\n", scanSeconds);
    std::printf("trial_seconds %.6f\n", trialSeconds);
    std::printf("bytes_at_choice %lld\n", static_cast<long long>(bytesAtChoice));
    std::printf("download_seconds %.6f\n", downloadSeconds);
    std::printf("move_seconds %.6f\n", moveSeconds);
    std::printf("rss_before_download_kib %ld\n", rssBeforeDownload);
    std::printf("peak_rss_kib %ld\n", peakRssKib());
    return 0;
}
}

int main(int argc, char *argv[])
{
    // The engine writes its install log into a window of its own: no screen needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <work-folder>\n", argv[0]);
        return 2;
    }
    const int code = install(args.at(1));
    std::fflush(stdout);
    // The engine's threads and its log writer still run: end without tearing them down.
    VYLog::instance()->flush();
    VYPlatformProcess::exitNow(code);
}
