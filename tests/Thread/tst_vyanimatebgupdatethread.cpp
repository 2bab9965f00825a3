#include "Common/VYMd5.h"
#include "Model/VYAnimateBgModel.h"
#include "Model/VYCDNData.h"
#include "System/VYSystem.h"
#include "Thread/VYAnimateBgUpdateThread.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTestZip.h"
#include "support/VYTrackCapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
constexpr int kUnitMs = 40;
// An entry that claims 1,000 bytes inflates to this: holding it would pass the bound.
constexpr qint64 kBombBytes = 128LL * 1024 * 1024;
constexpr qint64 kMemoryBound = 48LL * 1024 * 1024;
constexpr int kManyEntries = 20000;
constexpr qint64 kOverlapRegionBytes = 1024 * 1024;

QMutex g_pauseMutex;
QList<int> g_pauses;

void recordPause(int ms)
{
    QMutexLocker locker(&g_pauseMutex);
    g_pauses.append(ms);
}

QList<int> pauses()
{
    QMutexLocker locker(&g_pauseMutex);
    return g_pauses;
}

// Every file and folder below root, links not followed.
QStringList vyTreeOf(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

QByteArray zipOf(const QList<VYTestZip::Entry> &entries)
{
    return VYTestZip::archive(entries);
}

// slogan.png and home_1.jpg .. home_<frames>.jpg with content naming each.
QList<VYTestZip::Entry> animationEntries(int frames, const QByteArray &tag = QByteArray())
{
    return VYTestZip::animation(frames, tag);
}

// The slogan and frames 1 .. frames, all running through one region of empty blocks.
QByteArray overlappingAnimation(int frames)
{
    return VYTestZip::overlapping(animationEntries(frames), kOverlapRegionBytes);
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A model over CDN records it owns, as the launcher index would give it.
struct OwnedModel
{
    VYAnimateBgModel model;
    ~OwnedModel() { clearCdns(); }
    void addCdn(const QString &url)
    {
        auto *cdn = new VYCDNData(nullptr);
        cdn->url = url;
        model.cdnList.append(cdn);
    }
    void clearCdns()
    {
        qDeleteAll(model.cdnList);
        model.cdnList.clear();
    }
};

struct Outcome
{
    bool finished = false;
    bool success = false;
    QString folder;
    qint64 elapsedMs = 0; // from the start until the requests asked for had come
};

Outcome outcomeOf(const QSignalSpy &spy)
{
    Outcome outcome;
    outcome.finished = spy.count() == 1;
    if (!spy.isEmpty()) {
        outcome.success = spy.at(0).at(0).toBool();
        outcome.folder = spy.at(0).at(1).toString();
    }
    return outcome;
}

// Runs the thread until the server has had requestCount requests, then stops it.
Outcome runUntilRequests(VYAnimateBgUpdateThread &thread, const VYTestHttpServer &server, int requestCount)
{
    QSignalSpy spy(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    QElapsedTimer clock;
    clock.start();
    thread.start();
    QDeadlineTimer deadline(30000);
    while (server.requestCount() < requestCount && !deadline.hasExpired())
        QTest::qWait(5);
    const qint64 elapsed = clock.elapsed();
    thread.stop();
    if (spy.isEmpty())
        spy.wait(5000);
    thread.wait();
    Outcome outcome = outcomeOf(spy);
    outcome.elapsedMs = elapsed;
    return outcome;
}

// Runs the thread until it reports or timeoutMs passes (then stops it).
Outcome runThread(VYAnimateBgUpdateThread &thread, int timeoutMs = 20000)
{
    QSignalSpy spy(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    thread.start();
    if (!spy.wait(timeoutMs)) {
        thread.stop();
        spy.wait(5000);
    }
    thread.wait();
    return outcomeOf(spy);
}
}

class TestVYAnimateBgUpdateThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cachedArchiveWithCompleteFolderNeedsNothing();
    void cachedArchiveUnpacksWithoutRequest();
    void freshDownloadIsUnpackedAndReported();
    void wrongCachedArchiveAndWrongDownloadAreRetried();
    void failingServerIsTriedInCdnOrderWithBackoff();
    void hostileArchive_data();
    void hostileArchive();
    void cachedArchiveThatCannotBeUsedEndsTheRun_data();
    void cachedArchiveThatCannotBeUsedEndsTheRun();
    void cachedArchivePastTheLimitIsFetchedAgain_data();
    void cachedArchivePastTheLimitIsFetchedAgain();
    void cdnPastTheCapIsNotAskedAgain();
    void stopDuringTransferLeavesNoPart();
    void unusableModel_data();
    void unusableModel();
    void animationOutsideItsBoundsIsNotFetched_data();
    void animationOutsideItsBoundsIsNotFetched();
    void indexReReadWhileRunningIsSafe();

private:
    QString cache() const { return VYSystem::instance()->getAnimateBgResPath(); }
    void prepareModel(OwnedModel &owned, const QByteArray &archive, int fps, int seconds, int cdnCount = 1);

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
    std::unique_ptr<VYTestHttpServer> m_server;
};

void TestVYAnimateBgUpdateThread::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
    VYAnimateBgUpdateThread::s_backoffUnitMs = kUnitMs;
    VYAnimateBgUpdateThread::s_pauseObserver = recordPause;
}

void TestVYAnimateBgUpdateThread::init()
{
    QDir(cache()).removeRecursively();
    QDir().mkpath(cache());
    m_server.reset(new VYTestHttpServer);
    QVERIFY(m_server->isListening());
    m_tracks->clear();
    QMutexLocker locker(&g_pauseMutex);
    g_pauses.clear();
}

void TestVYAnimateBgUpdateThread::cleanup()
{
    VYAnimateBgUpdateThread::s_maxArchiveBytes = VYAnimateBgUpdateThread::kMaxArchiveBytes;
}

void TestVYAnimateBgUpdateThread::prepareModel(OwnedModel &owned, const QByteArray &archive, int fps, int seconds,
                                               int cdnCount)
{
    owned.model.url = QStringLiteral("anim/bg.zip");
    owned.model.md5 = md5Of(archive);
    owned.model.frameRate = fps;
    owned.model.durationInSecond = seconds;
    for (int i = 0; i < cdnCount; ++i) {
        owned.addCdn(m_server->url(QStringLiteral("/cdn%1/").arg(i)));
        m_server->addFile(QStringLiteral("/cdn%1/anim/bg.zip").arg(i), archive);
    }
}

void TestVYAnimateBgUpdateThread::cachedArchiveWithCompleteFolderNeedsNothing()
{
    const QByteArray archive = zipOf(animationEntries(4));
    OwnedModel owned;
    prepareModel(owned, archive, 2, 2);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;
    QVERIFY(vyWriteTestFile(folder + QStringLiteral(".zip"), archive));
    QVERIFY(vyWriteTestFile(folder + QStringLiteral("/slogan.png"), "old slogan"));
    for (int n = 1; n <= 4; ++n)
        QVERIFY(vyWriteTestFile(folder + QStringLiteral("/home_%1.jpg").arg(n), "old"));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.success);
    QCOMPARE(outcome.folder, folder);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(pauses().isEmpty());
    QCOMPARE(vyReadTestFile(folder + QStringLiteral("/slogan.png")), QByteArray("old slogan"));
}

