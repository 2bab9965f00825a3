/*
 * Drives the update manager through whole runs against a local HTTP server and checks what it
 * signals, logs, reports and leaves in the cache. The builders at the top make index documents and
 * server behaviours; a test feeds an index to the manager or fills its selected release from a
 * fixture, then starts a check or a download. Signals land in one shared record, which init()
 * empties and ties to a new manager, and cleanup() destroys that manager. Many results arrive
 * through the event loop, so tests wait for a log line, a request or a signal before they judge.
 */
#include "Model/VYUpdateModel.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYAnimateBgUpdateThread.h"
#include "Thread/VYUpdateCDNCheckThread.h"
#include "Thread/VYUpdateThread.h"
#include "Update/VYAnimateBgManager.h"
#include "Update/VYUpdateManager.h"
#include "support/VYInstallerFixture.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
using Behaviour = VYTestHttpServer::Behaviour;

// Both the md5 in the animated index and the one saved in the state file, so a test can tell from
// the state file that it names this animation.
const QString kAnimateMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
// Retry n of the gray list waits n units: 40, 80, 120, 160 and 200 ms, 600 ms in all. The log
// lines and the elapsed time checked below are computed from this.
constexpr int kGrayUnitMs = 40;

// A manager of its own for each test: the launcher's one is never destroyed and never
// forgets its gray retries.
class FreshManager : public VYUpdateManager
{
public:
    using VYUpdateManager::animateBgThread;
    using VYUpdateManager::cdnCheckThread;
    using VYUpdateManager::downloadThread;
    using VYUpdateManager::progressTimer;
};

// What the manager said, in order.
struct Heard
{
    // One updateSelf signal: optional is true for the optional release and false for the default
    // one, which is forced.
    struct Offer
    {
        bool optional;
        QString content;
    };
    // One progress signal. Apart from the percentage these are finished display strings, so the
    // tests pin down rounding and units too.
    struct Tick
    {
        float value;
        QString spaceValue;
        QString leftTime;
        QString speed;
    };
    // One report on the animation resource; frameRate and duration are filled in even when success
    // is false.
    struct Animation
    {
        bool success;
        QString path;
        int frameRate;
        int duration;
    };
    QList<Offer> offers;
    QList<Tick> ticks;
    QList<Animation> animations;
    // Counts ends of a download, failed ones included, so 1 alone does not mean that an installer
    // has arrived.
    int finishes = 0;

    // The manager is also the context object, so the connections end with it. The lambdas keep the
    // address of this record: it has to stay where it is while the manager lives, and it is
    // emptied by assignment, not replaced.
    void listenTo(VYUpdateManager *manager)
    {
        QObject::connect(manager, &VYUpdateManager::updateSelf, manager,
                         [this](bool optional, const QString &content) { offers.append({optional, content}); });
        QObject::connect(manager, &VYUpdateManager::didDownladoSize, manager,
                         [this](float value, const QString &space, const QString &left, const QString &speed) {
                             ticks.append({value, space, left, speed});
                         });
        QObject::connect(manager, &VYUpdateManager::didFinished, manager, [this] { ++finishes; });
        QObject::connect(manager, &VYUpdateManager::didDownloadAnimationRes, manager,
                         [this](bool success, const QString &path, int frameRate, int duration) {
                             animations.append({success, path, frameRate, duration});
                         });
    }
};

QJsonObject release(const QString &version, const QJsonArray &cdnList = QJsonArray())
{
    return QJsonObject{{"version", version},
                       {"installer", "pkg/setup.bin"},
                       {"installerMD5", "00000000000000000000000000000000"},
                       {"installerSize", 10},
                       {"changelog", QJsonObject{{"en", QStringLiteral("notes of %1").arg(version)}}},
                       {"cdnList", cdnList}};
}

// Each entry gets the same P, K1 and K2, so the entries differ in their address alone.
QJsonArray cdnList(const QStringList &urls)
{
    QJsonArray list;
    for (const QString &url : urls)
        list.append(QJsonObject{{"url", url}, {"P", 1}, {"K1", 1}, {"K2", 1}});
    return list;
}

