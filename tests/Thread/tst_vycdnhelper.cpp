/*
 * Runs the CDN trial thread against two local HTTP servers and checks which address it picks, what
 * it downloads on the way and what it leaves in the shared download queue. A test builds a small
 * game tree, loads its config into the file data manager, usually fills the queue with queueAll(),
 * and calls runTrial(), which turns the thread's signals into a plain TrialRun. The managers are
 * process-wide singletons and the servers live for the whole run, so init() empties the queue and
 * the cache folder before each test.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// Qt's own warnings while a trial runs, e.g. a timer or a socket touched from a thread
// it does not belong to.
QAtomicInt g_qtWarnings;
QtMessageHandler g_previousHandler = nullptr;

// Runs in whichever thread emits the message, which is why the counter is atomic. Each message is
// then passed on to the handler that was active before.
void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_qtWarnings.fetchAndAddRelaxed(1);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one trial reported, received queued in the test's thread as the download
// manager receives it.
struct TrialRun
{
    bool compared = false;
    bool hasAddress = false;
    QString address;
    // A pair of an empty path and size 0 is what the thread reports when it finds the queue empty.
    QList<QPair<QString, qlonglong>> finished;
    qint64 progressBytes = 0;
};

// Blocks the test's thread until the trial has ended, so the queued signals pile up and
// processEvents() delivers them together, in order. The address is read through its pointer at
// that moment, so the string must outlive the thread's run. By declaration order trial is
// destroyed first, then receiver, and run outlives the lambdas that refer to it.
TrialRun runTrial()
{
    TrialRun run;
    QObject receiver;
    VYCDNHelperTHread trial;
    QObject::connect(&trial, &VYCDNHelperTHread::didFinishecCompare, &receiver,
                     [&run](const QString *url) {
                         run.compared = true;
                         run.hasAddress = url != nullptr;
                         run.address = url ? *url : QString();
                     },
                     Qt::QueuedConnection);
    QObject::connect(&trial, &VYCDNHelperTHread::didDownloadFinished, &receiver,
                     [&run](const QString &dest, qlonglong size) { run.finished.append(qMakePair(dest, size)); },
                     Qt::QueuedConnection);
    QObject::connect(&trial, &VYCDNHelperTHread::downloadReceiveSize, &receiver,
                     [&run](qlonglong, qlonglong progress) { run.progressBytes += progress; }, Qt::QueuedConnection);
    trial.start();
    trial.wait(30000);
    QCoreApplication::processEvents();
    return run;
}
}

class TstVYCDNHelper : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_fast;
    std::unique_ptr<VYTestHttpServer> m_slow;
    QString m_cacheDir;

    static VYGameTreeBuilder gameFiles()
    {
        VYGameTreeBuilder game;
        game.addGeneratedFile("Data/a.pak", 200000, 1);
        game.addGeneratedFile("Data/b.pak", 200000, 2);
        game.addGeneratedFile("Data/c.pak", 200000, 3);
        return game;
    }

    void queueAll(const VYGameTreeBuilder &game)
    {
        for (const VYGameTreeBuilder::File &file : game.files()) {
            auto entry = std::make_unique<VYGameFileMode>();
            entry->dest = file.dest;
            entry->md5 = VYGameTreeBuilder::md5Of(file.content);
            entry->size = file.content.size();
            VYGameFileDataManager::instance()->pushMode(std::move(entry));
        }
    }

    // Leaves the queue as it was: entries are taken out until getMode() returns null, then pushed
    // back in the same order. They are held in a vector first, since pushing one back inside the
    // loop would refill the queue and the loop would never end.
    QStringList queuedDests()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        std::vector<std::unique_ptr<VYGameFileMode>> taken;
        QStringList dests;
        while (auto entry = data->getMode()) {
            dests << entry->dest;
            taken.push_back(std::move(entry));
        }
        for (auto &entry : taken)
            data->pushMode(std::move(entry));
        return dests;
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_fast.reset(new VYTestHttpServer);
        m_slow.reset(new VYTestHttpServer);
        QVERIFY(m_fast->isListening() && m_slow->isListening());
        // Static, so it has to be set before the first trial. In 800 ms the trickling server of
        // picksTheFasterCdn() can send about 8 chunks of 1000 bytes out of 200000, so its download
        // can't finish.
        VYCDNHelperTHread::s_trialMs = 800;

        QVERIFY(QDir().mkpath(m_roots->root() + "/games"));
        VYGameFileManager::instance()->setInstallDirectory(m_roots->root() + "/games/Trevanis");
        m_cacheDir = VYSystem::instance()->getGameDirectoryPath();
        // init() deletes this folder recursively, and QDir treats an empty path as the working
        // directory, so an empty path must stop the run here.
        QVERIFY(!m_cacheDir.isEmpty());
    }

    // Also runs before each data row. The current page decides which event a trial's choice is
    // tracked under: this one gives StarterGameDownChangeCdn, while the download and update pages
    // set by later tests give StarterGameUpdateChangeCdn.
    void init()
    {
        VYGameFileDataManager::instance()->clearModes();
        QVERIFY(QDir(m_cacheDir).removeRecursively());
        QVERIFY(QDir().mkpath(m_cacheDir));
        VYUIManager::instance()->setCurrentPage(VYPageChooseFolder);
    }

    // The first CDN trickles, the second serves at full speed: the second is chosen.
    // Each trial really downloads: the slow one's part stays, the fast one's file is done.
    void picksTheFasterCdn()
    {
        VYGameTreeBuilder game = gameFiles();
        game.addCdn(m_slow->url("/cdn/")).addCdn(m_fast->url("/cdn/"));
        game.publish(*m_slow, "/config.json");
        game.publish(*m_fast, "/config.json");
        VYTestHttpServer::Behaviour trickle;
        trickle.chunkBytes = 1000;
        trickle.chunkIntervalMs = 100;
        for (const VYGameTreeBuilder::File &file : game.files())
            m_slow->setBehaviour("/cdn/" + game.resourcesBasePath() + file.dest, trickle);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        queueAll(game);

        VYLogCapture log;
        VYTrackCapture tracks;
        // The handler is swapped in around the trial alone, so warnings from the setup above or
        // the checks below are not counted.
        g_qtWarnings.storeRelaxed(0);
        g_previousHandler = qInstallMessageHandler(countWarnings);
        const TrialRun run = runTrial();
        qInstallMessageHandler(g_previousHandler);

        QCOMPARE(g_qtWarnings.loadRelaxed(), 0);
        QVERIFY(run.compared && run.hasAddress);
        QCOMPARE(run.address, m_fast->url("/cdn/"));
        QCOMPARE(run.finished, (QList<QPair<QString, qlonglong>>{{"Data/b.pak", 200000}}));
        QCOMPARE(readFile(m_cacheDir + "/Data/b.pak"), game.content("Data/b.pak"));
        // The slow download is cut off midway. The size check is needed as well as startsWith(),
        // which is also true for an empty array; together they show that what was written is an
        // unbroken beginning of the file.
        const QByteArray part = readFile(m_cacheDir + "/Data/a.pak");
        QVERIFY(part.size() > 0 && part.size() < 200000);
        QVERIFY(game.content("Data/a.pak").startsWith(part));
        // Progress is the sum of the reported steps, so a part of 7000 bytes must give 207000;
        // bytes counted twice or missed by either download would show here.
        QCOMPARE(run.progressBytes, qint64(part.size() + 200000));
        // The slow trial's file went back to the queue behind the one no trial took.
        QCOMPARE(queuedDests(), QStringList({"Data/c.pak", "Data/a.pak"}));
        QVERIFY(log.contains("timeoutSignal:Data/a.pak push model again", VYLogInfo));

        const QList<QJsonObject> events = tracks.events(VYTrackEventId::StarterGameDownChangeCdn);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).value("code").toInt(), 0);
        QCOMPARE(events.at(0).value("msg").toString(), m_fast->url("/cdn/"));
        for (const char *path : {"/cdn/res/Data/a.pak", "/cdn/res/Data/b.pak", "/cdn/res/Data/c.pak"})
            m_slow->clearBehaviour(path);
    }

    // Every trial fails without a byte: each CDN scores P * K2 (K2 is 1 here).
    void scoresWithoutBytes_data()
    {
        QTest::addColumn<int>("firstP");
        QTest::addColumn<int>("secondP");
        QTest::addColumn<int>("chosen");
        QTest::newRow("equal scores keep the first") << 5 << 5 << 0;
        QTest::newRow("the lower score wins") << 5 << 3 << 1;
        // The first CDN scores 0 * 1 = 0 and the second 5 * 1 = 5. The 0 is treated as no score
        // yet, so the second wins although its score is higher.
        QTest::newRow("a first score of exactly 0 counts as none") << 0 << 5 << 1;
    }

    void scoresWithoutBytes()
    {
        QFETCH(int, firstP);
        QFETCH(int, secondP);
        QFETCH(int, chosen);
        // Both CDNs sit on the same server, and the path in the address tells which one was
        // chosen. No other test uses these paths, so the dropped connections set below can stay.
        const QStringList paths{"/missing1/", "/missing2/"};
        const QStringList cdns{m_fast->url(paths.at(0)), m_fast->url(paths.at(1))};
        VYGameTreeBuilder game = gameFiles();
        game.addCdn(cdns.at(0), firstP, 1, 1).addCdn(cdns.at(1), secondP, 1, 1);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        // The queue starts as a, b, c. The first CDN takes a.pak and the second b.pak, and each
        // goes back to the end after its failure, which leaves c, a, b.
        queueAll(game);
        // The connection closes without an answer: not a byte arrives.
        VYTestHttpServer::Behaviour drop;
        drop.dropWithoutAnswer = true;
        for (const QString &path : paths) {
            for (const VYGameTreeBuilder::File &file : game.files())
                m_fast->setBehaviour(path + game.resourcesBasePath() + file.dest, drop);
        }
        VYUIManager::instance()->setCurrentPage(VYPageDownload);

        VYTrackCapture tracks;
        const TrialRun run = runTrial();

        QVERIFY(run.hasAddress);
        QCOMPARE(run.address, cdns.at(chosen));
        QVERIFY(run.finished.isEmpty());
        const QList<QJsonObject> failures = tracks.events(VYTrackEventId::ServerError);
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures.at(0).value("msg").toString().startsWith("download connect fail, "));
        QVERIFY(failures.at(0).value("msg").toString().endsWith(",code:-1"));
        // Both entries are back in the queue, each once.
        QCOMPARE(queuedDests(), QStringList({"Data/c.pak", "Data/a.pak", "Data/b.pak"}));
        QCOMPARE(tracks.events(VYTrackEventId::StarterGameUpdateChangeCdn).size(), 1);
    }

    // Every queued file is already valid in the cache (or would land outside it): each
    // is reported finished (or dropped), no CDN is tried and the first one is chosen.
    void nothingLeftToTry()
    {
        VYGameTreeBuilder game = gameFiles();
        game.addCdn(m_fast->url("/first/")).addCdn(m_fast->url("/second/"));
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        QVERIFY(game.writeFiles(m_cacheDir));
        // The MD5 and the size belong together, so what is wrong with this entry is its path,
        // which climbs out of the cache folder. It leaves no trace in run.finished.
        auto outside = std::make_unique<VYGameFileMode>();
        outside->dest = QStringLiteral("../outside.pak");
        outside->md5 = VYGameTreeBuilder::md5Of("x");
        outside->size = 1;
        VYGameFileDataManager::instance()->pushMode(std::move(outside));
        queueAll(game);
        VYUIManager::instance()->setCurrentPage(VYPageStartUpdate);
        m_fast->clearRequests();

        VYTrackCapture tracks;
        const TrialRun run = runTrial();

        QCOMPARE(run.finished, (QList<QPair<QString, qlonglong>>{
                                   {"Data/a.pak", 200000}, {"Data/b.pak", 200000}, {"Data/c.pak", 200000}, {"", 0}}));
        QCOMPARE(run.address, m_fast->url("/first/"));
        QCOMPARE(m_fast->requestCount(), 0);
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 0);
        const QList<QJsonObject> events = tracks.events(VYTrackEventId::StarterGameUpdateChangeCdn);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).value("msg").toString(), QString());
    }

    // The cache's "Data" is a link to a folder outside holding a valid copy: that copy
    // is not taken for the cache's, nothing is written through the link, and the trial
    // fetches the file into a real folder of the cache.
    void linkInsideTheCacheIsNotFollowed()
    {
        VYGameTreeBuilder game = gameFiles();
        game.addCdn(m_fast->url("/cdn/"));
        game.publish(*m_fast, "/config.json");
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        // Holds a.pak alone, with the right content, so an MD5 check that went through the link
        // would accept it and no request would be made.
        const QString outside = m_roots->root() + QStringLiteral("/outside");
        QVERIFY(game.writeFiles(outside, {QStringLiteral("Data/a.pak")}));
        QVERIFY(QFile::link(outside + QStringLiteral("/Data"), m_cacheDir + QStringLiteral("/Data")));
        queueAll(game);
        m_fast->clearRequests();

        const TrialRun run = runTrial();

        QCOMPARE(run.finished, (QList<QPair<QString, qlonglong>>{{"Data/a.pak", 200000}}));
        QCOMPARE(m_fast->requests("/cdn/res/Data/a.pak").size(), 1);
        QVERIFY(!QFileInfo(m_cacheDir + QStringLiteral("/Data")).isSymLink());
        QCOMPARE(readFile(m_cacheDir + QStringLiteral("/Data/a.pak")), game.content("Data/a.pak"));
        // The folder behind the link must keep exactly its one file: replacing the link must not
        // delete or add anything on the other side.
        QCOMPARE(QDir(outside + QStringLiteral("/Data")).entryList(QDir::Files), QStringList{QStringLiteral("a.pak")});
        QCOMPARE(readFile(outside + QStringLiteral("/Data/a.pak")), game.content("Data/a.pak"));
    }

    // An empty queue ends the trial before any comparison, so no address is announced and no
    // choice is tracked. An empty CDN list still announces a result, with a null address, and
    // leaves the three queued entries for later.
    void emptyQueueOrCdnList()
    {
        VYGameTreeBuilder game = gameFiles();
        game.addCdn(m_fast->url("/first/"));
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        {
            VYTrackCapture tracks;
            const TrialRun run = runTrial();
            QVERIFY(!run.compared);
            QCOMPARE(run.finished, (QList<QPair<QString, qlonglong>>{{"", 0}}));
            QVERIFY(tracks.events(VYTrackEventId::StarterGameDownChangeCdn).isEmpty());
        }
        game.clearCdns();
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(game.configJson()), 0);
        queueAll(game);
        VYTrackCapture tracks;
        const TrialRun run = runTrial();
        QVERIFY(run.compared && !run.hasAddress);
        QVERIFY(run.finished.isEmpty());
        const QList<QJsonObject> errors = tracks.events(VYTrackEventId::ServerError);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).value("msg").toString(), QStringLiteral("cdn list is null"));
        QCOMPARE(VYGameFileDataManager::instance()->getModeCount(), 3);
    }
};

QTEST_MAIN(TstVYCDNHelper)
#include "tst_vycdnhelper.moc"