void TestVYAnimateBgUpdateThread::cachedArchiveUnpacksWithoutRequest()
{
    const QByteArray archive = zipOf(animationEntries(4));
    OwnedModel owned;
    prepareModel(owned, archive, 2, 2);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;
    QVERIFY(vyWriteTestFile(folder + QStringLiteral(".zip"), archive));
    QVERIFY(vyWriteTestFile(folder + QStringLiteral("/home_1.jpg"), "half"));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.success);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(pauses().isEmpty());
    QCOMPARE(vyReadTestFile(folder + QStringLiteral("/home_1.jpg")), QByteArray("frame 1"));
    QCOMPARE(vyReadTestFile(folder + QStringLiteral("/home_4.jpg")), QByteArray("frame 4"));
}

void TestVYAnimateBgUpdateThread::freshDownloadIsUnpackedAndReported()
{
    const QByteArray archive = zipOf(animationEntries(6));
    OwnedModel owned;
    prepareModel(owned, archive, 3, 2);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.success);
    QCOMPARE(outcome.folder, folder);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn0/anim/bg.zip")).size(), 1);
    QCOMPARE(vyReadTestFile(folder + QStringLiteral(".zip")), archive);
    QCOMPARE(vyEntryNames(folder).size(), 7);
    QCOMPARE(vyReadTestFile(folder + QStringLiteral("/home_6.jpg")), QByteArray("frame 6"));
    // The report comes after the one pause that follows a download.
    QCOMPARE(pauses(), QList<int>{kUnitMs});
}

