#include "Common/VYMd5.h"
#include "Model/VYAnimateBgModel.h"
#include "Model/VYCDNData.h"
#include "System/VYSystem.h"
#include "Thread/VYAnimateBgUpdateThread.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QtGui/private/qzipwriter_p.h>
#include <QtTest>
#include <memory>

namespace {
constexpr int kUnitMs = 40;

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

struct Entry
{
    QString name;
    QByteArray data;
    bool symLink = false;
};

QByteArray zipOf(const QList<Entry> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    for (const Entry &entry : entries) {
        if (entry.symLink)
            writer.addSymLink(entry.name, QString::fromUtf8(entry.data));
        else
            writer.addFile(entry.name, entry.data);
    }
    writer.close();
    return buffer.data();
}

// slogan.png and home_1.jpg .. home_<frames>.jpg with content naming each.
QList<Entry> animationEntries(int frames)
{
    QList<Entry> entries{{QStringLiteral("slogan.png"), "slogan"}};
    for (int n = 1; n <= frames; ++n)
        entries.append({QStringLiteral("home_%1.jpg").arg(n), QByteArray("frame ") + QByteArray::number(n)});
    return entries;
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
    void hostileArchiveWritesNothingOutsideAndPlaysNothing();
    void cachedArchiveThatWillNotOpenIsDownloadedAgain();
    void unusableModel_data();
    void unusableModel();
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
    VYAnimateBgUpdateThread::s_maxEntryBytes = 16LL * 1024 * 1024;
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

void TestVYAnimateBgUpdateThread::wrongCachedArchiveAndWrongDownloadAreRetried()
{
    const QByteArray archive = zipOf(animationEntries(2));
    OwnedModel owned;
    prepareModel(owned, archive, 1, 2, 2);
    // A cached archive with another digest is deleted and downloaded again.
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + owned.model.md5 + QStringLiteral(".zip"), "stale bytes"));
    // The first CDN serves something else: its digest does not match.
    m_server->addFile(QStringLiteral("/cdn0/anim/bg.zip"), zipOf(animationEntries(1)));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runThread(thread);
    QVERIFY(outcome.success);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn0/anim/bg.zip")).size(), 1);
    QCOMPARE(m_server->requests(QStringLiteral("/cdn1/anim/bg.zip")).size(), 1);
    QCOMPARE(vyReadTestFile(cache() + QLatin1Char('/') + owned.model.md5 + QStringLiteral(".zip")), archive);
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

void TestVYAnimateBgUpdateThread::hostileArchiveWritesNothingOutsideAndPlaysNothing()
{
    VYAnimateBgUpdateThread::s_maxEntryBytes = 64 * 1024;
    const QList<Entry> entries{
        {QStringLiteral("slogan.png"), "slogan"},
        {QStringLiteral("home_1.jpg"), "frame 1"},
        {QStringLiteral("../x"), "escaped"},
        {QStringLiteral("a/../../x"), "escaped"},
        {QStringLiteral("/abs"), "absolute"},
        {QStringLiteral("home_3.jpg"), "/etc/hostname", true},
        {QStringLiteral("notes.txt"), "unexpected"},
        {QStringLiteral("home_01.jpg"), "zero padded"},
        {QStringLiteral("sub/home_2.jpg"), "not top level"},
        // Compresses to almost nothing, expands past the per-entry limit.
        {QStringLiteral("home_2.jpg"), QByteArray(128 * 1024, '\0')},
    };
    const QByteArray archive = zipOf(entries);
    OwnedModel owned;
    prepareModel(owned, archive, 1, 3);
    const QString folder = cache() + QLatin1Char('/') + owned.model.md5;

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    // First attempt downloads and fails; the second finds the archive, fails to
    // complete the folder again, deletes it and downloads once more.
    const Outcome outcome = runUntilRequests(thread, *m_server, 2);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);

    QCOMPARE(vyEntryNames(folder), (QStringList{QStringLiteral("home_1.jpg"), QStringLiteral("slogan.png")}));
    QDirIterator everything(m_roots->root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        const QFileInfo info(everything.next());
        QVERIFY2(!info.isSymLink() || info.fileName() == QLatin1String("font"), qPrintable(info.filePath()));
        QVERIFY2(info.fileName() != QLatin1String("x") && info.fileName() != QLatin1String("abs")
                     && info.fileName() != QLatin1String("notes.txt") && info.fileName() != QLatin1String("home_01.jpg")
                     && info.fileName() != QLatin1String("home_2.jpg"),
                 qPrintable(info.filePath()));
    }
    // Skipped entries are reported once per unpack, not once per entry.
    const int unpacks = m_server->requestCount();
    QVERIFY(m_tracks->events(90002).size() >= 1);
    QVERIFY(m_tracks->events(90002).size() <= 2 * unpacks);
}

void TestVYAnimateBgUpdateThread::cachedArchiveThatWillNotOpenIsDownloadedAgain()
{
    // Right digest, but no zip archive: the digest names these very bytes.
    const QByteArray notAZip("this is no zip archive");
    OwnedModel owned;
    prepareModel(owned, notAZip, 1, 1);
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + owned.model.md5 + QStringLiteral(".zip"), notAZip));

    VYAnimateBgUpdateThread thread;
    thread.setModel(&owned.model);
    const Outcome outcome = runUntilRequests(thread, *m_server, 2);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.success);
    QVERIFY(m_server->requestCount() >= 2);
    QVERIFY(pauses().size() >= 1);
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
