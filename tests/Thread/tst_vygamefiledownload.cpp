#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Network/VYClientDownload.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace {
bool failWithNoSpace(int, const char *, qint64, int *errorCode)
{
    *errorCode = ENOSPC;
    return false;
}

// The opens of one cache copy that fail, and with which errno, before they succeed.
QByteArray g_failingOpenPath;
std::atomic<int> g_failingOpens{0};
std::atomic<int> g_openFailure{0};

int openFailingForAWhile(const char *path, int flags, int *errorCode)
{
    if (g_failingOpenPath == path && g_failingOpens.fetch_sub(1) > 0) {
        *errorCode = g_openFailure.load();
        return -1;
    }
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        *errorCode = errno;
    return fd;
}

// The back-offs the threads announced, in order.
QList<int> announcedBackoffs(const VYLogCapture &log)
{
    QList<int> backoffs;
    for (const VYLogCapture::Line &line : log.lines()) {
        const QByteArray marker = " failed, next attempt in ";
        const int at = line.text.indexOf(marker);
        if (at >= 0)
            backoffs << line.text.mid(at + marker.size()).split(' ').first().toInt();
    }
    return backoffs;
}

const QString kCdnPath = QStringLiteral("/cdn/");

bool writeFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the download threads report, in the test's own thread (the signals
// come queued, as they reach the download manager).
class Reports : public QObject
{
public:
    void watch(VYGameFileDownloadThread *thread)
    {
        connect(thread, &VYGameFileDownloadThread::didDownloadFinished, this,
                [this](const QString &dest, qlonglong size) { finished.append(qMakePair(dest, size)); },
                Qt::QueuedConnection);
        connect(thread, &VYGameFileDownloadThread::downloadReceiveSize, this,
                [this](qlonglong size, qlonglong progress) {
                    if (progress > 0)
                        progressBytes += progress;
                    ++receiveSignals;
                    Q_UNUSED(size);
                },
                Qt::QueuedConnection);
        connect(thread, &VYGameFileDownloadThread::diskFull, this, [this] { ++diskFull; }, Qt::QueuedConnection);
        connect(thread, &VYGameFileDownloadThread::downloadFailed, this,
                [this](const QString &dest, const QString &cachePath, int errorCode) {
                    failed << dest;
                    failedOpens << qMakePair(cachePath, errorCode);
                },
                Qt::QueuedConnection);
    }

    void start(VYGameFileDownloadThread *thread)
    {
        watch(thread);
        thread->enableDownload(true);
    }

    int diskFull = 0;
    QStringList failed;
    QList<QPair<QString, int>> failedOpens;  // the cache path and errno of each
    QList<QPair<QString, qlonglong>> finished;
    qint64 progressBytes = 0;
    int receiveSignals = 0;
};

// The error reports (own and server errors), each as "<event id> <message>".
QStringList errorReports(const VYTrackCapture &tracks)
{
    QStringList reports;
    for (const VYTrackCapture::Record &record : tracks.records()) {
        const QJsonObject event = record.object();
        const int id = event.value("event_id").toInt();
        if (id == VYTrackEventId::ExeError || id == VYTrackEventId::ServerError)
            reports << QStringLiteral("%1 %2").arg(id).arg(event.value("msg").toString());
    }
    return reports;
}

// What stands in a cache copy's place that no download can use; or nothing, while its
// opens fail for a while with a given errno.
enum UnusablePlace { FolderInPlace, FileWithoutRights, WriteOnlyFile, ReadOnlyPart, ReadOnlyFolder, OpenFailsAtFirst };

// Gives a path its permissions back when the test ends, passed or not.
class PermissionsKept
{
public:
    PermissionsKept(const QString &path, QFileDevice::Permissions permissions)
        : m_path(path)
        , m_saved(QFile::permissions(path))
    {
        m_set = QFile::setPermissions(path, permissions);
    }
    ~PermissionsKept() { QFile::setPermissions(m_path, m_saved); }
    bool isSet() const { return m_set; }

private:
    QString m_path;
    QFileDevice::Permissions m_saved;
    bool m_set = false;
};