// Only the digest tells these archives apart: each is complete and would play.
void TestVYAnimateBgUpdateThread::wrongCachedArchiveAndWrongDownloadAreRetried()
{
    const QByteArray archive = zipOf(animationEntries(2));
    const QByteArray other = zipOf(animationEntries(2, " of another animation"));
    OwnedModel owned;
    prepareModel(owned, archive, 1, 2, 2);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;
    // A cached archive with another digest is deleted and downloaded again.
    QVERIFY(vyWriteTestFile(folder + QStringLiteral(".zip"), other));
    // The first CDN serves the other archive too.
    m_server->addFile(QStringLiteral("/cdn0/anim/bg.zip"), other);

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.success);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn0/anim/bg.zip")).size(), 1);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn1/anim/bg.zip")).size(), 1);
    QCOMPARE(vyReadTestFile(folder + QStringLiteral(".zip")), archive);
    QCOMPARE(vyReadTestFile(folder + QStringLiteral("/home_2.jpg")), QByteArray("frame 2"));
    QCOMPARE(pauses(), (QList<int>{kUnitMs, 2 * kUnitMs}));
}

void TestVYAnimateBgUpdateThread::failingServerIsTriedInCdnOrderWithBackoff()
{
    OwnedModel owned;
    prepareModel(owned, zipOf(animationEntries(1)), 1, 1, 3);
    VYTestHttpServer::Behaviour failing;
    failing.status = 500;
    for (int i = 0; i < 3; ++i)
        m_server->setBehaviour(QStringLiteral("/cdn%1/anim/bg.zip").arg(i), failing);

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runUntilRequests(thread, *m_server, 6);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);

    QStringList order;
    for (const VYTestHttpServer::Request &request : m_server->requests())
        order.append(QString::fromLatin1(request.path));
    const QStringList expected{QStringLiteral("/cdn0/anim/bg.zip"), QStringLiteral("/cdn1/anim/bg.zip"),
                               QStringLiteral("/cdn2/anim/bg.zip"), QStringLiteral("/cdn0/anim/bg.zip"),
                               QStringLiteral("/cdn1/anim/bg.zip"), QStringLiteral("/cdn2/anim/bg.zip")};
    QCOMPARE(order.mid(0, 6), expected);
    const QList<int> expectedPauses{kUnitMs, 2 * kUnitMs, 3 * kUnitMs, 4 * kUnitMs, kUnitMs};
    QCOMPARE(pauses().mid(0, 5), expectedPauses);
    // The pauses are really waited for: six requests need the first five.
    QVERIFY2(outcome.elapsedMs >= 11 * kUnitMs, qPrintable(QString::number(outcome.elapsedMs)));
}