// The manager takes an index as text, so documents are built as objects, changed as a test needs,
// and turned into a string last.
QString text(const QJsonObject &document)
{
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// A launcher index with a default release and, for a non-empty version, an optional one.
QJsonObject index(const QString &defaultVersion, const QString &optionalVersion = QString())
{
    // For an empty version the "optional" key is left out altogether, which is not the same as an
    // entry with an empty version.
    QJsonObject document{{"default", release(defaultVersion)}};
    if (!optionalVersion.isEmpty())
        document.insert("optional", release(optionalVersion));
    return document;
}

// With the switch on and an address given, the version decision has to wait for the reply from
// grayUrl; the releases in the index are what is left if that reply does not count.
QJsonObject grayIndex(const QString &defaultVersion, const QString &grayUrl)
{
    QJsonObject document = index(defaultVersion);
    document.insert("resourcesGray", QJsonObject{{"grayUrl", grayUrl}, {"graySwitch", 1}});
    return document;
}

QJsonObject animatedIndex(int animateSwitch, const QStringList &defaultCdns)
{
    return QJsonObject{{"default", release("1.4.2.0", cdnList(defaultCdns))},
                       {"animateBgSwitch", animateSwitch},
                       {"animateBackground",
                        QJsonObject{{"url", "anim.zip"}, {"md5", kAnimateMd5}, {"frameRate", 2}, {"durationInSecond", 3}}}};
}

// A reply with this status code; the other settings keep their defaults.
Behaviour status(int code)
{
    Behaviour behaviour;
    behaviour.status = code;
    return behaviour;
}

// Stalls after 0 bytes: the server has counted the request, but the client stays waiting. That
// keeps a worker busy for as long as a test needs it.
Behaviour stalled()
{
    Behaviour behaviour;
    behaviour.stallAfterBytes = 0;
    return behaviour;
}

// 2048 bytes each 20 ms, about 100 KiB a second. A 96 KiB installer takes 48 chunks, near 960 ms,
// so a trial of 300 ms gets only part of it.
Behaviour trickle()
{
    Behaviour behaviour;
    behaviour.chunkBytes = 2048;
    behaviour.chunkIntervalMs = 20;
    return behaviour;
}

QString eventMessage(const QJsonObject &event)
{
    return event.value(QStringLiteral("msg")).toString();
}
}

