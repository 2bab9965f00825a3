/*
 * Runs the installer download and the MD5 check on their worker threads against a local test
 * server, and judges them by four things: the signals received, the requests the server logged,
 * the cache file left behind and the error text. A fixture creates the installer bytes and fills
 * the release model, and a test may then set a server behaviour, seed the cache or change the
 * model before starting the thread. Signals cross to the test's thread through its event loop, so
 * events have to be processed before a result is read. The tests share one cache folder, which is
 * cleared of the installer before each of them.
 */
#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Thread/VYUpdateMD5Thread.h"
#include "Thread/VYUpdateThread.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYInstallerFixture.h"
#include "support/VYQtWarningCount.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QFile>
#include <QtTest>

namespace {
// The resume rows spell out the range for half of this as the literal "bytes=20000-", so a new
// size has to be changed there too.
constexpr int kSize = 40000;

// The signals of one run, received queued in the test's thread as the manager does.
struct Run
{
    // The first entry is the size already held, later ones are increments; their sum is therefore
    // the size of the file so far, not the last value.
    QList<qlonglong> progress;
    // Not a count of thread ends: a run that finds a valid installer in the cache, is stopped or
    // has no CDN ends without this signal.
    int finished = 0;
    QStringList errors;
    int signalCount() const { return progress.size() + finished + errors.size(); }
};

// The receiver is the context object of each connection, so the lambdas run in its thread, and
// destroying it drops them. The run has to outlive the receiver, which callers ensure by declaring
// it first.
void connectRun(VYUpdateThread *thread, QObject *receiver, Run *run)
{
    QObject::connect(thread, &VYUpdateThread::progress, receiver, [run](qlonglong size) { run->progress.append(size); });
    QObject::connect(thread, &VYUpdateThread::finished, receiver, [run] { ++run->finished; });
    QObject::connect(thread, &VYUpdateThread::error, receiver,
                     [run](const QString &message) { run->errors.append(message); });
}

// The wait blocks the test's thread, so the signals pile up in its event queue meanwhile.
Run runDownload(VYUpdateModel *model)
{
    Run run;
    QObject receiver;
    VYUpdateThread thread(model);
    connectRun(&thread, &receiver, &run);
    thread.start();
    thread.wait(30000);
    // Delivers the queued signals; without this the returned run would be empty whatever the
    // worker did.
    QCoreApplication::processEvents();
    return run;
}

// True only for exactly one signal that carries true: no signal or a repeated one counts as false.
bool md5ThreadAnswer(VYUpdateModel *model)
{
    bool answer = false;
    int answers = 0;
    QObject receiver;
    VYUpdateMD5Thread thread(model);
    // With the receiver as context the lambda runs in the test's thread, during processEvents, so
    // the captured locals are touched by one thread only.
    QObject::connect(&thread, &VYUpdateMD5Thread::handleMD5Result, &receiver, [&](bool direct) {
        answer = direct;
        ++answers;
    });
    thread.start();
    thread.wait(30000);
    QCoreApplication::processEvents();
    return answers == 1 && answer;
}
}