// Every row ends with memory far below what holding an entry or the body would take,
// nothing outside the frame folder, and a bounded number of requests: an archive with
// the right digest is fetched once, and a CDN that sends more than the cap is not
// asked again, its part removed.
void TestVYAnimateBgUpdateThread::hostileArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("frames");      // frame rate x duration of the model
    QTest::addColumn<bool>("endless");    // served past the archive cap, without a length
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("folderFiles"); // files in the frame folder afterwards

    VYTestZip::Entry bomb;
    bomb.name = QStringLiteral("home_1.jpg");
    bomb.zeroBytes = kBombBytes;
    bomb.claimedSize = 1000;
    QList<VYTestZip::Entry> crowded;
    for (int n = 0; n < kManyEntries; ++n)
        crowded.append(VYTestZip::file(QStringLiteral("other_%1.txt").arg(n), QByteArray()));
    crowded.append(animationEntries(4));
    QList<VYTestZip::Entry> manyFrames = animationEntries(kManyEntries);
    for (VYTestZip::Entry &entry : manyFrames)
        entry.stored = true;

    QTest::newRow("header claims 1,000 bytes, inflates to 128 MiB")
        << zipOf({VYTestZip::file(QStringLiteral("slogan.png"), "slogan"), bomb}) << 1 << false << false << 1;
    QTest::newRow("endless body") << zipOf(animationEntries(1)) << 1 << true << false << 0;
    QTest::newRow("more frames claimed than held") << zipOf(animationEntries(4)) << 10 << false << false << 5;
    QTest::newRow("frames in a subfolder") << zipOf(VYTestZip::animation(4, QByteArray(), QStringLiteral("anim/")))
                                           << 4 << false << false << 0;
    // More entries than the animation allows: the central directory tells before any is read.
    QTest::newRow("many frames beyond rate x duration") << zipOf(manyFrames) << 4 << false << false << 0;
    QTest::newRow("many other entries") << zipOf(crowded) << 4 << false << false << 0;
    // The slogan comes first and is written; the first frame starts inside its data.
    QTest::newRow("entries that overlap") << overlappingAnimation(4) << 4 << false << false << 1;
}

void TestVYAnimateBgUpdateThread::hostileArchive()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, frames);
    QFETCH(bool, endless);
    QFETCH(bool, success);
    QFETCH(int, folderFiles);
    OwnedModel owned;
    prepareModel(owned, archive, frames, 1);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;
    if (endless) {
        VYAnimateBgUpdateThread::s_maxArchiveBytes = 512 * 1024;
        VYTestHttpServer::Behaviour unbounded;
        unbounded.omitContentLength = true;
        m_server->setBehaviour(QStringLiteral("/cdn0/anim/bg.zip"), unbounded);
        m_server->addFile(QStringLiteral("/cdn0/anim/bg.zip"), QByteArray(2 * 1024 * 1024, 'e'));
    }
    const QStringList before = vyTreeOf(m_roots->root());

    const VYPeakMemory memory;
    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);

    QVERIFY2(memory.growthBytes() < kMemoryBound, qPrintable(QString::number(memory.growthBytes())));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.success, success);
    // In the cache only the archive and the frame folder with plain files; elsewhere
    // (the launcher's own records) nothing named after an entry.
    for (const QString &path : vyTreeOf(m_roots->root())) {
        const QFileInfo info(path);
        if (before.contains(path) || path == folder || path == folder + QStringLiteral(".zip"))
            continue;
        const bool inFolder = info.path() == folder && info.isFile() && !info.isSymLink();
        const bool named = info.fileName().contains(QRegularExpression(QStringLiteral("^(home_|slogan|other_|anim$)")));
        QVERIFY2(inFolder || (!path.startsWith(cache()) && !named), qPrintable(path));
    }
    QCOMPARE(vyEntryNames(folder).size(), folderFiles);
    if (endless) {
        // The only CDN would send too much again: one request, its part removed, and
        // the run ends at once.
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(pauses().isEmpty());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".zip")));
        QCOMPARE(m_tracks->events(90002).size(), 1);
        return;
    }
    // The thread ended by itself after one request, at once: an archive with the right
    // digest is reported once and not fetched again.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(pauses().size(), success ? 1 : 0);
    int unusable = 0;
    for (const QJsonObject &event : m_tracks->events(90002))
        unusable += event.value(QStringLiteral("msg")).toString().contains(QStringLiteral("cannot be used")) ? 1 : 0;
    QCOMPARE(unusable, success ? 0 : 1);
}