QStringList rangesOf(const QList<VYTestHttpServer::Request> &requests)
{
    QStringList ranges;
    for (const VYTestHttpServer::Request &request : requests)
        ranges << QString::fromLatin1(request.header("Range"));
    return ranges;
}
}

class TstVYGameFileDownload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    VYGameTreeBuilder m_game;
    QString m_cacheDir;

    QString cachePath(const QString &dest) const { return m_cacheDir + QLatin1Char('/') + dest; }
    QString filePath(const QString &dest) const { return kCdnPath + m_game.resourcesBasePath() + dest; }

    void queue(const QString &dest)
    {
        auto entry = std::make_unique<VYGameFileMode>();
        entry->dest = dest;
        entry->md5 = VYGameTreeBuilder::md5Of(m_game.content(dest));
        entry->size = m_game.content(dest).size();
        VYGameFileDataManager::instance()->pushMode(std::move(entry));
    }

    // Queues dest, whose file the server answers with behaviour.
    void queueServed(const QString &dest, const VYTestHttpServer::Behaviour &behaviour)
    {
        m_server->setBehaviour(filePath(dest), behaviour);
        queue(dest);
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_server.reset(new VYTestHttpServer);
        QVERIFY(m_server->isListening());

        VYGameFileDownloadThread::s_queueBusyWaitMs = 50;
        VYGameFileDownloadThread::s_takeMissedWaitMs = 50;
        VYGameFileDownloadThread::s_startFailedWaitMs = 300;
        VYGameFileDownloadThread::s_badCacheWaitMs = 50;
        VYGameFileDownloadThread::s_retryBackoffBaseMs = 50;

        for (int i = 0; i < 12; ++i)
            m_game.addGeneratedFile(QStringLiteral("Data/set%1/file%2.pak").arg(i % 3).arg(i), 1000 + 137 * i, i + 1);
        m_game.addGeneratedFile("Data/one.pak", 1000, 99);
        m_game.addGeneratedFile("Data/stall.pak", 2000, 98);
        m_game.addGeneratedFile("Data/trickle.pak", 6000, 97);
        m_game.addCdn(m_server->url(kCdnPath));
        m_game.publish(*m_server, "/config.json");

        QVERIFY(QDir().mkpath(m_roots->root() + "/games"));
        VYGameFileManager::instance()->setInstallDirectory(m_roots->root() + "/games/Trevanis");
        m_cacheDir = VYSystem::instance()->getGameDirectoryPath();
        QCOMPARE(m_cacheDir, m_roots->root() + "/games/G4");
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(data->setConfigJsonData(m_game.configJson()), 0);
        data->setCdnUrl(m_server->url(kCdnPath));
        // Built here, not at a download's first disk check: building it reports the fonts
        // this test folder lacks, which no test's captured reports are about.
        VYDiskAlert::instance();
    }

    void init()
    {
        VYGameFileDataManager::instance()->clearModes();
        QVERIFY(QDir(m_cacheDir).removeRecursively());
        QVERIFY(QDir().mkpath(m_cacheDir));
        m_server->clearRequests();
    }

    void cachedCopy_data()
    {
        const QByteArray content = m_game.content("Data/one.pak");
        QByteArray wrong = content;
        wrong[10] = char(wrong[10] ^ 0x55);
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<qint64>("received");
        QTest::newRow("none: fetched whole") << QByteArray() << false << QStringList{"bytes=0-"} << qint64(1000);
        QTest::newRow("valid: no request") << content << false << QStringList() << qint64(0);
        QTest::newRow("partial: resumed") << content.left(400) << false << QStringList{"bytes=400-"} << qint64(600);
        QTest::newRow("full size but wrong: removed, fetched whole")
            << wrong << false << QStringList{"bytes=0-"} << qint64(1000);
        // A whole file sent for the later part is not written: the part goes, and the
        // next attempt starts from nothing.
        QTest::newRow("whole answer to a ranged request: fetched again")
            << content.left(400) << true << QStringList{"bytes=400-", "bytes=0-"} << qint64(1000);
    }

    void cachedCopy()
    {
        QFETCH(QByteArray, cached);
        QFETCH(bool, ignoreRange);
        QFETCH(QStringList, ranges);
        QFETCH(qint64, received);
        const QString dest = QStringLiteral("Data/one.pak");
        if (!cached.isEmpty())
            QVERIFY(writeFile(cachePath(dest), cached));
        VYTestHttpServer::Behaviour behaviour;
        behaviour.ignoreRange = ignoreRange;
        queueServed(dest, behaviour);

        VYLogCapture log;
        VYGameFileDownloadThread thread(0);
        Reports reports;
        reports.start(&thread);
        QVERIFY(thread.wait(20000));
        m_server->clearBehaviour(filePath(dest));

        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 1000}}));
        QCOMPARE(reports.progressBytes, received);
        QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
        QCOMPARE(rangesOf(m_server->requests(filePath(dest))), ranges);
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
        QVERIFY(log.contains("thread:VY-Game-Down-0 break", VYLogInfo));
        QVERIFY(log.contains("thread:VY-Game-Down-0: end download", VYLogWarning));
    }

    // A failed answer is reported and the file goes back to the queue; the next attempt
    // succeeds. A passing failure keeps the cached part, any other answer drops it.
    void failedAnswerIsRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ranges");
        QTest::newRow("404: part dropped") << 404 << QStringList({"bytes=300-", "bytes=0-"});
        QTest::newRow("503: part kept") << 503 << QStringList({"bytes=300-", "bytes=300-"});
        QTest::newRow("429: part kept") << 429 << QStringList({"bytes=300-", "bytes=300-"});
    }

    void failedAnswerIsRetried()
    {
        QFETCH(int, status);
        QFETCH(QStringList, ranges);
        const QString dest = QStringLiteral("Data/one.pak");
        QVERIFY(writeFile(cachePath(dest), m_game.content(dest).left(300)));
        VYTestHttpServer::Behaviour failing;
        failing.status = status;
        failing.headerDelayMs = 500; // time to lift the failure before the retry
        queueServed(dest, failing);

        VYTrackCapture tracks;
        VYGameFileDownloadThread thread(1);
        Reports reports;
        reports.start(&thread);
        QTRY_COMPARE(m_server->requests(filePath(dest)).size(), 1);
        m_server->clearBehaviour(filePath(dest));
        QVERIFY(thread.wait(20000));

        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 1000}}));
        QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
        QCOMPARE(rangesOf(m_server->requests(filePath(dest))), ranges);
        const QList<QJsonObject> errors = tracks.events(VYTrackEventId::ServerError);
        QCOMPARE(errors.size(), 1);
        const QString message = errors.at(0).value("msg").toString();
        QVERIFY2(message.startsWith("thread:VY-Game-Down-1,download connect fail, ")
                     && message.endsWith(QStringLiteral(",code:%1").arg(status)),
                 qPrintable(message));
    }

    // A file that keeps failing waits longer before each attempt: the base, doubled
    // up to the cap; a success starts it from the base again.
    void failedFileBacksOff()
    {
        const int savedBase = VYGameFileDownloadThread::s_retryBackoffBaseMs;
        const int savedMax = VYGameFileDownloadThread::s_retryBackoffMaxMs;
        VYGameFileDownloadThread::s_retryBackoffBaseMs = 100;
        VYGameFileDownloadThread::s_retryBackoffMaxMs = 400;
        const QString dest = QStringLiteral("Data/one.pak");
        VYTestHttpServer::Behaviour unavailable;
        unavailable.status = 503;
        queueServed(dest, unavailable);

        VYLogCapture log;
        VYGameFileDownloadThread thread(0);
        Reports reports;
        QElapsedTimer clock;
        clock.start();
        reports.start(&thread);
        QTRY_VERIFY_WITH_TIMEOUT(announcedBackoffs(log).size() >= 5, 30000);
        QCOMPARE(announcedBackoffs(log).mid(0, 5), QList<int>({100, 200, 400, 400, 400}));
        // The fifth failure came after the four pauses before it were kept (without a
        // pause it would come at once).
        QVERIFY2(clock.elapsed() >= 100 + 200 + 400 + 400, qPrintable(QString::number(clock.elapsed())));

        m_server->clearBehaviour(filePath(dest));
        QVERIFY(thread.wait(20000));
        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 1000}}));

        // After the success, the next failure of the file waits the base again.
        QVERIFY(QFile::remove(cachePath(dest)));
        m_server->setBehaviour(filePath(dest), unavailable);
        log.clear();
        queue(dest);
        thread.enableDownload(true);
        QTRY_VERIFY(!announcedBackoffs(log).isEmpty());
        QCOMPARE(announcedBackoffs(log).first(), 100);
        thread.enableDownload(false);
        QVERIFY(thread.wait(20000));
        m_server->clearBehaviour(filePath(dest));
        VYGameFileDownloadThread::s_retryBackoffBaseMs = savedBase;
        VYGameFileDownloadThread::s_retryBackoffMaxMs = savedMax;
    }

    // A full disk stops the thread at once: no retry, the file back in the queue and
    // the disk reported for the whole download to stop.
    void fullDiskStopsTheThread()
    {
        queue(QStringLiteral("Data/one.pak"));
        queue(QStringLiteral("Data/trickle.pak"));
        VYPlatformFile::setWriteFunction(&failWithNoSpace);

        VYGameFileDownloadThread thread(0);
        Reports reports;
        reports.start(&thread);
        const bool ended = thread.wait(5000);
        VYPlatformFile::setWriteFunction(nullptr);
        if (!ended) {
            thread.enableDownload(false);
            thread.wait(20000);
        }

        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCOMPARE(reports.diskFull, 1);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 2);
        QVERIFY(reports.finished.isEmpty());
    }

    // Enabled again while its run is ending (the window held open by the seam), a
    // thread goes on: after a pause, and after its queue had run dry.
    void enabledWhileEndingKeepsRunning_data()
    {
        QTest::addColumn<bool>("pausedMidTransfer");
        QTest::newRow("pause, then resume") << true;
        QTest::newRow("queue ran dry, then new files") << false;
    }

    void enabledWhileEndingKeepsRunning()
    {
        QFETCH(bool, pausedMidTransfer);
        VYGameFileDownloadThread::s_endOfRunPauseMs = 500;
        const QString dest = QStringLiteral("Data/trickle.pak");
        VYTestHttpServer::Behaviour trickle;
        trickle.chunkBytes = 500;
        trickle.chunkIntervalMs = 100;
        m_server->setBehaviour(filePath(dest), trickle);
        if (pausedMidTransfer)
            queue(dest);

        VYLogCapture log;
        VYGameFileDownloadThread thread(2);
        Reports reports;
        reports.start(&thread);
        if (pausedMidTransfer) {
            QTRY_VERIFY(reports.receiveSignals > 0);
            thread.enableDownload(false);
        }
        QTRY_VERIFY(log.contains("thread:VY-Game-Down-2: end download", VYLogWarning));
        QVERIFY(thread.isRunning());
        if (!pausedMidTransfer)
            queue(dest);
        thread.enableDownload(true);
        m_server->clearBehaviour(filePath(dest));

        QTRY_VERIFY_WITH_TIMEOUT(!reports.finished.isEmpty(), 20000);
        QVERIFY(thread.wait(20000));
        VYGameFileDownloadThread::s_endOfRunPauseMs = 0;
        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 6000}}));
        QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
    }

    // A transfer that stalls is closed by the watchdog: event 10040 with the HTTP status
    // and the dest, the part is kept and the next attempt resumes after it.
    void stalledTransferResumes()
    {
        const int savedStall = VYClientDownload::s_stallTimeoutMs;
        VYClientDownload::s_stallTimeoutMs = 300;
        const QString dest = QStringLiteral("Data/stall.pak");
        VYTestHttpServer::Behaviour stall;
        stall.stallAfterBytes = 1000;
        queueServed(dest, stall);

        VYTrackCapture tracks;
        VYGameFileDownloadThread thread(2);
        Reports reports;
        reports.start(&thread);
        QVERIFY(thread.wait(30000));
        m_server->clearBehaviour(filePath(dest));
        VYClientDownload::s_stallTimeoutMs = savedStall;

        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 2000}}));
        QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
        QCOMPARE(rangesOf(m_server->requests(filePath(dest))), QStringList({"bytes=0-", "bytes=1000-"}));
        const QList<QJsonObject> timeouts = tracks.events(VYTrackEventId::ConnectCdnTimeout);
        QCOMPARE(timeouts.size(), 1);
        QCOMPARE(timeouts.at(0).value("code").toInt(), 206);
        QCOMPARE(timeouts.at(0).value("msg").toString(), dest);
    }

    // A folder, or a file that cannot be read or written, in a cache copy's place: no
    // attempt could use it. The file fails once (one report, the cache path and errno
    // handed on, no request, what held its place untouched) and the thread goes on with
    // the next file, whose transfer runs to its end, and then ends. Repaired and queued
    // again, the file downloads. An open that fails for a cause that passes (a full
    // disk, too many open files...) is retried after a failed start's pause, to success.
    void unusableCacheCopyFailsOnce_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("openError");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("folder") << int(FolderInPlace) << EISDIR << true;
        QTest::newRow("file without any right") << int(FileWithoutRights) << EACCES << true;
        QTest::newRow("file that can only be written") << int(WriteOnlyFile) << EACCES << true;
        QTest::newRow("part that cannot be written") << int(ReadOnlyPart) << EACCES << true;
        QTest::newRow("folder that cannot be written") << int(ReadOnlyFolder) << EACCES << true;
        const struct {
            const char *name;
            int error;
            bool givenUp;
        } openFailures[] = {
            {"read-only file system", EROFS, true},
            {"name too long", ENAMETOOLONG, true},
            {"disk full: retried", ENOSPC, false},
            {"quota full: retried", EDQUOT, false},
            {"too many open files: retried", EMFILE, false},
            {"too many open files in the system: retried", ENFILE, false},
            {"interrupted: retried", EINTR, false},
            {"out of memory: retried", ENOMEM, false},
        };
        for (const auto &failure : openFailures)
            QTest::newRow(failure.name) << int(OpenFailsAtFirst) << failure.error << failure.givenUp;
    }

    void unusableCacheCopyFailsOnce()
    {
        QFETCH(int, place);
        QFETCH(int, openError);
        QFETCH(bool, givenUp);
        const QString dest = QStringLiteral("Data/set0/file0.pak");
        const QString next = QStringLiteral("Data/one.pak");
        const QString path = cachePath(dest);
        const QByteArray part = m_game.content(dest).left(400);
        // A retried file fails this many opens before it is opened; a given-up one, one.
        const int failedOpens = givenUp ? 1 : 2;
        std::unique_ptr<PermissionsKept> kept;
        if (place == FolderInPlace) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        } else if (place == ReadOnlyFolder) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            kept.reset(new PermissionsKept(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (place == OpenFailsAtFirst) {
            g_failingOpenPath = QFile::encodeName(path);
            g_failingOpens = 2;
            g_openFailure = openError;
            VYPlatformFile::setOpenFunction(&openFailingForAWhile);
        } else {
            QVERIFY(writeFile(path, part));
            const QFileDevice::Permissions rights = place == WriteOnlyFile ? QFile::WriteOwner
                : place == ReadOnlyPart                                    ? QFile::ReadOwner
                                                                           : QFileDevice::Permissions();
            kept.reset(new PermissionsKept(path, rights));
        }
        QVERIFY(!kept || kept->isSet());
        queue(dest);
        queue(next);

        VYTrackCapture tracks;
        VYGameFileDownloadThread thread(3);
        Reports reports;
        reports.start(&thread);
        const bool ended = thread.wait(20000);
        if (!ended) {
            thread.enableDownload(false);
            thread.wait(20000);
        }
        kept.reset();
        VYPlatformFile::setOpenFunction(nullptr);
        QVERIFY2(ended, "the file is tried again and again");

        QCoreApplication::processEvents();
        using Finished = QList<QPair<QString, qlonglong>>;
        if (givenUp) {
            QCOMPARE(reports.failed, QStringList{dest});
            QCOMPARE(reports.failedOpens, (QList<QPair<QString, int>>{{path, openError}}));
            QCOMPARE(reports.finished, (Finished{{next, 1000}}));
        } else {
            QCOMPARE(reports.failed, QStringList());
            QCOMPARE(reports.finished, (Finished{{next, 1000}, {dest, 1000}}));
        }
        QCOMPARE(readFile(cachePath(next)), m_game.content(next));
        const QString openFailed =
            "90002 thread:VY-Game-Down-3,download connect fail, open file error:" + path + ",code:-1";
        QCOMPARE(errorReports(tracks), QStringList(QVector<QString>(failedOpens, openFailed).toList()));
        QCOMPARE(m_server->requests(filePath(dest)).size(), givenUp ? 0 : 1);
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
        if (place == FolderInPlace)
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/inner")));
        else if (place == ReadOnlyFolder || (place == OpenFailsAtFirst && givenUp))
            QVERIFY(!QFileInfo::exists(path));
        else if (place != OpenFailsAtFirst)
            QCOMPARE(readFile(path), part);

        // The user repairs the place (the rights are already back), a new scan queues it.
        if (place == FolderInPlace)
            QVERIFY(QDir(path).removeRecursively());
        queue(dest);
        thread.enableDownload(true);
        QVERIFY(thread.wait(20000));
        QCoreApplication::processEvents();
        QCOMPARE(reports.finished.last(), qMakePair(dest, qlonglong(1000)));
        QCOMPARE(readFile(path), m_game.content(dest));
    }

    // Switched off, a thread stops at the next chunk and gives its file back; switched
    // on again, it resumes the part it has.
    void switchOffAndOn()
    {
        const QString dest = QStringLiteral("Data/trickle.pak");
        VYTestHttpServer::Behaviour trickle;
        trickle.chunkBytes = 500;
        trickle.chunkIntervalMs = 100;
        queueServed(dest, trickle);

        VYLogCapture log;
        VYGameFileDownloadThread thread(0);
        Reports reports;
        reports.start(&thread);
        QTRY_VERIFY(reports.receiveSignals > 0);
        thread.enableDownload(false);
        QVERIFY(thread.wait(20000));
        QVERIFY(log.contains("thread:VY-Game-Down-0: end download", VYLogWarning));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 1);
        const qint64 part = QFileInfo(cachePath(dest)).size();
        QVERIFY(part > 0 && part < 6000);
        QVERIFY(reports.finished.isEmpty());

        m_server->clearBehaviour(filePath(dest));
        thread.enableDownload(true);
        QVERIFY(thread.wait(20000));
        QCoreApplication::processEvents();
        QCOMPARE(reports.finished, (QList<QPair<QString, qlonglong>>{{dest, 6000}}));
        QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
        const QStringList ranges = rangesOf(m_server->requests(filePath(dest)));
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(1), QStringLiteral("bytes=%1-").arg(part));
    }

    // A dest that would leave the cache folder is dropped: no request, nothing written.
    void destOutsideTheCacheIsDropped()
    {
        auto entry = std::make_unique<VYGameFileMode>();
        entry->dest = QStringLiteral("../escape.pak");
        entry->md5 = VYGameTreeBuilder::md5Of("x");
        entry->size = 1;
        VYGameFileDataManager::instance()->pushMode(std::move(entry));
        m_server->addFile(filePath("../escape.pak"), "x");

        VYLogCapture log;
        VYGameFileDownloadThread thread(0);
        thread.enableDownload(true);
        QVERIFY(thread.wait(10000));
        QVERIFY(log.contains("create ../escape.pak fail", VYLogError));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!QFileInfo::exists(m_roots->root() + "/games/escape.pak"));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
    }

    // Links placed inside the cache, at a nested folder and at a file's place, point
    // outside it: nothing is written through them. The folder becomes a real one, the
    // link in a file's place goes, and every file arrives inside the cache.
    void linksInsideTheCacheAreNotFollowed()
    {
        const QString outside = m_roots->root() + QStringLiteral("/outside");
        QVERIFY(QDir(outside).removeRecursively() && QDir().mkpath(outside));
        QVERIFY(writeFile(outside + QStringLiteral("/victim.pak"), "victim"));
        QVERIFY(QDir().mkpath(cachePath(QStringLiteral("Data"))));
        QVERIFY(QFile::link(outside, cachePath(QStringLiteral("Data/set0"))));
        QVERIFY(QFile::link(outside + QStringLiteral("/victim.pak"), cachePath(QStringLiteral("Data/one.pak"))));
        const QStringList dests = {QStringLiteral("Data/set0/file0.pak"), QStringLiteral("Data/set0/file3.pak"),
                                   QStringLiteral("Data/one.pak")};
        for (const QString &dest : dests)
            queue(dest);

        VYGameFileDownloadThread thread(0);
        Reports reports;
        reports.start(&thread);
        QVERIFY(thread.wait(20000));

        QCOMPARE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("victim.pak")});
        QCOMPARE(readFile(outside + QStringLiteral("/victim.pak")), QByteArray("victim"));
        QVERIFY(!QFileInfo(cachePath(QStringLiteral("Data/set0"))).isSymLink());
        for (const QString &dest : dests) {
            QVERIFY2(!QFileInfo(cachePath(dest)).isSymLink(), qPrintable(dest));
            QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
        }
        QCoreApplication::processEvents();
        QCOMPARE(reports.finished.size(), dests.size());
    }

    // Four threads share one queue: every file is downloaded and reported once.
    void fourThreadsShareTheQueue()
    {
        QStringList dests;
        for (const VYGameTreeBuilder::File &file : m_game.files()) {
            if (file.dest.startsWith("Data/set")) {
                dests << file.dest;
                queue(file.dest);
            }
        }
        Reports reports;
        std::vector<std::unique_ptr<VYGameFileDownloadThread>> threads;
        for (int index = 0; index < 4; ++index) {
            threads.push_back(std::make_unique<VYGameFileDownloadThread>(index));
            reports.watch(threads.back().get());
        }
        for (auto &thread : threads)
            thread->enableDownload(true);
        for (auto &thread : threads)
            QVERIFY(thread->wait(30000));

        QCoreApplication::processEvents();
        QStringList finished;
        for (const auto &report : reports.finished)
            finished << report.first;
        finished.sort();
        dests.sort();
        QCOMPARE(finished, dests);
        for (const QString &dest : dests) {
            QCOMPARE(readFile(cachePath(dest)), m_game.content(dest));
            QCOMPARE(m_server->requests(filePath(dest)).size(), 1);
        }
    }
};

QTEST_MAIN(TstVYGameFileDownload)
#include "tst_vygamefiledownload.moc"