// Each test gets its own manager, but the timing values are static members and outlive it: one
// that a test changes has to be set again in init().
class TestVYUpdateManager : public QObject
{
    Q_OBJECT

private slots:
    // Shortens the waits once for the whole run: gray retries count in units of 40 ms, progress
    // ticks come each 50 ms and the animation thread backs off in units of 20 ms.
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        VYUpdateManager::s_grayRetryUnitMs = kGrayUnitMs;
        VYUpdateManager::s_tickMs = 50;
        VYAnimateBgUpdateThread::s_backoffUnitMs = 20;
    }

    void init()
    {
        // The launcher makes its cache folder once: it stays, its files go.
        QDir(m_roots.cacheFolder()).removeRecursively();
        // The folder is made again before the manager exists, so a test starts with an empty cache
        // and can write an installer into it straight away.
        QVERIFY(QDir().mkpath(m_roots.cacheFolder()));
        // Set for each test, because some change it: the stalled trial uses 3000 ms and the
        // queued-end test 100 ms.
        VYUpdateCDNCheckThread::s_trialMs = 300;
        m_manager = std::make_unique<FreshManager>();
        // Emptied before the new manager is connected. The record keeps its address, which the
        // lambdas made by listenTo() rely on.
        m_heard = Heard();
        m_heard.listenTo(m_manager.get());
    }

    void cleanup()
    {
        // The manager goes first, and with it the connections to m_heard; events still queued are
        // then delivered here and not in the middle of the next test.
        m_manager.reset();
        QCoreApplication::processEvents();
    }

    void versionDecision_data()
    {
        QTest::addColumn<QString>("optionalVersion");
        QTest::addColumn<QString>("defaultVersion");
        // An optional release is selected as soon as the index is read, even if it is not newer;
        // without one the selected version is empty until a decision is made.
        QTest::addColumn<QString>("selectedBefore");
        // -1 nothing offered, 1 the optional release, 0 the default release (forced).
        QTest::addColumn<int>("firstOffer");
        QTest::addColumn<int>("afterDefaultCheck");

        QTest::newRow("optional newer, default newer") << "1.5.0.0" << "1.4.3.0" << "1.5.0.0" << 1 << 0;
        QTest::newRow("optional not newer, default newer") << "1.4.2.0" << "1.4.3.0" << "1.4.2.0" << 0 << 0;
        QTest::newRow("optional newer, default current") << "1.5.0.0" << "1.4.2.0" << "1.5.0.0" << 1 << -1;
        QTest::newRow("no optional, default current") << "" << "1.4.2.0" << "" << -1 << -1;
        QTest::newRow("default with two parts is older") << "" << "1.5" << "" << -1 << -1;
    }

    void versionDecision()
    {
        QFETCH(QString, optionalVersion);
        QFETCH(QString, defaultVersion);
        QFETCH(QString, selectedBefore);
        QFETCH(int, firstOffer);
        QFETCH(int, afterDefaultCheck);

        QCOMPARE(m_manager->addRemoteVersionData(text(index(defaultVersion, optionalVersion))), 0);
        QCOMPARE(m_manager->getSelectedVersion(), selectedBefore);

        // The index names no gray list, so the decision is made inside this call and the offers
        // can be checked without waiting.
        m_manager->handleCheckGrayDownload();
        checkOffers(firstOffer, optionalVersion, defaultVersion);

        // checkOffers() wants exactly one offer, so the first one must be gone before the second
        // decision.
        m_heard.offers.clear();
        m_manager->checkIsNeedUpdateDefaultVersion();
        checkOffers(afterDefaultCheck, optionalVersion, defaultVersion);
    }

    void grayFailuresRetryFiveTimesThenGiveUp()
    {
        VYTestHttpServer server;
        server.setBehaviour("/gray", status(500));
        QCOMPARE(m_manager->addRemoteVersionData(text(grayIndex("1.4.3.0", server.url("/gray")))), 0);
        VYLogCapture log;
        QElapsedTimer clock;
        clock.start();

        m_manager->handleCheckGrayDownload();
        // Each retry is logged when it is planned; the sixth failure plans none.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("gray installer list given up after 5 retries")), 30000);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(server.requests("/gray").size(), 6);
        // A sixth retry would have been planned at 6 * 40 = 240 ms.
        QCOMPARE(log.count(QStringLiteral("gray installer list retry in %1 ms").arg(6 * kGrayUnitMs)), 0);
        QVERIFY(m_heard.offers.isEmpty());
        for (int retry = 1; retry <= 5; ++retry)
            QCOMPARE(log.count(QStringLiteral("gray installer list retry in %1 ms").arg(retry * kGrayUnitMs)), 1);
        // The count in the log is that of the retries already made: 0 at the first reply, 5 at the
        // sixth and last.
        QCOMPARE(log.count(QStringLiteral("error:500,tryGrayCount:5")), 1);
        // The five waits add up to (1+2+3+4+5) * 40 = 600 ms. This is a lower bound only, since
        // the requests take time as well.
        QVERIFY2(elapsed >= 15 * kGrayUnitMs, qPrintable(QString::number(elapsed)));
        const VYTestHttpServer::Request first = server.requests("/gray").first();
        QVERIFY(first.target.contains("identify=installer"));
    }

    // The reply counts only with code 0. It then takes the place of the index, even if its data
    // holds no release; with any other code, or none, the decision falls back on the index.
    void grayReply_data()
    {
        QTest::addColumn<QString>("indexDefault");
        QTest::addColumn<QByteArray>("reply");
        // The default release offered, empty for none.
        QTest::addColumn<QString>("offered");

        const QByteArray grayData = text(QJsonObject{{"default", release("1.6.0.0")}}).toUtf8();
        // The index holds the current version here, so an offer can only have come from the reply.
        QTest::newRow("code 0 re-fills the releases")
            << "1.4.2.0" << QByteArray("{\"code\":0,\"data\":" + grayData + "}") << "1.6.0.0";
        QTest::newRow("another code keeps the index")
            << "1.4.3.0" << QByteArray("{\"code\":1,\"data\":" + grayData + "}") << "1.4.3.0";
        // The index alone would have offered 1.4.3.0. No offer shows that code 0 has already
        // replaced the releases and there is no way back.
        QTest::newRow("code 0 with unusable data") << "1.4.3.0" << QByteArray("{\"code\":0,\"data\":{}}") << "";
        // A missing code must not be read as 0, or the empty data would end this row without an
        // offer, like the one before.
        QTest::newRow("no code keeps the index") << "1.4.3.0" << QByteArray("{\"data\":{}}") << "1.4.3.0";
    }

    void grayReply()
    {
        QFETCH(QString, indexDefault);
        QFETCH(QByteArray, reply);
        QFETCH(QString, offered);

        VYTestHttpServer server;
        server.addFile("/gray", reply);
        QCOMPARE(m_manager->addRemoteVersionData(text(grayIndex(indexDefault, server.url("/gray")))), 0);
        VYLogCapture log;
        m_manager->handleCheckGrayDownload();
        // The decision, if any, is made while this reply is handled.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("error:0,tryGrayCount:0"), 10000);

        // A reply that was received is final, whatever its code: there is no retry.
        QCOMPARE(server.requests("/gray").size(), 1);
        if (offered.isEmpty()) {
            QVERIFY(m_heard.offers.isEmpty());
            return;
        }
        QCOMPARE(m_heard.offers.size(), 1);
        QCOMPARE(m_heard.offers.first().optional, false);
        QCOMPARE(m_heard.offers.first().content, QStringLiteral("notes of %1").arg(offered));
        QCOMPARE(m_manager->getSelectedVersion(), offered);
    }

    // A gray address that is refused ends the check with -1 and one report. No retry is planned,
    // and the newer default release in the index is not offered in its place.
    void grayListOnlyFromTrustedAddress()
    {
        VYTrackCapture track;
        QCOMPARE(m_manager->addRemoteVersionData(text(grayIndex("1.4.3.0", "http://192.0.2.1/gray"))), 0);
        QCOMPARE(m_manager->checkIsNeedGray(), -1);
        // 120 ms, well past the 40 ms after which a first retry would be due.
        QTest::qWait(3 * kGrayUnitMs);
        QVERIFY(m_heard.offers.isEmpty());
        const QList<QJsonObject> reports = track.events(VYTrackEventId::ExeError);
        QCOMPARE(reports.size(), 1);
        QVERIFY(eventMessage(reports.first()).contains("not trusted"));
    }

    // Held bytes are what came before plus this call's, and the call's bytes count as one second's
    // worth. Sizes are divided by 1024 and shown with two decimals.
    void tick_data()
    {
        QTest::addColumn<qlonglong>("size");
        QTest::addColumn<qlonglong>("before");
        QTest::addColumn<qlonglong>("bytes");
        QTest::addColumn<bool>("emits");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("spaceValue");
        QTest::addColumn<QString>("leftTime");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("ticking");

        // 3,800,000 + 1,200,000 = 5,000,000 of 10,000,000 is 50%, shown as 4.77M of 9.54M. The
        // 5,000,000 left at 1,200,000 a second need 4.17 s, shown as 5.
        QTest::newRow("example") << 10000000LL << 3800000LL << 1200000LL << true << 50.0f << "4.77M/9.54M"
                                 << "00:00:05" << "1.14M" << true;
        // With no bytes there is no speed to divide by, so the time left is unknown; the bar stays
        // at 38% and the signal still comes.
        QTest::newRow("no bytes keeps the value")
            << 10000000LL << 3800000LL << 0LL << true << 38.0f << "3.62M/9.54M" << "--:--:--" << "0K" << true;
        // An exact 4 s is shown as 5: the time is the whole seconds plus one, not a plain rounding
        // up.
        QTest::newRow("4,000,000 left at 1,000,000")
            << 10000000LL << 5000000LL << 1000000LL << true << 60.0f << "5.72M/9.54M" << "00:00:05" << "976.56K"
            << true;
        // Without a size the bar cannot tell how far the download has come.
        QTest::newRow("no size: bytes arrive")
            << 0LL << 3000LL << 5000LL << true << 0.0f << "7.81K" << "--:--:--" << "4.88K" << true;
        // In the two rows without a size the text shows only the bytes held, with no total after a
        // slash, and the timer keeps running because bytes alone cannot show the end.
        QTest::newRow("no size: nothing yet") << 0LL << 0LL << 0LL << true << 0.0f << "0K" << "--:--:--" << "0K"
                                              << true;
        // Reaching the size gives a time left of zero, without the extra second, and stops the
        // timer.
        QTest::newRow("complete") << 10000000LL << 9000000LL << 1000000LL << true << 100.0f << "9.54M/9.54M"
                                  << "00:00:00" << "976.56K" << false;
        // 1,600,000 held of 1,000,000 reads 160%: the value is not capped at 100, but the time
        // left stays at zero.
        QTest::newRow("more than the size: never negative")
            << 1000000LL << 1500000LL << 100000LL << true << 160.0f << "1.53M/976.56K" << "00:00:00" << "97.66K"
            << false;
        // A negative count is dropped whole: no signal, and the timer is left running.
        QTest::newRow("negative bytes: nothing") << 10000000LL << 0LL << -1LL << false << 0.0f << "" << "" << ""
                                                 << true;
    }

    void tick()
    {
        QFETCH(qlonglong, size);
        QFETCH(qlonglong, before);
        QFETCH(qlonglong, bytes);
        QFETCH(bool, emits);
        QFETCH(float, value);
        QFETCH(QString, spaceValue);
        QFETCH(QString, leftTime);
        QFETCH(QString, speed);
        QFETCH(bool, ticking);

        m_manager->selectedRelease()->installerSize = size;
        // The bytes held so far can only be built up through the same method, so an earlier call
        // brings them in.
        if (before > 0)
            m_manager->checkDownloadSpeed(before);
        // The earlier call's signal is dropped, and the timer is started only now. In the row with
        // 1,500,000 of 1,000,000 bytes that call has already reached the size, so the timer's
        // state must show what the next call does.
        m_heard.ticks.clear();
        // Running, but never firing during the test.
        m_manager->progressTimer()->start(600000);

        m_manager->checkDownloadSpeed(bytes);

        QCOMPARE(m_manager->progressTimer()->isActive(), ticking);
        if (!emits) {
            QVERIFY(m_heard.ticks.isEmpty());
            return;
        }
        QCOMPARE(m_heard.ticks.size(), 1);
        const Heard::Tick heard = m_heard.ticks.first();
        QCOMPARE(heard.value, value);
        QCOMPARE(heard.spaceValue, spaceValue);
        QCOMPARE(heard.leftTime, leftTime);
        QCOMPARE(heard.speed, speed);
    }

    // A download in its two stages: at about 960 ms for the 96 KiB the trial cannot finish the
    // file, so the download thread has to fetch the rest. The cache must then hold exactly the
    // served bytes.
    void fullDownloadFinishesWithMatchingFile()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 96 * 1024);
        serveSlowly(&fixture);
        VYTrackCapture track;

        m_manager->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);

        QVERIFY(m_manager->downloadThread());
        QVERIFY(m_manager->checkCachedInstallerMd5());
        QCOMPARE(VYInstallerFixture::readCache(m_manager->selectedRelease()), fixture.bytes);
        // The timer outlives didFinished for a moment: a later tick shows 100 and stops it. The
        // last value is therefore read only after the timer has stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->progressTimer()->isActive(), 5000);
        QCOMPARE(m_heard.ticks.last().value, 100.0f);
        QVERIFY(track.events(VYTrackEventId::StarterUpdateFail).isEmpty());
        // Leaves time for a second didFinished, which the comparison after it would catch.
        QTest::qWait(100);
        QCOMPARE(m_heard.finishes, 1);
    }

    // A release without a size: the bar stays below 100 while bytes arrive and reads
    // 100 only at the tick after the download has finished, holding what arrived; a
    // failed download never reads 100. Either way the tick then stops, and a download
    // started again (the dialog's retry) ticks anew.
    void releaseWithoutSizeReaches100OnlyAtTheEnd_data()
    {
        QTest::addColumn<int>("answer");       // 0: at once, 1: slowly, 2: error 500
        QTest::addColumn<bool>("retried");     // started again, answered slowly
        QTest::addColumn<QString>("held");     // the last tick's bytes held
        QTest::addColumn<float>("lastValue");
        // Answered at once, 32 KiB fit into the trial; the slow rows use 96 KiB so that the
        // download thread is needed. The last tick shows these sizes as 32.00K and 96.00K.
        QTest::newRow("finished in the trial") << 0 << false << "32.00K" << 100.0f;
        QTest::newRow("finished by the download") << 1 << false << "96.00K" << 100.0f;
        QTest::newRow("failed") << 2 << false << "0K" << 0.0f;
        QTest::newRow("failed, then retried") << 2 << true << "96.00K" << 100.0f;
    }

    void releaseWithoutSizeReaches100OnlyAtTheEnd()
    {
        QFETCH(int, answer);
        QFETCH(bool, retried);
        QFETCH(QString, held);
        QFETCH(float, lastValue);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, answer == 0 ? 32 * 1024 : 96 * 1024);
        for (const QString &folder : fixture.folders) {
            if (answer == 1)
                server.setBehaviour(fixture.pathOn(folder), trickle());
            else if (answer == 2)
                server.setBehaviour(fixture.pathOn(folder), status(500));
        }
        fixture.fill(m_manager->selectedRelease());
        // Set after fill(), so that 0 stands whatever size the fixture gave the release.
        m_manager->selectedRelease()->installerSize = 0;
        int ticksBeforeTheEnd = -1;
        // Notes how many ticks came before the end; later ones may read 100. A retry overwrites
        // the number, so it belongs to the last run.
        connect(m_manager.get(), &VYUpdateManager::didFinished, m_manager.get(),
                [&] { ticksBeforeTheEnd = m_heard.ticks.size(); });

        m_manager->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->progressTimer()->isActive(), 5000);
        if (retried) {
            for (const QString &folder : fixture.folders)
                server.setBehaviour(fixture.pathOn(folder), trickle());
            // Ticks and finishes are both emptied, so that the tick count taken at the second end
            // is an index into the second run's ticks alone.
            m_heard.ticks.clear();
            m_heard.finishes = 0;
            m_manager->startDownload();
            QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_manager->progressTimer()->isActive(), 5000);
        }

        // Guards against a loop that proves nothing: in the slow runs at least one tick before the
        // end must have shown bytes arriving. 96 KiB take near 960 ms against a tick of 50 ms,
        // while a fast or failed run may show none.
        bool bytesShown = false;
        for (int i = 0; i < ticksBeforeTheEnd; ++i) {
            QVERIFY2(m_heard.ticks.at(i).value < 100.0f, qPrintable(m_heard.ticks.at(i).spaceValue));
            bytesShown = bytesShown || m_heard.ticks.at(i).speed != QLatin1String("0K");
        }
        if (answer == 1 || retried)
            QVERIFY(bytesShown);
        const Heard::Tick last = m_heard.ticks.last();
        QCOMPARE(last.value, lastValue);
        QCOMPARE(last.spaceValue, held);
        // The time left stays unknown even on the last tick, since without a size there was
        // nothing to count down from.
        QCOMPARE(last.leftTime, QStringLiteral("--:--:--"));
        QCOMPARE(m_heard.finishes, 1);
    }

    // A second start while a trial runs must leave that trial alone: the same thread stays and the
    // server sees no second request. The stalled first CDN keeps the trial under way during the
    // wait.
    void secondStartDuringTrialStartsNothing()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 64 * 1024);
        startTrialStalledOnFirstCdn(&fixture);
        VYUpdateCDNCheckThread *trial = m_manager->cdnCheckThread();
        m_manager->startDownload();
        QTest::qWait(200);

        QCOMPARE(m_manager->cdnCheckThread(), trial);
        QCOMPARE(server.requestCount(), 1);
        // Ended while the server is still there to see the connection closed.
        m_manager->cancelDownload();
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->cdnCheckThread(), 10000);
    }

    // Pause during the trial: the second CDN is not asked, no download thread is made, the timer
    // stops and didFinished does not come, as the download has not ended.
    void cancelDuringTrialEndsQuietly()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 64 * 1024);
        startTrialStalledOnFirstCdn(&fixture);
        m_manager->cancelDownload();
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->cdnCheckThread(), 10000);
        QTest::qWait(200);

        QVERIFY(!m_manager->downloadThread());
        QVERIFY(!m_manager->progressTimer()->isActive());
        QCOMPARE(m_heard.finishes, 0);
        QCOMPARE(server.requestCount(), 1);
    }

    void startRightAfterCancelRunsAFreshTrial()
    {
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a", "b"}, 64 * 1024);
        serveSlowly(&fixture);

        m_manager->startDownload();
        // Waits until the first request has reached the server, so that the pause hits a trial
        // that is really at work.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 10000);
        // Continue at once after Pause: the paused trial has not reported its end.
        m_manager->cancelDownload();
        m_manager->startDownload();

        // The timer belongs to the new start; the end of the paused trial, handled later, must not
        // stop it or count as the end of the download.
        QVERIFY(m_manager->progressTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);
        QVERIFY(m_manager->checkCachedInstallerMd5());
    }

    // Pause and Continue while the resumed download runs: the stopped run's end is
    // not taken for the end of the download.
    void pauseDuringDownloadThenContinueFinishesOnce()
    {
        VYTestHttpServer server;
        // 160 KiB are 80 chunks, about 1.6 s: enough for the download thread to be still at work
        // after the trial when Pause comes.
        VYInstallerFixture fixture(&server, {"a", "b"}, 160 * 1024);
        serveSlowly(&fixture);

        m_manager->startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->downloadThread() && m_manager->downloadThread()->isRunning(), 10000);
        m_manager->cancelDownload();
        m_manager->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->progressTimer()->isActive(), 5000);
        QTest::qWait(100);

        QCOMPARE(m_heard.finishes, 1);
        QVERIFY(m_manager->checkCachedInstallerMd5());
        QCOMPARE(m_heard.ticks.last().value, 100.0f);
    }

    // Both stages must notice by themselves that the cached installer is complete: the trial, and
    // the download thread when it is started directly.
    void completeCachedInstallerFinishesWithoutRequest_data()
    {
        QTest::addColumn<bool>("throughTrial");
        QTest::newRow("trial") << true;
        QTest::newRow("download thread") << false;
    }

    void completeCachedInstallerFinishesWithoutRequest()
    {
        QFETCH(bool, throughTrial);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, 32 * 1024);
        fixture.fill(m_manager->selectedRelease());
        QVERIFY(VYInstallerFixture::writeCache(m_manager->selectedRelease(), fixture.bytes));
        VYTrackCapture track;

        if (throughTrial) {
            m_manager->startDownload();
        } else {
            // This way passes startDownload() by, so the timer is started by hand; the tick checks
            // at the end need it.
            m_manager->progressTimer()->start(VYUpdateManager::s_tickMs);
            m_manager->startDownloadImpl(m_manager->selectedRelease());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 10000);
        QTest::qWait(100);

        QCOMPARE(m_heard.finishes, 1);
        // The file in the cache was judged good before any connection was made.
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(track.events(VYTrackEventId::StarterUpdateFail).isEmpty());
        QVERIFY(m_manager->checkCachedInstallerMd5());
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->progressTimer()->isActive(), 5000);
        QCOMPARE(m_heard.ticks.last().value, 100.0f);
    }

    // A download that cannot succeed still ends with one didFinished, so a waiting dialog is
    // released, and with one failure report. The message is compared as a prefix, because what
    // follows it after a server error is not fixed here.
    void downloadFailureReportsAndFinishes_data()
    {
        QTest::addColumn<QString>("cdnUrl");
        QTest::addColumn<int>("serverStatus");
        QTest::addColumn<QString>("message");

        QTest::newRow("no CDN") << "" << 0 << "download error, no CDN or download address";
        QTest::newRow("untrusted address") << "http://192.0.2.1/" << 0 << "download error, no CDN or download address";
        QTest::newRow("server error") << "server" << 500 << "download error, ";
    }

    void downloadFailureReportsAndFinishes()
    {
        QFETCH(QString, cdnUrl);
        QFETCH(int, serverStatus);
        QFETCH(QString, message);

        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, 32 * 1024);
        server.setBehaviour(fixture.pathOn("a"), status(serverStatus));
        fixture.fill(m_manager->selectedRelease());
        if (cdnUrl != QLatin1String("server")) {
            QJsonObject document = release("9.0.0.0", cdnUrl.isEmpty() ? QJsonArray() : cdnList({cdnUrl}));
            m_manager->selectedRelease()->setData(&document);
        }
        VYTrackCapture track;

        m_manager->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 20000);
        QTest::qWait(100);

        QCOMPARE(m_heard.finishes, 1);
        const QList<QJsonObject> failures = track.events(VYTrackEventId::StarterUpdateFail);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(eventMessage(failures.first()).startsWith(message), qPrintable(eventMessage(failures.first())));
        QCOMPARE(failures.first().value("code").toInt(), -1);
        QCOMPARE(failures.first().value("starter_targetVersion").toString(), QStringLiteral("9.0.0.0"));
    }

    // The cached installer is judged by its MD5: one byte changed at the right size
    // is no installer.
    void cachedInstallerCheckedByMd5_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the installer") << "installer" << true;
        // The size matches here, so only the content can give the file away.
        QTest::newRow("same size, one byte changed") << "changed" << false;
        QTest::newRow("one byte short") << "short" << false;
        QTest::newRow("no file") << "none" << false;
    }

    void cachedInstallerCheckedByMd5()
    {
        QFETCH(QString, cache);
        QFETCH(bool, valid);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, 4096);
        fixture.fill(m_manager->selectedRelease());
        // The cache column is an instruction to the fixture on what to write, so its words must be
        // ones that writeCacheOf() knows.
        QVERIFY(fixture.writeCacheOf(m_manager->selectedRelease(), cache));
        QCOMPARE(m_manager->checkCachedInstallerMd5(), valid);
    }

    // Pause pressed while the trial's end is queued but not yet handled: the trial
    // thread is waited for without running the event loop, so its report is queued
    // when Pause comes. The download must not start; Continue then runs a fresh trial
    // and the download finishes once.
    void pauseWhileTrialEndIsQueued_data()
    {
        QTest::addColumn<bool>("continueAfter");
        QTest::newRow("pause") << false;
        QTest::newRow("pause, then continue") << true;
    }

    void pauseWhileTrialEndIsQueued()
    {
        QFETCH(bool, continueAfter);
        VYTestHttpServer server;
        VYInstallerFixture fixture(&server, {"a"}, 96 * 1024);
        serveSlowly(&fixture);
        // 100 ms against the 960 ms the file needs: the trial ends with the installer incomplete,
        // so a download would follow if Pause did not prevent it.
        VYUpdateCDNCheckThread::s_trialMs = 100;

        m_manager->startDownload();
        VYUpdateCDNCheckThread *trial = m_manager->cdnCheckThread();
        QVERIFY(trial);
        // Blocks this thread until the trial has ended. Waiting with a QTRY macro would run the
        // event loop and deliver the report before Pause.
        QVERIFY(trial->wait(30000));
        m_manager->cancelDownload();
        if (continueAfter)
            m_manager->startDownload();

        if (!continueAfter) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_manager->cdnCheckThread(), 10000);
            // Time for a wrongly started download to show itself; the one request counted after it
            // is the trial's.
            QTest::qWait(200);
            QVERIFY(!m_manager->downloadThread());
            QCOMPARE(server.requestCount(), 1);
            QCOMPARE(m_heard.finishes, 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.finishes, 1, 30000);
        QVERIFY(m_manager->checkCachedInstallerMd5());
        QTest::qWait(100);
        QCOMPARE(m_heard.finishes, 1);
    }

    // With the switch at 0 the check removes the state file and reports at once: no success and an
    // empty path, but the index's frame rate and duration. No thread is started.
    void animationSwitchedOff()
    {
        // A state file has to exist first, or the -1 below would not show that the check removed
        // it.
        QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(2, 3, kAnimateMd5) == 0);
        QCOMPARE(m_manager->addRemoteVersionData(text(animatedIndex(0, {}))), 0);

        m_manager->checkAnimateBgRes();

        QString folder, md5;
        int frameRate = 0, duration = 0;
        QCOMPARE(VYAnimateBgManager::instance()->getLastAnimateBgInfo(folder, md5, frameRate, duration), -1);
        QCOMPARE(m_heard.animations.size(), 1);
        QCOMPARE(m_heard.animations.first().success, false);
        QCOMPARE(m_heard.animations.first().path, QString());
        QCOMPARE(m_heard.animations.first().frameRate, 2);
        QCOMPARE(m_heard.animations.first().duration, 3);
        QVERIFY(!m_manager->animateBgThread());
    }

    // An empty animation entry still reaches the model, which reports each key it lacks;
    // an entry whose md5 is refused leaves no state file naming the animation before, so
    // the next start does not play what the index no longer names.
    void animationEntryThatCannotBeUsedLeavesNoStateFile()
    {
        VYTrackCapture track;
        QJsonObject document = animatedIndex(1, {});
        document.insert("animateBackground", QJsonObject());
        QCOMPARE(m_manager->addRemoteVersionData(text(document)), 0);
        QStringList reports;
        for (const QJsonObject &event : track.events(VYTrackEventId::ExeError))
            reports.append(eventMessage(event));
        // One report for each missing key, in this order; the first missing key does not end the
        // examination.
        QCOMPARE(reports, (QStringList{"animateBg data error, url is null", "animateBg data error, md5 is null",
                                       "animateBg data error, frameRate is null",
                                       "animateBg data error, durationInSecond is null"}));

        QVERIFY(QDir().mkpath(VYSystem::instance()->getAnimateBgResPath()));
        QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(2, 3, kAnimateMd5) == 0);
        // A path in place of an MD5. The index as a whole is still accepted with 0; only its
        // animation is refused.
        document.insert("animateBackground",
                        QJsonObject{{"url", "anim.zip"}, {"md5", "../../x"}, {"frameRate", 2},
                                    {"durationInSecond", 3}});
        QCOMPARE(m_manager->addRemoteVersionData(text(document)), 0);
        m_manager->checkAnimateBgRes();

        QString folder, md5;
        int frameRate = 0, duration = 0;
        QCOMPARE(VYAnimateBgManager::instance()->getLastAnimateBgInfo(folder, md5, frameRate, duration), -1);
        QTRY_COMPARE_WITH_TIMEOUT(m_heard.animations.size(), 1, 10000);
        QCOMPARE(m_heard.animations.first().success, false);
    }

    // The thread is started once, on the CDNs of the latest default release; a later
    // re-read of the index does not reach the running thread.
    void animationSwitchedOnStartsOneThread()
    {
        VYTestHttpServer server;
        server.addFile("/new/anim.zip", QByteArray(4096, 'z'));
        // The stalled answer keeps the thread running to the end of the test, so that the later
        // check meets a thread at work.
        server.setBehaviour("/new/anim.zip", stalled());
        QCOMPARE(m_manager->addRemoteVersionData(text(animatedIndex(1, {server.url("/old/")}))), 0);
        QCOMPARE(m_manager->addRemoteVersionData(text(animatedIndex(1, {server.url("/new/")}))), 0);

        m_manager->checkAnimateBgRes();
        VYAnimateBgUpdateThread *thread = m_manager->animateBgThread();
        QVERIFY(thread);
        // Once this request is seen the thread has taken its CDN list, so the third index comes
        // too late to change it.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests("/new/anim.zip").size(), 1, 10000);
        QCOMPARE(m_manager->addRemoteVersionData(text(animatedIndex(1, {server.url("/gray/")}))), 0);
        m_manager->checkAnimateBgRes();

        QString folder, md5;
        int frameRate = 0, duration = 0;
        // The state file already names the new animation while its download is still waiting, with
        // no result reported yet.
        QCOMPARE(VYAnimateBgManager::instance()->getLastAnimateBgInfo(folder, md5, frameRate, duration), 0);
        QCOMPARE(md5, kAnimateMd5);
        QCOMPARE(frameRate, 2);
        QCOMPARE(duration, 3);
        QCOMPARE(m_manager->animateBgThread(), thread);
        QVERIFY(thread->isRunning());
        QCOMPARE(server.requests("/old/anim.zip").size(), 0);
        QCOMPARE(server.requests("/gray/anim.zip").size(), 0);
        QVERIFY(m_heard.animations.isEmpty());
    }

    // release() must end a trial and an animation download that are both waiting on a stalled
    // server, and do so before it returns: the checks follow without running the event loop.
    void releaseEndsEveryWorker()
    {
        VYTestHttpServer server;
        server.addFile("/cdn/anim.zip", QByteArray(4096, 'z'));
        server.setBehaviour("/cdn/anim.zip", stalled());
        QCOMPARE(m_manager->addRemoteVersionData(text(animatedIndex(1, {server.url("/cdn/")}))), 0);
        m_manager->checkAnimateBgRes();
        VYInstallerFixture fixture(&server, {"a", "b"}, 64 * 1024);
        startTrialStalledOnFirstCdn(&fixture);
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests("/cdn/anim.zip").isEmpty(), 10000);

        m_manager->release();

        QVERIFY(!m_manager->cdnCheckThread());
        QVERIFY(!m_manager->downloadThread());
        QVERIFY(!m_manager->progressTimer());
        // Unlike the trial and the timer, the animation thread can still be reached after
        // release(), but it has ended.
        QVERIFY(m_manager->animateBgThread()->isFinished());
        // Reports queued by the ended workers would be delivered now; none may come through.
        QTest::qWait(100);
        QCOMPARE(m_heard.finishes, 0);
        QVERIFY(m_heard.animations.isEmpty());
    }