// The CDN whose answer passes the cap is dropped for the run; the others are still
// asked, after their pauses (the second one here sends other bytes than the index names).
void TestVYAnimateBgUpdateThread::cdnPastTheCapIsNotAskedAgain()
{
    const QByteArray archive = zipOf(animationEntries(1));
    OwnedModel owned;
    prepareModel(owned, archive, 1, 1, 2);
    VYAnimateBgUpdateThread::s_maxArchiveBytes = archive.size() + 1024;
    VYTestHttpServer::Behaviour endless;
    endless.endless = true;
    m_server->setBehaviour(QStringLiteral("/cdn0/anim/bg.zip"), endless);
    m_server->addFile(QStringLiteral("/cdn1/anim/bg.zip"), zipOf(animationEntries(1, "other frame")));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runUntilRequests(thread, *m_server, 4);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn0/anim/bg.zip")).size(), 1);
    QVERIFY(m_server->requests(QStringLiteral("/cdn1/anim/bg.zip")).size() >= 3);
}

// The same bytes would come again: the archive is reported once and kept, and the
// thread ends without a request.
void TestVYAnimateBgUpdateThread::cachedArchiveThatCannotBeUsedEndsTheRun_data()
{
    QTest::addColumn<QByteArray>("archive");

    // Right digest, but no zip archive: the digest names these very bytes.
    QTest::newRow("no zip archive") << QByteArray("this is no zip archive");
    QTest::newRow("entries that overlap") << overlappingAnimation(1);
}

void TestVYAnimateBgUpdateThread::cachedArchiveThatCannotBeUsedEndsTheRun()
{
    QFETCH(QByteArray, archive);
    OwnedModel owned;
    prepareModel(owned, archive, 1, 1);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;
    QVERIFY(vyWriteTestFile(folder + QStringLiteral(".zip"), archive));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.folder, folder);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(pauses().isEmpty());
    QCOMPARE(m_tracks->events(90002).size(), 1);
    QCOMPARE(vyReadTestFile(folder + QStringLiteral(".zip")), archive);
}

// The cached archive is hashed no further than the archive's limit: a file past it is a
// bad download, deleted and fetched again, even when its digest, or that of its bytes up
// to the limit, is the one the index names.
void TestVYAnimateBgUpdateThread::cachedArchivePastTheLimitIsFetchedAgain_data()
{
    QTest::addColumn<QByteArray>("cached");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("success"); // the archive served, which the index names, fits the limit

    const QByteArray archive = zipOf(animationEntries(1));
    // The one served passes the limit too: that download fails, and no archive is left.
    QTest::newRow("its digest is the index's, one byte past the limit")
        << archive << qint64(archive.size() - 1) << false;
    QTest::newRow("the digest of its bytes up to the limit is the index's")
        << archive + QByteArray("tail") << qint64(archive.size()) << true;
}

void TestVYAnimateBgUpdateThread::cachedArchivePastTheLimitIsFetchedAgain()
{
    QFETCH(QByteArray, cached);
    QFETCH(qint64, limit);
    QFETCH(bool, success);
    const QByteArray archive = zipOf(animationEntries(1));
    OwnedModel owned;
    prepareModel(owned, archive, 1, 1);
    const QString path = cache() + QLatin1Char('/') + owned.model.md5 + QStringLiteral(".zip");
    QVERIFY(vyWriteTestFile(path, cached));
    VYAnimateBgUpdateThread::s_maxArchiveBytes = limit;

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.success, success);
    QCOMPARE(m_server->requestCount(), 1);
    if (success)
        QCOMPARE(vyReadTestFile(path), archive);
    else
        QVERIFY(!QFileInfo::exists(path));
}

// The launcher quitting in the middle of a transfer leaves no part on disk.
void TestVYAnimateBgUpdateThread::stopDuringTransferLeavesNoPart()
{
    OwnedModel owned;
    prepareModel(owned, QByteArray(1024 * 1024, 'a'), 1, 1);
    VYTestHttpServer::Behaviour trickle;
    trickle.chunkBytes = 4096;
    trickle.chunkIntervalMs = 20;
    m_server->setBehaviour(QStringLiteral("/cdn0/anim/bg.zip"), trickle);
    const QString archive = cache() + QLatin1Char('/') + owned.model.md5 + QStringLiteral(".zip");

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    QSignalSpy spy(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(archive).size() > 0, 10000);
    thread.stop();
    QVERIFY(spy.wait(10000) || spy.count() == 1);
    thread.wait();
    QVERIFY(!spy.at(0).at(0).toBool());
    QVERIFY(!QFileInfo::exists(archive));
}