// QtTest calls init and cleanup around each data row, not just around each test function, so rows
// do not inherit each other's cache file or warning count.
class TestVYUpdateThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        VYQtWarningCount::install();
    }

    void init()
    {
        VYQtWarningCount::reset();
        // An installer left by an earlier row would change the range the next transfer asks for.
        QFile::remove(m_roots.cacheFolder() + QLatin1Char('/') + QLatin1String(VYInstallerFixture::kInstaller));
    }

    void cleanup()
    {
        // Fails the row just run if a Qt warning was counted since init.
        QCOMPARE(VYQtWarningCount::count(), 0);
    }

    // What the cache holds decides the range asked for, seen in the server's log.
    void resume_data()
    {
        QTest::addColumn<int>("cached"); // bytes of the installer already in the cache
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<QByteArray>("range"); // "none": no request
        QTest::addColumn<qlonglong>("firstProgress");
        QTest::addColumn<int>("finished");
        QTest::newRow("nothing cached") << 0 << false << QByteArray("bytes=0-") << qlonglong(0) << 1;
        QTest::newRow("half") << kSize / 2 << false << QByteArray("bytes=20000-") << qlonglong(kSize / 2) << 1;
        // 40,001 bytes cannot be the start of a 40,000-byte installer, so the transfer starts over
        // instead of resuming.
        QTest::newRow("one byte too many") << kSize + 1 << false << QByteArray("bytes=0-") << qlonglong(0) << 1;
        // The file is already whole: its 40,000 bytes are reported as one progress value and no
        // transfer takes place, hence no finished either.
        QTest::newRow("complete, valid") << kSize << false << QByteArray("none") << qlonglong(kSize) << 0;
        QTest::newRow("complete, wrong md5") << kSize << true << QByteArray("bytes=0-") << qlonglong(0) << 1;
    }

    void resume()
    {
        QFETCH(int, cached);
        QFETCH(bool, corrupt);
        QFETCH(QByteArray, range);
        QFETCH(qlonglong, firstProgress);
        QFETCH(int, finished);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYUpdateModel model;
        fixture.fill(&model);
        // The extra byte lets left() yield kSize + 1 bytes for the oversized row; shorter lengths
        // are plain prefixes of the installer.
        QByteArray cache = (fixture.bytes + "x").left(cached);
        if (corrupt)
            cache[0] = '#';
        if (cached > 0)
            QVERIFY(VYInstallerFixture::writeCache(&model, cache));
        const Run run = runDownload(&model);
        const QList<VYTestHttpServer::Request> requests = server.requests();
        if (range == "none") {
            QCOMPARE(requests.size(), 0);
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().header("Range"), range);
        }
        QVERIFY(!run.progress.isEmpty());
        QCOMPARE(run.progress.first(), firstProgress);
        // Held part and increments have to add up to the whole: in the "half" row 20,000 is
        // reported first, then another 20,000 in pieces as they arrive. A restart from 0 must not
        // count the discarded bytes.
        qint64 total = 0;
        for (qlonglong size : run.progress)
            total += size;
        QCOMPARE(total, qint64(kSize));
        QCOMPARE(run.finished, finished);
        QVERIFY(run.errors.isEmpty());
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("500") << false;
        QTest::newRow("unreachable host") << true;
    }

    void failures()
    {
        QFETCH(bool, unreachable);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYTestHttpServer::Behaviour answer;
        answer.status = 500;
        server.setBehaviour(fixture.pathOn("a"), answer);
        VYUpdateModel model;
        fixture.fill(&model);
        // Replaces the CDN that the fixture selected with a loopback port where no server is
        // expected to listen, so this row fails on connecting, while the other gets a real answer
        // with status 500.
        if (unreachable) {
            auto closed = std::make_shared<VYCDNData>(nullptr);
            closed->url = QStringLiteral("http://127.0.0.1:1/");
            model.setCdnData(closed);
        }
        Run run;
        QObject receiver;
        VYUpdateThread thread(&model);
        connectRun(&thread, &receiver, &run);
        thread.start();
        // This wait runs the event loop, so the error arrives while the worker may still be
        // winding down, which is when the stop below is meant to come.
        QTRY_COMPARE_WITH_TIMEOUT(run.errors.size(), 1, 20000);
        // The stop that follows an error must find nothing of the gone transfer.
        thread.stop();
        QVERIFY(thread.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(run.finished, 0);
        // The held size, 0, is announced before the transfer; the body of an error answer must not
        // be counted as progress.
        QCOMPARE(run.progress, QList<qlonglong>{0});
    }

    // A stop ends the transfer at once and keeps its bytes; the thread is reusable.
    void stopKeepsBytesAndReuses()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYTestHttpServer::Behaviour stall;
        stall.stallAfterBytes = 1000;
        server.setBehaviour(fixture.pathOn("a"), stall);
        VYUpdateModel model;
        fixture.fill(&model);
        Run run;
        QObject receiver;
        VYUpdateThread thread(&model);
        connectRun(&thread, &receiver, &run);
        thread.start();
        // Watches the file itself, so that the stop comes only after all 1,000 bytes are on disk;
        // an earlier stop could leave fewer and upset the checks below.
        QTRY_COMPARE_WITH_TIMEOUT(VYInstallerFixture::readCache(&model).size(), 1000, 10000);
        thread.stop();
        QVERIFY(thread.wait(10000));
        QCoreApplication::processEvents();
        // A stop is neither success nor failure: no signal tells of it, and the caller learns of
        // the end from wait().
        QCOMPARE(run.finished + run.errors.size(), 0);
        QCOMPARE(VYInstallerFixture::readCache(&model).size(), 1000);

        // A stop after the run has ended does not cut the next run short.
        thread.stop();
        server.clearBehaviour(fixture.pathOn("a"));
        thread.start();
        QVERIFY(thread.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(run.finished, 1);
        // The server's log holds the requests of both runs; the last one belongs to the second,
        // which resumes after the 1,000 bytes kept.
        QCOMPARE(server.requests().last().header("Range"), QByteArray("bytes=1000-"));
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes);
    }

    // A stop that reaches the worker before its transfer waits still ends that wait.
    void stopRightAfterStart()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        server.setBehaviour(fixture.pathOn("a"), silent);
        VYUpdateModel model;
        fixture.fill(&model);
        VYUpdateThread thread(&model);
        thread.start();
        thread.stop();
        QVERIFY(thread.wait(10000));
    }

    // The model is not filled, so it has no CDN to download from: the run ends with a log line and
    // without even the first progress value.
    void noCdnGivesNoSignal()
    {
        VYLogCapture log;
        VYUpdateModel model;
        const Run run = runDownload(&model);
        QCOMPARE(run.signalCount(), 0);
        QVERIFY(log.contains(QStringLiteral("cdnData is null")));
    }

    // The answer comes from the MD5: a file of the right size with one byte changed is
    // no installer.
    void md5Thread_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("direct");
        QTest::newRow("no file") << "none" << false;
        QTest::newRow("the installer") << "installer" << true;
        QTest::newRow("one byte short") << "short" << false;
        QTest::newRow("same size, one byte changed") << "changed" << false;
    }

    void md5Thread()
    {
        QFETCH(QString, cache);
        QFETCH(bool, direct);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, 1000);
        VYUpdateModel model;
        fixture.fill(&model);
        // The row's word selects what is written to the cache, "none" being the case without a
        // file.
        QVERIFY(fixture.writeCacheOf(&model, cache));
        QCOMPARE(md5ThreadAnswer(&model), direct);
        // A file that is not the installer goes.
        QCOMPARE(QFile::exists(model.getCachePath()), direct);
    }

    // An answer that never ends is stopped at the installer's size less the cached
    // part: the transfer fails, its file is removed and error follows.
    void endlessAnswerStopsAtTheInstallerSize()
    {
        VYFileSizeLimit disk(64 * 1024 * 1024);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYTestHttpServer::Behaviour endless;
        endless.endless = true;
        server.setBehaviour(fixture.pathOn("a"), endless);
        VYUpdateModel model;
        fixture.fill(&model);
        QVERIFY(VYInstallerFixture::writeCache(&model, fixture.bytes.left(kSize / 2)));
        const Run run = runDownload(&model);
        QCOMPARE(run.finished, 0);
        QCOMPARE(run.errors.size(), 1);
        // Half the installer is cached, so the limit for this answer is 40,000 - 20,000 = 20,000
        // bytes, and the message names that remainder, not the full size.
        QVERIFY2(run.errors.first().endsWith(QStringLiteral("more than the %1 bytes expected").arg(kSize / 2)),
                 qPrintable(run.errors.first()));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!QFile::exists(model.getCachePath()));
        qint64 reported = 0;
        for (qlonglong size : run.progress)
            reported += size;
        // Includes the 20,000 bytes held at the start, so at most 20,000 more may have been
        // reported as received.
        QVERIFY(reported <= kSize);
    }

    // A release without a size: whatever the cache holds is deleted and the whole
    // installer downloaded, then judged by its MD5 (the transfer never resumes).
    void releaseWithoutSizeDownloadsTheWhole_data()
    {
        QTest::addColumn<int>("cached"); // bytes of the installer in the cache, -1: none
        QTest::newRow("nothing cached") << -1;
        QTest::newRow("half") << kSize / 2;
        // Differs from the "complete, valid" row of resume: there the size is known and no request
        // is made, here the same bytes are fetched again.
        QTest::newRow("the whole installer") << kSize;
    }

    void releaseWithoutSizeDownloadsTheWhole()
    {
        QFETCH(int, cached);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYUpdateModel model;
        fixture.fill(&model);
        // Zero stands for an unknown size. It is set after fill so that the run sees it.
        model.installerSize = 0;
        if (cached >= 0)
            QVERIFY(VYInstallerFixture::writeCache(&model, fixture.bytes.left(cached)));
        const Run run = runDownload(&model);
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(run.finished, 1);
        QCOMPARE(run.progress.first(), qlonglong(0));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header("Range"), QByteArray("bytes=0-"));
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes);
        QVERIFY(model.checkCacheFileValid());
    }

    // Without a size the transfer is held to the unknown-size cap (lowered here): an
    // answer that never ends fails there and leaves no file.
    void releaseWithoutSizeIsHeldToTheCap()
    {
        VYFileSizeLimit disk(64 * 1024 * 1024);
        // A static shared by every model in the process, so it has to be lowered before the run
        // and put back after it.
        VYUpdateModel::s_unknownSizeInstallerMaxBytes = 256 * 1024;
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, kSize);
        VYTestHttpServer::Behaviour endless;
        endless.endless = true;
        server.setBehaviour(fixture.pathOn("a"), endless);
        VYUpdateModel model;
        fixture.fill(&model);
        model.installerSize = 0;
        const Run run = runDownload(&model);
        // Restored before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the low cap to later tests.
        VYUpdateModel::s_unknownSizeInstallerMaxBytes = VYUpdateModel::kUnknownSizeInstallerMaxBytes;
        QCOMPARE(run.finished, 0);
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().contains(QStringLiteral("%1 bytes").arg(256 * 1024)), qPrintable(run.errors.first()));
        QVERIFY(!QFile::exists(model.getCachePath()));
        qint64 reported = 0;
        for (qlonglong size : run.progress)
            reported += size;
        // Nothing was cached, so the sum is what was received alone: at most 262,144 bytes.
        QVERIFY(reported <= 256 * 1024);
    }

private:
    // Lives as long as the test object, so the cache folder is the same for all tests.
    VYTestRoots m_roots;
};

QTEST_GUILESS_MAIN(TestVYUpdateThread)
#include "tst_vyupdatethread.moc"