private:
    // Every CDN sends the installer slowly, so that the trial leaves work for the
    // resumed download.
    void serveSlowly(VYInstallerFixture *fixture)
    {
        // Only prepares the server and the release; the caller starts the download, after any
        // change of its own to the trial time.
        for (const QString &folder : fixture->folders)
            fixture->server->setBehaviour(fixture->pathOn(folder), trickle());
        fixture->fill(m_manager->selectedRelease());
    }

    // A trial that waits on the first CDN's answer for longer than the test.
    void startTrialStalledOnFirstCdn(VYInstallerFixture *fixture)
    {
        fixture->server->setBehaviour(fixture->pathOn("a"), stalled());
        fixture->fill(m_manager->selectedRelease());
        // Longer than the waits of 200 ms or less that follow, so the trial does not give up the
        // first CDN by itself. init() sets the usual 300 ms again.
        VYUpdateCDNCheckThread::s_trialMs = 3000;
        m_manager->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->server->requests(fixture->pathOn("a")).size(), 1, 10000);
    }

    // Takes the codes of the data rows: below 0 no offer, 1 the optional release, 0 the default
    // one. An offered release must also have become the selected one. A failed check returns only
    // from this helper, not from the test that called it.
    void checkOffers(int expected, const QString &optionalVersion, const QString &defaultVersion)
    {
        if (expected < 0) {
            QVERIFY(m_heard.offers.isEmpty());
            return;
        }
        const QString version = expected == 1 ? optionalVersion : defaultVersion;
        QCOMPARE(m_heard.offers.size(), 1);
        QCOMPARE(m_heard.offers.first().optional, expected == 1);
        QCOMPARE(m_heard.offers.first().content, QStringLiteral("notes of %1").arg(version));
        QCOMPARE(m_manager->getSelectedVersion(), version);
    }

    VYTestRoots m_roots;
    // Reset in cleanup() and so gone before m_heard, which its connections write to.
    std::unique_ptr<FreshManager> m_manager;
    Heard m_heard;
};

// Runs on a QCoreApplication: no display is needed, yet timers and queued signals between threads
// work.
QTEST_GUILESS_MAIN(TestVYUpdateManager)
#include "tst_vyupdatemanager.moc"