void TestVYAnimateBgUpdateThread::unusableModel_data()
{
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<int>("cdnCount");
    QTest::addColumn<bool>("folderReported");

    QTest::newRow("no model") << false << QString() << 1 << false;
    QTest::newRow("md5 that walks out") << true << QStringLiteral("../../x") << 1 << false;
    QTest::newRow("uppercase md5") << true << QStringLiteral("0123456789ABCDEF0123456789ABCDEF") << 1 << false;
    QTest::newRow("empty md5") << true << QString() << 1 << false;
    QTest::newRow("no CDN") << true << QStringLiteral("0123456789abcdef0123456789abcdef") << 0 << true;
}

void TestVYAnimateBgUpdateThread::unusableModel()
{
    QFETCH(bool, withModel);
    QFETCH(QString, md5);
    QFETCH(int, cdnCount);
    QFETCH(bool, folderReported);
    OwnedModel owned;
    prepareModel(owned, "x", 1, 1, cdnCount);
    owned.model.md5 = md5;
    VYAnimateBgUpdateThread thread;
    if (withModel)
        thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.folder, folderReported ? cache() + QLatin1Char('/') + md5 : QString());
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(vyEntryNames(cache()), folderReported ? QStringList{md5} : QStringList());
}

void TestVYAnimateBgUpdateThread::animationOutsideItsBoundsIsNotFetched_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("duration");

    // 2000 fps would tick every 0 ms; 1,860 frames pass what any background needs.
    QTest::newRow("2000 fps") << 2000 << 1;
    QTest::newRow("61 fps") << 61 << 1;
    QTest::newRow("0 fps") << 0 << 4;
    QTest::newRow("60 fps x 31 s") << 60 << 31;
    QTest::newRow("1 fps x 0 s") << 1 << 0;
}

// Nothing is fetched, the run ends at once with one report, and the static background
// stays (the failure reaches the window).
void TestVYAnimateBgUpdateThread::animationOutsideItsBoundsIsNotFetched()
{
    QFETCH(int, frameRate);
    QFETCH(int, duration);
    OwnedModel owned;
    prepareModel(owned, zipOf(animationEntries(4)), frameRate, duration);
    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(pauses().isEmpty());
    const QList<QJsonObject> reports = m_tracks->events(90002);
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().value(QStringLiteral("msg")).toString().startsWith(QStringLiteral("animateBg refused")));
    QCOMPARE(vyEntryNames(cache()), QStringList());
}

void TestVYAnimateBgUpdateThread::indexReReadWhileRunningIsSafe()
{
    const QByteArray archive = zipOf(animationEntries(2));
    auto owned = std::make_unique<OwnedModel>();
    prepareModel(*owned, archive, 1, 2);
    const QString folder = cache() + QLatin1Char('/') + owned->model.md5;
    VYTestHttpServer::Behaviour slow;
    slow.headerDelayMs = 300;
    m_server->setBehaviour(QStringLiteral("/cdn0/anim/bg.zip"), slow);

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned->model);
    QSignalSpy spy(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() == 1 || spy.count() == 1, 10000);
    // The index is read again: the CDN records are freed and the model is re-set.
    owned->clearCdns();
    const QJsonObject other = QJsonDocument::fromJson(
        R"({"url":"elsewhere.zip","md5":"ffffffffffffffffffffffffffffffff","frameRate":9,"durationInSecond":9})")
                                  .object();
    owned->model.setData(&other);
    owned.reset();

    QVERIFY(spy.wait(10000) || spy.count() == 1);
    thread.wait();
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(0).at(1).toString(), folder);
    QCOMPARE(m_server->requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestVYAnimateBgUpdateThread)
#include "tst_vyanimatebgupdatethread.moc"
