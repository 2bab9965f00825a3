#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Thread/VYUpdateCDNCheckThread.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYInstallerFixture.h"
#include "support/VYLogCapture.h"
#include "support/VYQtWarningCount.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QFile>
#include <QtTest>

namespace {
using Behaviour = VYTestHttpServer::Behaviour;

constexpr qint64 kUnknownSizeCap = 256 * 1024;

Behaviour stallAfter(qint64 bytes)
{
    Behaviour behaviour;
    behaviour.stallAfterBytes = bytes;
    return behaviour;
}

Behaviour status(int code)
{
    Behaviour behaviour;
    behaviour.status = code;
    return behaviour;
}

Behaviour silent()
{
    Behaviour behaviour;
    behaviour.silent = true;
    return behaviour;
}

// What one trial reported, received queued in the test's thread as the manager does.
struct Trial
{
    int finishes = 0;
    bool complete = false;
    bool canceled = false;
    QList<qlonglong> resets;
    qint64 received = 0;
};

void connectTrial(VYUpdateCDNCheckThread *thread, QObject *receiver, Trial *trial)
{
    QObject::connect(thread, &VYUpdateCDNCheckThread::didFinish, receiver,
                     [trial](VYUpdateModel *, bool complete, bool canceled) {
                         ++trial->finishes;
                         trial->complete = complete;
                         trial->canceled = canceled;
                     });
    QObject::connect(thread, &VYUpdateCDNCheckThread::resetDownloadProgress, receiver,
                     [trial](qlonglong size) { trial->resets.append(size); });
    QObject::connect(thread, &VYUpdateCDNCheckThread::downloadReceiveSize, receiver,
                     [trial](qlonglong size) { trial->received += size; });
}

Trial runTrial(VYUpdateModel *model)
{
    Trial trial;
    QObject receiver;
    VYUpdateCDNCheckThread thread(model);
    connectTrial(&thread, &receiver, &trial);
    thread.start();
    thread.wait(60000);
    QCoreApplication::processEvents();
    return trial;
}

// Which CDN of the fixture the release ends on ("" for none selected by the trial:
// the first is then used).
QString selectedFolder(const VYUpdateModel &model, const VYInstallerFixture &fixture)
{
    const std::shared_ptr<VYCDNData> cdn = model.getCdnData();
    for (const QString &folder : fixture.folders) {
        if (cdn && cdn->url == fixture.server->url(QStringLiteral("/%1/").arg(folder)))
            return folder;
    }
    return QString();
}

QByteArray rangeOf(const VYTestHttpServer &server, const QString &folder)
{
    const QList<VYTestHttpServer::Request> requests = server.requests(VYInstallerFixture::pathOn(folder));
    return requests.isEmpty() ? QByteArray("none") : requests.first().header("Range");
}
}

class TestVYUpdateCDNCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        VYUpdateCDNCheckThread::s_trialMs = 600;
        qRegisterMetaType<VYUpdateModel *>("VYUpdateModel*");
        VYQtWarningCount::install();
    }

    void init()
    {
        VYQtWarningCount::reset();
        QFile::remove(m_roots.cacheFolder() + QLatin1Char('/') + QLatin1String(VYInstallerFixture::kInstaller));
    }

    void cleanup()
    {
        QCOMPARE(VYQtWarningCount::count(), 0);
    }

    // Both CDNs run out their time; the one that delivered more wins, and a tie
    // (neither delivers anything) keeps the first.
    void fasterCdnWins_data()
    {
        QTest::addColumn<qint64>("firstBytes"); // -1: silent
        QTest::addColumn<qint64>("secondBytes");
        QTest::addColumn<QString>("winner");
        QTest::newRow("second faster") << qint64(1000) << qint64(200000) << "b";
        QTest::newRow("first faster") << qint64(200000) << qint64(1000) << "a";
        QTest::newRow("tie keeps first") << qint64(-1) << qint64(-1) << "a";
    }

    void fasterCdnWins()
    {
        QFETCH(qint64, firstBytes);
        QFETCH(qint64, secondBytes);
        QFETCH(QString, winner);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 1000000);
        server.setBehaviour(fixture.pathOn("a"), firstBytes < 0 ? silent() : stallAfter(firstBytes));
        server.setBehaviour(fixture.pathOn("b"), secondBytes < 0 ? silent() : stallAfter(secondBytes));
        VYUpdateModel model;
        fixture.fill(&model);
        // Something other than the fixture's first, so "none selected" cannot pass.
        model.setCdnData(model.cdnEntries().last());
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.finishes, 1);
        QVERIFY(!trial.complete);
        QCOMPARE(selectedFolder(model, fixture), winner);
        const qint64 delivered = qMax<qint64>(firstBytes, 0) + qMax<qint64>(secondBytes, 0);
        QCOMPARE(trial.received, delivered);
        // Each turn first shows what the file holds: the second resumes after the first.
        QCOMPARE(trial.resets, (QList<qlonglong>{0, qMax<qint64>(firstBytes, 0)}));
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes.left(int(delivered)));
    }

    // A time-out keeps the bytes for the next CDN; an error answer loses them.
    void partialFileAfterTurn_data()
    {
        QTest::addColumn<int>("secondStatus"); // 0: the second stalls too
        QTest::addColumn<QByteArray>("thirdRange");
        QTest::addColumn<int>("finalSize");
        QTest::newRow("time-out keeps") << 0 << QByteArray("bytes=2000-") << 3000;
        QTest::newRow("500 loses") << 500 << QByteArray("bytes=0-") << 1000;
    }

    void partialFileAfterTurn()
    {
        QFETCH(int, secondStatus);
        QFETCH(QByteArray, thirdRange);
        QFETCH(int, finalSize);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b", "c"}, 100000);
        server.setBehaviour(fixture.pathOn("a"), stallAfter(1000));
        server.setBehaviour(fixture.pathOn("b"), secondStatus ? status(secondStatus) : stallAfter(1000));
        server.setBehaviour(fixture.pathOn("c"), stallAfter(1000));
        VYUpdateModel model;
        fixture.fill(&model);
        runTrial(&model);
        QCOMPARE(rangeOf(server, "b"), QByteArray("bytes=1000-"));
        QCOMPARE(rangeOf(server, "c"), thirdRange);
        QCOMPARE(VYInstallerFixture::readCache(&model).size(), finalSize);
    }

    void restOfFileArrives_data()
    {
        QTest::addColumn<bool>("validMd5");
        QTest::newRow("valid: trial ends") << true;
        QTest::newRow("invalid: deleted, next CDN from 0") << false;
    }

    void restOfFileArrives()
    {
        QFETCH(bool, validMd5);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 50000);
        server.setBehaviour(fixture.pathOn("b"), stallAfter(10));
        VYUpdateModel model;
        fixture.fill(&model);
        if (!validMd5)
            model.installerMD5 = QString(32, QLatin1Char('0'));
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.complete, validMd5);
        QCOMPARE(server.requests(fixture.pathOn("b")).size(), validMd5 ? 0 : 1);
        QCOMPARE(trial.resets, validMd5 ? QList<qlonglong>{0} : (QList<qlonglong>{0, 0, 0}));
        QCOMPARE(VYInstallerFixture::readCache(&model).size(), validMd5 ? 50000 : 10);
        // The completing CDN is not scored: nothing was selected.
        if (validMd5)
            QCOMPARE(selectedFolder(model, fixture), QStringLiteral("a"));
    }

    void completeCachedFileNeedsNoRequest()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 4000);
        VYUpdateModel model;
        fixture.fill(&model);
        QVERIFY(VYInstallerFixture::writeCache(&model, fixture.bytes));
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.finishes, 1);
        QVERIFY(trial.complete);
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes);
    }

    // CDNs whose answer never ends: each turn stops at the installer's byte limit less
    // what the file held, fails and leaves no file behind; no turn waits out its time.
    // Without a size the limit is the unknown-size cap (lowered here), and the part
    // already held is deleted first.
    void endlessAnswersStopAtTheByteLimit_data()
    {
        QTest::addColumn<qint64>("installerSize");
        QTest::addColumn<QByteArray>("firstRange");
        QTest::addColumn<qint64>("mostReceived");
        QTest::newRow("the installer's size") << qint64(100000) << QByteArray("bytes=30000-") << qint64(70000 + 100000);
        QTest::newRow("no size: the cap") << qint64(0) << QByteArray("bytes=0-") << 2 * kUnknownSizeCap;
    }

    void endlessAnswersStopAtTheByteLimit()
    {
        QFETCH(qint64, installerSize);
        QFETCH(QByteArray, firstRange);
        QFETCH(qint64, mostReceived);
        VYFileSizeLimit disk(64 * 1024 * 1024);
        VYLogCapture log;
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 100000);
        Behaviour endless;
        endless.endless = true;
        server.setBehaviour(fixture.pathOn("a"), endless);
        server.setBehaviour(fixture.pathOn("b"), endless);
        VYUpdateModel model;
        fixture.fill(&model);
        model.installerSize = installerSize;
        QVERIFY(VYInstallerFixture::writeCache(&model, fixture.bytes.left(30000)));
        VYUpdateModel::s_unknownSizeInstallerMaxBytes = kUnknownSizeCap;
        VYUpdateCDNCheckThread::s_trialMs = 30000;
        const Trial trial = runTrial(&model);
        VYUpdateCDNCheckThread::s_trialMs = 600;
        VYUpdateModel::s_unknownSizeInstallerMaxBytes = VYUpdateModel::kUnknownSizeInstallerMaxBytes;

        QCOMPARE(trial.finishes, 1);
        QVERIFY(!trial.complete);
        QCOMPARE(rangeOf(server, "a"), firstRange);
        QCOMPARE(rangeOf(server, "b"), QByteArray("bytes=0-"));
        int turnsOverLimit = 0;
        for (const VYLogCapture::Line &line : log.lines())
            turnsOverLimit += line.text.contains("download connect fail, code:-3,") ? 1 : 0;
        QCOMPARE(turnsOverLimit, 2);
        QVERIFY(!QFile::exists(model.getCachePath()));
        QVERIFY2(trial.received <= mostReceived, qPrintable(QString::number(trial.received)));
    }

    // A CDN whose answer passes the installer's size fails its turn and is not scored:
    // its many bytes must not win the trial.
    void cdnPastTheCapIsNotScored()
    {
        VYFileSizeLimit disk(64 * 1024 * 1024);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 100000);
        Behaviour endless;
        endless.endless = true;
        server.setBehaviour(fixture.pathOn("a"), endless);
        server.setBehaviour(fixture.pathOn("b"), stallAfter(1000));
        VYUpdateModel model;
        fixture.fill(&model);
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.finishes, 1);
        QVERIFY(!trial.complete);
        QCOMPARE(rangeOf(server, "b"), QByteArray("bytes=0-"));
        QCOMPARE(selectedFolder(model, fixture), QStringLiteral("b"));
        QCOMPARE(VYInstallerFixture::readCache(&model).size(), 1000);
    }

    // A release without a size is tried too, by its resume rule: each turn starts from
    // 0 (a part of unknown size is deleted first), and the installer that arrives
    // whole with its MD5 ends the trial.
    void releaseWithoutSizeIsTried()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 50000);
        server.setBehaviour(fixture.pathOn("a"), stallAfter(1000));
        VYUpdateModel model;
        fixture.fill(&model);
        model.installerSize = 0;
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.finishes, 1);
        QVERIFY(trial.complete);
        QCOMPARE(rangeOf(server, "a"), QByteArray("bytes=0-"));
        QCOMPARE(rangeOf(server, "b"), QByteArray("bytes=0-"));
        QCOMPARE(trial.resets, (QList<qlonglong>{0, 0, 0}));
        QCOMPARE(VYInstallerFixture::readCache(&model), fixture.bytes);
    }

    void emptyCdnList()
    {
        VYUpdateModel model;
        const Trial trial = runTrial(&model);
        QCOMPARE(trial.finishes, 1);
        QVERIFY(!trial.complete);
        QVERIFY(!trial.canceled);
        QVERIFY(!model.getCdnData());
    }

    // The second CDN never answers and the turn is long: only cancel can end it.
    void cancelDuringSecondOfThree()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b", "c"}, 100000);
        server.setBehaviour(fixture.pathOn("a"), status(503));
        server.setBehaviour(fixture.pathOn("b"), silent());
        VYUpdateModel model;
        fixture.fill(&model);
        model.setCdnData(model.cdnEntries().last());
        VYUpdateCDNCheckThread::s_trialMs = 30000;
        Trial trial;
        QObject receiver;
        {
            VYUpdateCDNCheckThread thread(&model);
            connectTrial(&thread, &receiver, &trial);
            thread.start();
            QTRY_COMPARE_WITH_TIMEOUT(server.requests(fixture.pathOn("b")).size(), 1, 10000);
            thread.cancel();
            QVERIFY(thread.wait(10000));
        }
        VYUpdateCDNCheckThread::s_trialMs = 600;
        QCoreApplication::processEvents();
        QCOMPARE(trial.finishes, 1);
        QVERIFY(trial.canceled);
        QCOMPARE(server.requests(fixture.pathOn("c")).size(), 0);
        // Both tried CDNs delivered nothing and score alike: the first stays selected.
        QCOMPARE(selectedFolder(model, fixture), QStringLiteral("a"));
    }

private:
    VYTestRoots m_roots;
};

QTEST_GUILESS_MAIN(TestVYUpdateCDNCheck)
#include "tst_vyupdatecdncheck.moc"
