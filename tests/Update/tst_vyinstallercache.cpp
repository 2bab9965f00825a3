#include "Model/VYUpdateModel.h"
#include "Report/VYTrackEventId.h"
#include "System/VYAppExit.h"
#include "System/VYLauncherSetting.h"
#include "Thread/VYUpdateCDNCheckThread.h"
#include "Thread/VYUpdateMD5Thread.h"
#include "Thread/VYUpdateThread.h"
#include "Update/VYUpdateManager.h"
#include "Widget/Home/VYSelfUpdatePrompt.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"
#include "support/VYInstallerFixture.h"
#include "support/VYLogCapture.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

// Every reader of the launcher installer's cache file, against what another program
// can leave in its place: each returns, holds little memory, and takes the way of a
// bad download (a check says no; a download deletes it and fetches the whole). And
// every thread that reads the cached installer ends its read on a stop request.
namespace {
constexpr int kInstallerBytes = 4096;
constexpr int kGuardSeconds = 60;
constexpr qint64 kMemoryBound = 48LL * 1024 * 1024;
// A regular file far past any installer's limit: sparse, so it costs no disk; a read
// to its end would take hours.
constexpr qint64 kOversizeBytes = qint64(1) << 40;
// An installer size whose whole read takes far longer than a test.
constexpr qint64 kHugeInstallerBytes = qint64(1) << 36;

enum Reader { ModelCheck, ManagerCheck, Md5Thread, DownloadThread, CdnTrial, RestartCheck, Prompt, ManagerRestart };

const char *readerName(Reader reader)
{
    switch (reader) {
    case ModelCheck:
        return "model check";
    case ManagerCheck:
        return "manager check";
    case Md5Thread:
        return "MD5 thread";
    case DownloadThread:
        return "download thread";
    case CdnTrial:
        return "CDN trial";
    case RestartCheck:
        return "restart check";
    case Prompt:
        return "update prompt";
    case ManagerRestart:
        return "Update, Pause, Update";
    }
    return "?";
}

// A manager of the test's own, destroyed (with every thread it started) by the test.
class FreshManager : public VYUpdateManager
{
public:
    using VYUpdateManager::cdnCheckThread;
};

bool placedNothing(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0;
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// What a thread reported, received queued in the test's thread as its owner does.
struct Heard
{
    QList<bool> answers;
    int finished = 0;
    QStringList errors;
    int trialEnds = 0;
    bool trialComplete = false;
    bool trialCanceled = false;
};

void listen(VYUpdateMD5Thread *thread, QObject *receiver, Heard *heard)
{
    QObject::connect(thread, &VYUpdateMD5Thread::handleMD5Result, receiver,
                     [heard](bool direct) { heard->answers.append(direct); });
}

void listen(VYUpdateThread *thread, QObject *receiver, Heard *heard)
{
    QObject::connect(thread, &VYUpdateThread::finished, receiver, [heard] { ++heard->finished; });
    QObject::connect(thread, &VYUpdateThread::error, receiver,
                     [heard](const QString &message) { heard->errors.append(message); });
}

void listen(VYUpdateCDNCheckThread *thread, QObject *receiver, Heard *heard)
{
    QObject::connect(thread, &VYUpdateCDNCheckThread::didFinish, receiver,
                     [heard](VYUpdateModel *, bool complete, bool canceled) {
                         ++heard->trialEnds;
                         heard->trialComplete = complete;
                         heard->trialCanceled = canceled;
                     });
}

// One whole run of a thread of that kind on the release.
template <typename Thread>
Heard runToItsEnd(VYUpdateModel *model)
{
    Heard heard;
    QObject receiver;
    Thread thread(model);
    listen(&thread, &receiver, &heard);
    thread.start();
    thread.wait();
    QCoreApplication::processEvents();
    return heard;
}

// A run of a thread of that kind on the release, stopped as soon as it started.
template <typename Thread>
Heard stoppedRightAway(VYUpdateModel *model)
{
    Heard heard;
    QObject receiver;
    Thread thread(model);
    listen(&thread, &receiver, &heard);
    thread.start();
    thread.stop();
    thread.wait();
    QCoreApplication::processEvents();
    return heard;
}

int g_exits = 0;
void recordExit(int)
{
    ++g_exits;
}
}

class TestVYInstallerCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        VYUpdateCDNCheckThread::s_trialMs = 2000;
        qRegisterMetaType<VYUpdateModel *>("VYUpdateModel*");
        VYAppExit::setExitFunction(&recordExit);
    }

    void cleanupTestCase()
    {
        VYAppExit::setExitFunction(nullptr);
    }

    void init()
    {
        QDir(m_roots.cacheFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(m_roots.cacheFolder()));
    }

    void hostileCacheFileIsABadDownload_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sized"); // false: a release without a size
        for (Reader reader : {ModelCheck, ManagerCheck, Md5Thread, DownloadThread, CdnTrial, RestartCheck}) {
            for (VYHostileFile::Kind kind : VYHostileFile::kinds()) {
                for (bool sized : {true, false}) {
                    QTest::addRow("%s, %s%s", readerName(reader), VYHostileFile::name(kind),
                                  sized ? "" : ", release without a size")
                        << int(reader) << int(kind) << sized;
                }
            }
        }
    }

    void hostileCacheFileIsABadDownload()
    {
        QFETCH(int, reader);
        QFETCH(int, kind);
        QFETCH(bool, sized);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kInstallerBytes);
        FreshManager manager;
        VYUpdateModel *model = manager.selectedRelease();
        fixture.fill(model);
        if (!sized)
            model->installerSize = 0;
        const QString path = model->getCachePath();
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind), kOversizeBytes));
        VYTrackCapture track;
        g_exits = 0;

        const VYHangWatchdog guard(QTest::currentDataTag(), kGuardSeconds * 1000);
        const VYPeakMemory memory;
        switch (Reader(reader)) {
        case ModelCheck:
            QVERIFY(!model->checkCacheFileValid());
            break;
        case ManagerCheck:
            QVERIFY(!manager.checkCachedInstallerMd5());
            break;
        case Md5Thread:
            QCOMPARE(runToItsEnd<VYUpdateMD5Thread>(model).answers, QList<bool>{false});
            QVERIFY(placedNothing(path));
            break;
        case DownloadThread: {
            const Heard heard = runToItsEnd<VYUpdateThread>(model);
            QCOMPARE(heard.errors, QStringList());
            QCOMPARE(heard.finished, 1);
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().header("Range"), QByteArray("bytes=0-"));
            break;
        }
        case CdnTrial: {
            const Heard heard = runToItsEnd<VYUpdateCDNCheckThread>(model);
            QCOMPARE(heard.trialEnds, 1);
            QVERIFY(heard.trialComplete);
            break;
        }
        case RestartCheck:
            QCOMPARE(VYLauncherSetting::instance()->restartAfterInstall(path, model->installerMD5,
                                                                        model->installerByteLimit()),
                     int(VYLauncherSetting::InstallerRefused));
            QCOMPARE(g_exits, 0);
            QCOMPARE(track.events(VYTrackEventId::ExeError).size(), 1);
            break;
        default:
            QFAIL("not an installer reader");
        }
        QVERIFY2(memory.growthBytes() < kMemoryBound, qPrintable(QString::number(memory.growthBytes())));
        if (reader == DownloadThread || reader == CdnTrial) {
            QVERIFY(isRegularFile(path));
            QCOMPARE(VYInstallerFixture::readCache(model), fixture.bytes);
        }
    }

    // The cached file is as large as the release says its installer is, so its whole
    // MD5 would be read; a stop (Pause, a new prompt, the end of the launcher) ends
    // that read between two blocks: nothing is answered, nothing deleted, nothing
    // downloaded.
    void readersStopBetweenBlocks_data()
    {
        QTest::addColumn<int>("reader");
        for (Reader reader : {Md5Thread, DownloadThread, CdnTrial, Prompt, ManagerRestart})
            QTest::newRow(readerName(reader)) << int(reader);
    }

    void readersStopBetweenBlocks()
    {
        QFETCH(int, reader);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kInstallerBytes);
        auto manager = std::make_unique<FreshManager>();
        VYUpdateModel *model = manager->selectedRelease();
        fixture.fill(model);
        model->installerSize = kHugeInstallerBytes;
        const QString path = model->getCachePath();
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Oversized, kHugeInstallerBytes));

        VYLogCapture log;
        // Logged by a trial right before it reads the cached file.
        const QString trialReads = QStringLiteral("cachePath ") + path;
        const VYHangWatchdog guard(QTest::currentDataTag(), kGuardSeconds * 1000);
        Heard heard;
        QObject receiver;
        switch (Reader(reader)) {
        case Md5Thread:
            heard = stoppedRightAway<VYUpdateMD5Thread>(model);
            break;
        case DownloadThread:
            heard = stoppedRightAway<VYUpdateThread>(model);
            break;
        case CdnTrial: {
            VYUpdateCDNCheckThread thread(model);
            listen(&thread, &receiver, &heard);
            thread.start();
            QTRY_VERIFY(log.contains(trialReads));
            thread.cancel();
            thread.wait();
            break;
        }
        case Prompt: {
            // The launcher's manager is the one the prompt asks.
            VYUpdateModel *release = VYUpdateManager::instance()->selectedRelease();
            fixture.fill(release);
            release->installerSize = kHugeInstallerBytes;
            auto prompt = std::make_unique<VYSelfUpdatePrompt>(nullptr);
            prompt->connectToUpdateManager();
            emit VYUpdateManager::instance()->updateSelf(true, QStringLiteral("notes"));
            const QPointer<VYUpdateMD5Thread> first = prompt->md5Thread();
            QVERIFY(first && first->isRunning());
            // A second prompt stops the check under way; the end of the window, its own.
            emit VYUpdateManager::instance()->updateSelf(false, QStringLiteral("notes"));
            prompt.reset();
            QTRY_VERIFY(!first);
            break;
        }
        case ManagerRestart:
            manager->startDownload();
            QTRY_VERIFY(log.contains(trialReads));
            manager->cancelDownload();
            // The paused trial is waited for before a new one starts.
            manager->startDownload();
            QVERIFY(manager->cdnCheckThread() && manager->cdnCheckThread()->isRunning());
            QTRY_COMPARE(log.count(trialReads), 2);
            manager.reset();
            break;
        default:
            QFAIL("not a reading thread");
        }
        QCoreApplication::processEvents();
        QCOMPARE(heard.answers, QList<bool>());
        QCOMPARE(heard.finished + heard.errors.size(), 0);
        QVERIFY(!heard.trialComplete);
        QCOMPARE(heard.trialCanceled, reader == CdnTrial);
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(isRegularFile(path));
        QCOMPARE(QFileInfo(path).size(), kHugeInstallerBytes);
    }

private:
    VYTestRoots m_roots;
};

QTEST_GUILESS_MAIN(TestVYInstallerCache)
#include "tst_vyinstallercache.moc"
