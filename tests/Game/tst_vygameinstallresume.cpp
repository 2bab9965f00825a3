/*
 * One executable plays two roles, chosen in main() by the --install argument. Without it, QtTest
 * runs the single test slot, which serves a generated two-file game, runs two install children one
 * after the other and judges them by the cache file, the server's request list and the relay's
 * byte count. With it, runInstallChild() goes through configuration, file check, download and
 * move, each stage waiting for the one before, and reports through its exit code. Both children
 * work under the same temporary root, so what the first leaves on disk is what the second starts
 * from.
 */
#include "Common/VYLog.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameRequestManager.h"
#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformProcess.h"
#include "System/VYSystem.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYChildProcess.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <cstdio>
#include <memory>

#include <signal.h>

// A download killed with SIGKILL in the middle of a file, then started again in a new
// process, goes on from the bytes already in the download cache. Each run is a child
// process that installs the game as the game panel would; the parent serves the game
// through a relay that counts every byte the server sends.
namespace {
const QString kConfigPath = QStringLiteral("/pcstarter/prod/game/V143/4/index.json");
const QString kCdnPath = QStringLiteral("/cdn/");
const QString kBig = QStringLiteral("Data/Paks/big.pak");
constexpr qint64 kBigSize = 8 * 1024 * 1024;
constexpr qint64 kKillAfterBytes = 2 * 1024 * 1024;

// The CDN address comes from the caller because the relay's port is known only once it listens.
VYGameTreeBuilder gameTree(const QString &cdnUrl)
{
    VYGameTreeBuilder game;
    game.addGeneratedFile(QStringLiteral("HLX.exe"), 50000, 1).addGeneratedFile(kBig, kBigSize, 2);
    game.addCdn(cdnUrl);
    return game;
}

// The child installs here and the parent compares the finished files here, so both sides must
// build the path with this function.
QString installDir(const QString &root)
{
    return root + QStringLiteral("/games/Trevanis");
}

// Where the parent looks for the partial file. The child never sets this folder itself; it only
// passes on installDir().
QString cacheDir(const QString &root)
{
    return root + QStringLiteral("/games/G4");
}

// Reports 1 TiB free whatever the path, so the result does not depend on the machine's disk. The
// LL suffix matters: a 32-bit int cannot be shifted by 40.
qint64 plentyOfSpace(const QString &)
{
    return 1LL << 40;
}

// A file that cannot be opened reads as empty, so comparing it with non-empty expected content
// fails.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Passes every connection on to the server and counts the bytes the server sends.
class ByteCountingRelay
{
public:
    // Sets up the listener inside the relay's own thread, so relaying goes on whatever the test
    // thread is waiting for. The anchor is moved there to give invokeMethod a target in that
    // thread, and the blocking call means port() is final when the constructor returns. The thread
    // has to be started first, or the blocking call would never come back.
    explicit ByteCountingRelay(quint16 serverPort)
        : m_serverPort(serverPort)
    {
        m_thread.start();
        m_anchor = new QObject;
        m_anchor->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_anchor,
            [this] {
                m_listener = new QTcpServer(m_anchor);
                QObject::connect(m_listener, &QTcpServer::newConnection, m_listener, [this] { accept(); });
                // Port 0 lets the system choose a free port. If listening fails, m_port stays 0,
                // which the test checks.
                if (m_listener->listen(QHostAddress::LocalHost, 0))
                    m_port = m_listener->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    ~ByteCountingRelay()
    {
        // The sockets are the listener's children: they go with it, in their thread.
        QMetaObject::invokeMethod(m_anchor, [this] { delete m_listener; }, Qt::BlockingQueuedConnection);
        // The loop may stop only after the listener is gone, since the blocking call above needs
        // it running. Once wait() returns, the anchor's thread has finished and the anchor can be
        // deleted from here.
        m_thread.quit();
        m_thread.wait();
        delete m_anchor;
    }

    quint16 port() const { return m_port; }
    // An empty path gives just scheme, host and port, the form written to the ini file.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    qint64 bytesFromServer() const { return m_bytesFromServer.load(); }

private:
    // Pairs each client with a server socket. The server socket is the client's child, so deleting
    // the client removes both.
    void accept()
    {
        while (QTcpSocket *client = m_listener->nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
            QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] { pass(server, client); });
            // Bytes still unread when the server closes are passed on first; disconnectFromHost()
            // then lets pending writes go out before it closes.
            QObject::connect(server, &QTcpSocket::disconnected, client, [this, client, server] {
                pass(server, client);
                client->disconnectFromHost();
            });
            // This is also the path taken when a child is killed. deleteLater() is needed because
            // the client is still emitting its own signal here.
            QObject::connect(client, &QTcpSocket::disconnected, client, [client, server] {
                server->abort();
                client->deleteLater();
            });
            // Started before control returns to the event loop, so a request that arrives early is
            // buffered by Qt until the connection is up.
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    // Counts whatever the server sends, HTTP headers, configuration and small file included, not
    // just the big file's bytes.
    void pass(QTcpSocket *server, QTcpSocket *client)
    {
        if (server->bytesAvailable() <= 0)
            return;
        const QByteArray bytes = server->readAll();
        m_bytesFromServer += bytes.size();
        client->write(bytes);
    }

    quint16 m_serverPort;
    quint16 m_port = 0;
    QThread m_thread;
    QObject *m_anchor = nullptr;
    QTcpServer *m_listener = nullptr;
    // Atomic because the relay's thread adds to it while the test thread reads it.
    std::atomic<qint64> m_bytesFromServer{0};
};

// --- The child: one install run, as the game panel drives it ---

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // Processes events while it polls, so queued signals can arrive; returns false on time-out.
    return QTest::qWaitFor(condition, timeoutMs);
}

// Returns 0 on success; otherwise the code names the stage that ended the run: 3 configuration, 4
// file check, 5 download, 6 move folders, 7 move time-out.
int runInstallChild()
{
    vyApplyChildRoots();
    const QString root = qEnvironmentVariable("VY_TEST_ROOT");
    VYCDNHelperTHread::s_trialMs = 500;
    VYGameFileDownloadThread::s_queueBusyWaitMs = 50;
    VYGameFileDownloadThread::s_takeMissedWaitMs = 50;
    VYGameFileDownloadThread::s_startFailedWaitMs = 100;
    VYGameFileDownloadThread::s_badCacheWaitMs = 50;
    VYPlatformFile::setFreeSpaceSource(&plentyOfSpace);

    VYGameFileManager *files = VYGameFileManager::instance();
    files->setInstallDirectory(installDir(root));
    VYSystem::instance()->setGameCachedDirectoryPath(installDir(root));

    VYGameRequestManager *requests = VYGameRequestManager::instance();
    bool listed = false;
    bool failed = false;
    QObject::connect(requests, &VYGameRequestManager::gamePalcardAndShowRepairBtn, [&listed] { listed = true; });
    // Once set, failed stays set: a later style other than the failure one does not clear it.
    QObject::connect(requests, &VYGameRequestManager::requestCDNSytle, [&failed](VYGameRequestManager::VYSytle style) {
        failed = failed || style == VYGameRequestManager::VYSytleRequestFailed;
    });
    if (requests->requestGameConfigData() != 0 || !waitFor([&] { return listed || failed; }, 20000) || failed)
        return 3;

    bool scanned = false;
    // Queued with the application as context, so the flag is written in the main thread even if
    // another thread emits the signal.
    QObject::connect(files, &VYGameFileManager::checkGameFinished, QCoreApplication::instance(),
                     [&scanned] { scanned = true; }, Qt::QueuedConnection);
    // The finished signal alone is not enough: the check threads must also be gone before the
    // download starts.
    if (VYGameFileDataManager::instance()->checkGameFileModes(false, VYCheckNewFolder) != 0
        || !waitFor([&] { return scanned && VYGameFileCheckThread::liveCount() == 0; }, 30000))
        return 4;

    bool downloaded = false;
    VYGameDownManager *down = VYGameDownManager::instance();
    QObject::connect(down, &VYGameDownManager::downloadFilesDone, [&downloaded] { downloaded = true; });
    down->startDownload(false);
    // The done signal counts as success only if no modes are left in the data manager.
    if (!waitFor([&] { return downloaded; }, 60000) || VYGameFileDataManager::instance()->getModeCount() != 0)
        return 5;
    down->stopDownloadInfoTimer();

    VYGameFileMoveThread mover;
    if (mover.setMoveDirs(VYSystem::instance()->getGameDirectoryPath(), files->getInstallDirectory()) != 0)
        return 6;
    mover.start();
    if (!mover.wait(30000))
        return 7;
    files->updateGameConfigInfo();
    std::printf("INSTALLED %s\n", qPrintable(files->getLocalGameVersion()));
    // Flushed by hand because main() leaves through exitNow(), and output to a pipe is buffered.
    std::fflush(stdout);
    return 0;
}
}

class TstVYGameInstallResume : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    void killedDownloadResumesInTheNextRun()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char *folder : {"app", "appdata", "config", "games"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(folder)));
        VYTestHttpServer server;
        QVERIFY(server.isListening());
        // Declared after the server, so it is destroyed first and closes its connections while the
        // server still exists.
        ByteCountingRelay relay(server.port());
        QVERIFY(relay.port() != 0);

        // Everything the children fetch goes through the relay.
        const VYGameTreeBuilder game = gameTree(relay.url(kCdnPath));
        server.addFile(kConfigPath, game.configJson());
        server.addFile(kCdnPath + game.resources(), game.fileListJson());
        for (const VYGameTreeBuilder::File &file : game.files())
            server.addFile(kCdnPath + game.resourcesBasePath() + file.dest, file.content);
        QFile ini(root.path() + QStringLiteral("/app/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray host = relay.url(QString()).toUtf8();
        // Both hosts point at the relay, so a switch to the secondary CDN is counted as well.
        ini.write("[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\n");
        ini.close();

        // The big file trickles, so that the first run is killed in the middle of it.
        const QString bigPath = kCdnPath + game.resourcesBasePath() + kBig;
        VYTestHttpServer::Behaviour trickle;
        // 64 KiB every 20 ms takes about 0.64 s to reach the 2 MiB kill point and about 2.6 s for
        // all 8 MiB, which leaves roughly two seconds to land the kill.
        trickle.chunkBytes = 64 * 1024;
        trickle.chunkIntervalMs = 20;
        server.setBehaviour(bigPath, trickle);
        const QString part = cacheDir(root.path()) + QLatin1Char('/') + kBig;
        {
            VYChildProcess first(root.path(), {QStringLiteral("--install")});
            // Also ends when the child stops early, so its exit code is reported at once instead
            // of after a minute.
            const bool partGrown = QTest::qWaitFor(
                [&] {
                    return QFileInfo(part).size() >= kKillAfterBytes || first.process().state() == QProcess::NotRunning;
                },
                60000);
            QVERIFY2(partGrown && first.process().state() == QProcess::Running,
                     qPrintable(QStringLiteral("the first run ended with %1").arg(first.process().exitCode())));
            // SIGKILL cannot be caught, so the child gets no chance to flush or close its files.
            QCOMPARE(::kill(pid_t(first.pid()), SIGKILL), 0);
            QCOMPARE(first.waitForExit(20000), -1);
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        }
        // Measured again because the file may have grown between the poll and the kill; with the
        // process gone the size is final.
        const qint64 partSize = QFileInfo(part).size();
        QVERIFY2(partSize >= kKillAfterBytes && partSize < kBigSize, qPrintable(QString::number(partSize)));
        // The kept bytes must be an exact prefix of the file, or going on from their end would
        // produce a damaged one.
        QVERIFY(readFile(part) == game.content(kBig).left(int(partSize)));
        // Remembered so that mid() below can separate the second run's requests from the first
        // run's.
        const int firstRunRequests = server.requests(bigPath).size();
        QVERIFY(firstRunRequests >= 1);
        QCOMPARE(server.requests(bigPath).first().header("Range"), QByteArray("bytes=0-"));

        server.clearBehaviour(bigPath);
        VYChildProcess second(root.path(), {QStringLiteral("--install")});
        QCOMPARE(second.waitForExit(60000), 0);
        QVERIFY(second.process().readAllStandardOutput().contains("INSTALLED 1.0.0"));

        // The second run asked only for what was not on disk yet.
        const QList<VYTestHttpServer::Request> resumed = server.requests(bigPath).mid(firstRunRequests);
        QVERIFY(!resumed.isEmpty());
        QCOMPARE(resumed.first().header("Range"), QStringLiteral("bytes=%1-").arg(partSize).toLatin1());
        for (const VYTestHttpServer::Request &request : resumed) {
            // For "bytes=2162688-" this strips the prefix and the dash and compares 2162688. A
            // range with an end, such as "bytes=5-9", leaves "5-", which converts to 0 and fails
            // the check.
            const QByteArray range = request.header("Range");
            QVERIFY2(range.startsWith("bytes=") && range.mid(6).chopped(1).toLongLong() >= partSize, range.constData());
        }
        const qint64 served = relay.bytesFromServer();
        qInfo("bytes served over both runs: %lld for a file of %lld (part kept: %lld)", static_cast<long long>(served),
              static_cast<long long>(kBigSize), static_cast<long long>(partSize));
        // Two full downloads would send at least 16777216 bytes, so staying below that shows the
        // first run's bytes were not all fetched again.
        QVERIFY2(served < 2 * kBigSize, qPrintable(QString::number(served)));

        for (const VYGameTreeBuilder::File &file : game.files())
            QVERIFY2(readFile(installDir(root.path()) + QLatin1Char('/') + file.dest) == file.content, qPrintable(file.dest));
        QVERIFY(!QFileInfo::exists(cacheDir(root.path())));
    }
};

int main(int argc, char *argv[])
{
    // Decided before any application object exists, because the two roles need different
    // application classes.
    if (argc > 1 && QByteArray(argv[1]) == "--install") {
        // An argument count of 1 keeps --install away from QApplication.
        int childArgc = 1;
        // The engine shows its install log in a window of its own.
        QApplication application(childArgc, argv);
        const int code = runInstallChild();
        // The engine's threads still run: end without tearing anything down under them.
        VYLog::instance()->flush();
        VYPlatformProcess::exitNow(code);
    }
    QCoreApplication application(argc, argv);
    TstVYGameInstallResume test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vygameinstallresume.moc"
