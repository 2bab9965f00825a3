/*
 * Runs the download client against a local HTTP server and compares what it reported with what is
 * left on disk. initTestCase shortens the client's class-wide time limits and registers the
 * server's paths, so it has to come before the tests. A typical test prepares a target file, hands
 * client and recorder to runTransfer, which waits for an end signal, and then checks codes,
 * progress and file content. The abort and deletion tests drive the client themselves, because
 * they act in the middle of a transfer or inside a signal. Server and receiver are shared, while
 * target names are not reused.
 */
#include "Network/VYClientDownload.h"
#include "Network/VYHttpResultCode.h"
#include "Platform/VYPlatformFile.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <memory>

namespace {
// All three are small so that the time-out tests end in about a second. The pauses between chunks
// on the slow server paths, 20 and 50 ms, must stay well below the stall limit, or a slow but
// living transfer would count as stalled.
constexpr int kWatchdogMs = 100;
constexpr int kFirstDataMs = 600;
constexpr int kStallMs = 800;

// Everything one transfer reported.
struct Transfer
{
    // One entry for each vyProgress signal, holding the size of that chunk and not a running
    // total.
    QList<qlonglong> progress;
    // INT_MIN means that vyFinished did not arrive; it lies far from the status and result codes
    // compared here.
    int finishedCode = INT_MIN;
    int finishedVyCode = INT_MIN;
    QList<QPair<int, QString>> errors;
    int ends = 0;  // vyFinished plus vyError

    // The lambdas keep a pointer to this object, so it must stay at its address while the client
    // can still emit. The context decides the thread: for a client living in a worker the calls
    // are queued to the context's thread, so the lists are changed in that thread alone.
    void watch(VYClientDownload *client, QObject *context)
    {
        QObject::connect(client, &VYClientDownload::vyProgress, context, [this](qlonglong size) { progress.append(size); });
        QObject::connect(client, &VYClientDownload::vyFinished, context, [this](int code, int vyCode) {
            finishedCode = code;
            finishedVyCode = vyCode;
            ++ends;
        });
        QObject::connect(client, &VYClientDownload::vyError, context, [this](int code, const QString &text) {
            errors.append(qMakePair(code, text));
            ++ends;
        });
    }

    // Summed in 64 bits. Comparing the sum instead of single entries keeps the tests independent
    // of how the network cuts the body into chunks.
    qlonglong progressSum() const
    {
        qlonglong sum = 0;
        for (qlonglong size : progress)
            sum += size;
        return sum;
    }
};

// The term i / 251 keeps the pattern from repeating after 256 bytes: byte 0 is 0, byte 256 is
// (1792 + 1) & 0xff = 1. Data written at an offset wrong by a multiple of 256 is therefore noticed
// too.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so tests that
// expect a removed target ask QFile::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content, and creates the file even when bytes is empty. A failed open is not
// reported here; it shows up later in the content comparison.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Stands in for a volume that has no room left.
bool failWithNoSpace(int, const char *, qint64, int *errorCode)
{
    *errorCode = ENOSPC;
    // Nothing was written before the failure, so the target must still have exactly its earlier
    // bytes afterwards.
    return false;
}

// Global because a Qt message handler is a plain function and cannot carry state. It is cleared
// before the handler is installed and read after the previous one is back.
QStringList g_threadWarnings;

// Matches on the wording Qt uses when a timer or socket notifier is used from a foreign thread.
// Other messages are dropped while this handler is installed.
void collectThreadWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("another thread")))
        g_threadWarnings.append(message);
}
}

// Qt Test calls the private slots in the order of declaration, and a slot with a _data partner
// once per row. Server paths and recorded requests survive from one test to the next, so a test
// that looks at requests clears the list first.
class TstVYClientDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    // Context of the signal connections. It lives in the test thread, so signals from a client in
    // a worker thread arrive here through the event loop.
    QObject m_receiver;
    QString m_folder;
    // Expected file contents are cut out of these bytes with left() and mid(), so position and
    // count are checked together.
    const QByteArray m_content = patternBytes(300000);
    int m_targetCounter = 0;

    // Returns a name only and creates no file. A new number per call keeps a part left by one test
    // or row from being resumed by the next.
    QString freshTarget()
    {
        return m_folder + QStringLiteral("/target%1.bin").arg(++m_targetCounter);
    }

    // Starts a transfer on a client of this thread and waits for its end.
    int runTransfer(VYClientDownload &client, Transfer &transfer, qint64 start, const QString &target, qint64 end)
    {
        client.setWatchdogInterval(kWatchdogMs);
        transfer.watch(&client, &m_receiver);
        // 0 means the transfer is under way and an end will follow. Any other value means it did
        // not start, so there is nothing to wait for.
        const int started = client.download(start, target, end);
        // The wait runs the event loop, which the client needs to make progress. Running into the
        // 20 s limit only warns here; the caller's check of ends then fails.
        if (started == 0 && !QTest::qWaitFor([&] { return transfer.ends > 0; }, 20000))
            qWarning("transfer did not end");
        QTest::qWait(50);  // a second end would show up here
        return started;
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        m_folder = m_roots->root() + QStringLiteral("/downloads");
        QVERIFY(QDir().mkpath(m_folder));
        // Static members, so these values hold for every client of this process. They are set
        // before the first client exists, whereas the watchdog interval is set on each client.
        VYClientDownload::s_firstDataTimeoutMs = kFirstDataMs;
        VYClientDownload::s_stallTimeoutMs = kStallMs;
        m_server = std::make_unique<VYTestHttpServer>();
        QVERIFY(m_server->isListening());
        m_server->addFile(QStringLiteral("/file.bin"), m_content);
        m_server->addFile(QStringLiteral("/small.bin"), QByteArray("0123456789"));
        // 300000 bytes in chunks of 16384 are 19 chunks, about 0.4 s in all: enough to see several
        // progress reports without slowing the test run.
        VYTestHttpServer::Behaviour trickle;
        trickle.chunkBytes = 16384;
        trickle.chunkIntervalMs = 20;
        m_server->addFile(QStringLiteral("/trickle.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/trickle.bin"), trickle);
        // 300000 bytes in chunks of 4096 are 74 chunks, about 3.7 s in all. That leaves time to
        // abort or fail in the middle of the body.
        VYTestHttpServer::Behaviour crawl;
        crawl.chunkBytes = 4096;
        crawl.chunkIntervalMs = 50;
        m_server->addFile(QStringLiteral("/crawl.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/crawl.bin"), crawl);
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        m_server->setBehaviour(QStringLiteral("/silent"), silent);
    }

    // Called after the last test even when some failed, so the server is closed while the test
    // roots still exist.
    void cleanupTestCase()
    {
        m_server.reset();
    }

    // The client's end is exclusive while the last position in a Range header is inclusive, so 100
    // to 200 becomes bytes=100-199. An end of 0 or 1 gives the open form without a last position.
    void rangeHeader_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("whole") << qint64(0) << qint64(0) << QByteArray("bytes=0-");
        QTest::newRow("from 1 MiB") << qint64(1048576) << qint64(0) << QByteArray("bytes=1048576-");
        QTest::newRow("100 to 200 exclusive") << qint64(100) << qint64(200) << QByteArray("bytes=100-199");
        QTest::newRow("end 1 is open") << qint64(0) << qint64(1) << QByteArray("bytes=0-");
        QTest::newRow("end 2 is one byte") << qint64(0) << qint64(2) << QByteArray("bytes=0-1");
        // 3000000000 no longer fits a signed 32-bit number and 5000000000 not even an unsigned
        // one, so narrowing start or end anywhere on the way would change the header.
        QTest::newRow("beyond 32 bits") << qint64(3000000000LL) << qint64(0) << QByteArray("bytes=3000000000-");
        QTest::newRow("both beyond 32 bits")
            << qint64(5000000000LL) << qint64(6000000001LL) << QByteArray("bytes=5000000000-6000000000");
    }

    void rangeHeader()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QByteArray, range);
        // Without this, requests().first() below would be the request of an earlier row.
        m_server->clearRequests();
        VYClientDownload client(m_server->url(QStringLiteral("/small.bin")));
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, start, freshTarget(), end), 0);

        // How the transfer ended is left open on purpose: small.bin has ten bytes, so a start at
        // 100 or beyond cannot be served. Only the header that was sent and the single end matter.
        QCOMPARE(transfer.ends, 1);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().first().header("Range"), range);
    }

    // The file is opened for appending: asking for the range at its current size
    // resumes it. Each chunk is reported on its own; together they are the bytes received.
    void rangedTransferAppends_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("first");  // of the served bytes in the file after the present ones
        QTest::addColumn<int>("count");
        QTest::newRow("resume at the file's size") << 100000 << qint64(100000) << qint64(0) << 100000 << 200000;
        QTest::newRow("whole file") << 0 << qint64(0) << qint64(0) << 0 << 300000;
        // The end is exclusive: 151000 - 1000 = 150000 bytes. They land at the beginning of the
        // new file and not at offset 1000, because the client appends and does not seek to start.
        QTest::newRow("middle range") << 0 << qint64(1000) << qint64(151000) << 1000 << 150000;
    }

    void rangedTransferAppends()
    {
        QFETCH(int, present);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, first);
        QFETCH(int, count);
        const QString target = freshTarget();
        // With nothing present the file is not created at all, so those rows also check that the
        // client creates its target.
        if (present > 0)
            writeFile(target, m_content.left(present));
        VYClientDownload client(m_server->url(QStringLiteral("/trickle.bin")));
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, start, target, end), 0);

        QCOMPARE(transfer.ends, 1);
        QVERIFY(transfer.errors.isEmpty());
        // Even the whole file is answered with 206, since a start of 0 also sends a Range header,
        // bytes=0-.
        QCOMPARE(transfer.finishedCode, 206);
        QCOMPARE(transfer.finishedVyCode, 0);
        QVERIFY(transfer.progress.size() > 1);
        QCOMPARE(transfer.progressSum(), qlonglong(count));
        // For the resumed row this is 100000 bytes already present plus 200000 from offset 100000,
        // which is the complete content.
        QCOMPARE(readFile(target), m_content.left(present) + m_content.mid(first, count));
    }

    // A body that goes quiet after some data is reported through vyFinished with the HTTP status
    // and -100 as second code, not through vyError. A receiver therefore has to look at both codes
    // before it takes the file as complete.
    void midBodyStallEndsOverTimeAndKeepsBytes()
    {
        VYLogCapture log;
        VYTestHttpServer::Behaviour stall;
        stall.stallAfterBytes = 40000;
        m_server->setBehaviour(QStringLiteral("/stall.bin"), stall);
        m_server->addFile(QStringLiteral("/stall.bin"), m_content);
        const QString url = m_server->url(QStringLiteral("/stall.bin"));
        const QString target = freshTarget();
        writeFile(target, m_content.left(1000));
        VYClientDownload client(url);
        Transfer transfer;
        QElapsedTimer clock;
        clock.start();

        QCOMPARE(runTransfer(client, transfer, 1000, target, 0), 0);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.finishedCode, 206);
        QCOMPARE(transfer.finishedVyCode, -100);
        QVERIFY(clock.elapsed() >= kStallMs);
        QCOMPARE(transfer.progressSum(), qlonglong(40000));
        // 1000 bytes were there and 40000 arrived before the stall, so the file ends at 41000 and
        // a resume can start there.
        QCOMPARE(readFile(target), m_content.left(41000));
        QVERIFY(log.contains(QStringLiteral("RequestOverTime url:%1").arg(url), 1));
        QVERIFY(log.contains(QStringLiteral("%1: receive data over time,need to break connection!!!").arg(url), 3));
    }

    // No answer at all is a passing failure: the part stays for the next resume.
    void silentServerTimesOutAndKeepsPart()
    {
        VYLogCapture log;
        const QString url = m_server->url(QStringLiteral("/silent"));
        const QString target = freshTarget();
        // Twelve bytes, matching the start of 12 below, as in a real resume.
        writeFile(target, "earlier part");
        Transfer transfer;
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block destroys the client before the checks, so the connection count at
            // the end is taken with the client gone.
            VYClientDownload client(url);
            QCOMPARE(runTransfer(client, transfer, 12, target, 0), 0);
        }

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.size(), 1);
        // No status line ever came, so there is no HTTP code to report. The text after the address
        // is Qt's wording for a cancelled reply.
        QCOMPARE(transfer.errors.first().first, -1);
        QCOMPARE(transfer.errors.first().second, QStringLiteral("%1,Operation canceled").arg(url));
        QVERIFY(clock.elapsed() >= kFirstDataMs);
        QCOMPARE(readFile(target), QByteArray("earlier part"));
        QVERIFY(log.contains(QStringLiteral("RequestTimeout url:%1").arg(url), 1));
        // Polled, because the server learns of the closed connection only through its own socket
        // events.
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    // An answer outside 200..299 that is no passing failure removes the target, with
    // what was there before.
    void failedAnswerRemovesTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << QStringLiteral("/missing.bin") << qint64(0) << 404 << QStringLiteral("Not Found");
        // The file has bytes 0 to 9, so a start of 10 is the first one that cannot be served. The
        // target goes even though it already held all ten bytes; a caller must not ask to resume a
        // complete file.
        QTest::newRow("416 past the end") << QStringLiteral("/small.bin") << qint64(10) << 416
                                          << QStringLiteral("Range Not Satisfiable");
    }

    void failedAnswerRemovesTarget()
    {
        QFETCH(QString, path);
        QFETCH(qint64, start);
        QFETCH(int, code);
        QFETCH(QString, reason);
        const QString url = m_server->url(path);
        const QString target = freshTarget();
        writeFile(target, "0123456789");
        VYClientDownload client(url);
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, start, target, 0), 0);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.size(), 1);
        QCOMPARE(transfer.errors.first().first, code);
        // The address appears twice: once as the client's prefix and once inside Qt's own error
        // text.
        QCOMPARE(transfer.errors.first().second,
                 QStringLiteral("%1,Error transferring %1 - server replied: %2").arg(url, reason));
        QVERIFY(!QFile::exists(target));
        // The error page is no part of the file: it counts as no progress.
        QVERIFY(transfer.progress.isEmpty());
    }

    // A passing failure keeps the part for a resume; a whole file sent for a later
    // part is wrong content: the part goes, and none of the body is written.
    void failedTransferKeepsOrDropsPart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("kept");
        // Registers a path that answers with the given status and returns that path, so a row can
        // set up the server and name its address in one expression. The data function runs before
        // the rows, so the paths exist in time.
        const auto answer = [this](const QString &path, int status) {
            VYTestHttpServer::Behaviour behaviour;
            behaviour.status = status;
            m_server->addFile(path, m_content);
            m_server->setBehaviour(path, behaviour);
            return path;
        };
        // Of the statuses tried here, 503, 500, 408 and 429 can pass by themselves and keep the
        // part; 403 is final and drops it.
        QTest::newRow("503") << answer("/unavailable.bin", 503) << 503 << true;
        QTest::newRow("500") << answer("/fault.bin", 500) << 500 << true;
        QTest::newRow("408") << answer("/timeout.bin", 408) << 408 << true;
        QTest::newRow("429") << answer("/busy.bin", 429) << 429 << true;
        QTest::newRow("403") << answer("/forbidden.bin", 403) << 403 << false;
        VYTestHttpServer::Behaviour hangUp;
        hangUp.dropWithoutAnswer = true;
        m_server->setBehaviour(QStringLiteral("/hangup.bin"), hangUp);
        QTest::newRow("closed without answer") << QStringLiteral("/hangup.bin") << int(VYHttpNoStatus) << true;
        VYTestHttpServer::Behaviour wholeFile;
        // The body would begin at byte 0 although byte 1000 was asked for. Appending it would put
        // the file's beginning behind the part, so the client has to recognise this before
        // writing.
        wholeFile.ignoreRange = true;
        m_server->addFile(QStringLiteral("/norange.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/norange.bin"), wholeFile);
        QTest::newRow("200 ignoring the range") << QStringLiteral("/norange.bin") << int(VYHttpRangeIgnored) << false;
    }

    void failedTransferKeepsOrDropsPart()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(bool, kept);
        const QString target = freshTarget();
        writeFile(target, m_content.left(1000));
        VYClientDownload client(m_server->url(path));
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, 1000, target, 0), 0);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.size(), 1);
        QCOMPARE(transfer.errors.first().first, code);
        // The status paths do send a body or error page, but none of it may be counted, or a
        // progress display would run ahead of the file.
        QVERIFY(transfer.progress.isEmpty());
        if (kept)
            QCOMPARE(readFile(target), m_content.left(1000));
        else
            QVERIFY(!QFile::exists(target));
    }

    // A 2xx answer cut short is no finished transfer: it fails, and the bytes that
    // came stay after the part for the next resume.
    void successCutShortFailsAndKeepsBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bytes");
        VYTestHttpServer::Behaviour dropped;
        dropped.dropAfterBytes = 1000;
        m_server->addFile(QStringLiteral("/dropped.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/dropped.bin"), dropped);
        QTest::newRow("connection dropped after 1000 bytes") << QStringLiteral("/dropped.bin") << qint64(1000);
        VYTestHttpServer::Behaviour mute;
        // The header arrives with a success status and then no body byte, which differs from the
        // silent path, where not even a header comes.
        mute.stallAfterBytes = 0;
        m_server->addFile(QStringLiteral("/mute.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/mute.bin"), mute);
        QTest::newRow("header, then silence") << QStringLiteral("/mute.bin") << qint64(0);
        VYTestHttpServer::Behaviour unsized;
        // Without a Content-Length the closed connection looks like a regular end of the body.
        // Only the expected byte count shows that 299500 - 3000 = 296500 bytes are absent.
        unsized.omitContentLength = true;
        unsized.dropAfterBytes = 3000;
        m_server->addFile(QStringLiteral("/unsized.bin"), m_content);
        m_server->setBehaviour(QStringLiteral("/unsized.bin"), unsized);
        QTest::newRow("no length, ended early") << QStringLiteral("/unsized.bin") << qint64(3000);
    }

    void successCutShortFailsAndKeepsBytes()
    {
        QFETCH(QString, path);
        QFETCH(qint64, bytes);
        const QString target = freshTarget();
        writeFile(target, m_content.left(500));
        VYClientDownload client(m_server->url(path));
        // The expected count covers what is still to come and not the whole file: 300000 - 500 =
        // 299500.
        client.setExpectedBytes(m_content.size() - 500);
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, 500, target, 0), 0);

        QCOMPARE(transfer.ends, 1);
        // Still the initial value, so vyFinished did not come in addition to the error.
        QCOMPARE(transfer.finishedCode, INT_MIN);
        QCOMPARE(transfer.errors.size(), 1);
        // The server did answer with success, yet the error carries the no-status code, so a
        // receiver cannot mistake the cut transfer for a 2xx result.
        QCOMPARE(transfer.errors.first().first, int(VYHttpNoStatus));
        QCOMPARE(transfer.progressSum(), bytes);
        // Part and new bytes together: in the first row 500 + 1000 = 1500.
        QCOMPARE(readFile(target), m_content.left(int(500 + bytes)));
    }

    // A server that sends far more than the file can hold: the transfer stops once it
    // passes the expected bytes, and the part (wrong content) goes.
    void bytesPastTheExpectedSizeFail_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::newRow("from the start") << qint64(0);
        QTest::newRow("resumed") << qint64(1000);
    }

    void bytesPastTheExpectedSizeFail()
    {
        QFETCH(qint64, start);
        // The size the caller believes in. The server offers 8 MiB instead, so the limit is passed
        // early in the body.
        const qint64 listedSize = 100000;
        m_server->addFile(QStringLiteral("/oversized.bin"), patternBytes(8 * 1024 * 1024));
        const QString target = freshTarget();
        writeFile(target, m_content.left(int(start)));
        VYClientDownload client(m_server->url(QStringLiteral("/oversized.bin")));
        // For the resumed row 100000 - 1000 = 99000 bytes may still come. Passing the full size
        // would let the file grow past its listed size by the length of the part.
        client.setExpectedBytes(listedSize - start);
        Transfer transfer;
        // The file is gone when the transfer has ended, so its size is sampled at each progress
        // report to show that it did not exceed the listed size in between.
        qint64 largest = 0;
        connect(&client, &VYClientDownload::vyProgress, &m_receiver,
                [&] { largest = qMax(largest, QFileInfo(target).size()); });

        QCOMPARE(runTransfer(client, transfer, start, target, 0), 0);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.size(), 1);
        QCOMPARE(transfer.errors.first().first, int(VYHttpTooMuchData));
        QVERIFY2(transfer.progressSum() <= listedSize - start, qPrintable(QString::number(transfer.progressSum())));
        QVERIFY(largest <= listedSize);
        QVERIFY(!QFile::exists(target));
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    // A full disk ends the transfer at once, as its own fault, and keeps the part.
    void fullDiskStopsTheTransfer()
    {
        const QString target = freshTarget();
        writeFile(target, m_content.left(100));
        VYClientDownload client(m_server->url(QStringLiteral("/crawl.bin")));
        Transfer transfer;
        VYPlatformFile::setWriteFunction(&failWithNoSpace);
        QElapsedTimer clock;
        clock.start();

        // The result is kept and compared only after the write function is reset. A failing
        // QCOMPARE returns from the test at once and would leave the failing function in place for
        // later tests.
        const int started = runTransfer(client, transfer, 100, target, 0);
        VYPlatformFile::setWriteFunction(nullptr);

        QCOMPARE(started, 0);
        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.size(), 1);
        QCOMPARE(transfer.errors.first().first, int(VYHttpDiskFull));
        QVERIFY(transfer.progress.isEmpty());
        QCOMPARE(readFile(target), m_content.left(100));
        // Stopped at the first chunk: the whole crawl would take over 3 s.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    void abortInClientThreadReportsNothing()
    {
        const QString target = freshTarget();
        VYClientDownload client(m_server->url(QStringLiteral("/crawl.bin")));
        client.setWatchdogInterval(kWatchdogMs);
        Transfer transfer;
        transfer.watch(&client, &m_receiver);
        // Connected after the recorder, and Qt calls slots in the order of connection, so the
        // first chunk is recorded before the abort. The abort then runs inside the client's own
        // progress signal.
        connect(&client, &VYClientDownload::vyProgress, &m_receiver, [&client] { client.abort(); });

        QCOMPARE(client.download(0, target, 0), 0);
        QTRY_VERIFY(!transfer.progress.isEmpty());
        // Longer than the stall limit, so a watchdog that kept running after the abort would show
        // itself as an end.
        QTest::qWait(kStallMs + 300);

        QCOMPARE(transfer.ends, 0);
        QCOMPARE(transfer.progress.size(), 1);
        QCOMPARE(readFile(target), m_content.left(int(transfer.progressSum())));
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    // abort() from another thread runs in the client's own thread: no foreign-thread
    // timer or socket use, no report, the bytes so far kept.
    void abortFromAnotherThreadReportsNothing()
    {
        const QString target = freshTarget();
        QThread worker;
        worker.start();
        auto *client = new VYClientDownload(m_server->url(QStringLiteral("/crawl.bin")));
        // Set while the client still belongs to this thread. The client has no parent, which
        // moveToThread requires.
        client->setWatchdogInterval(kWatchdogMs);
        client->moveToThread(&worker);
        Transfer transfer;
        transfer.watch(client, &m_receiver);
        int started = INT_MIN;
        // Runs download in the worker while this thread waits, so the local variables captured by
        // reference remain valid and started is set on return. With a client in this thread the
        // call would block forever.
        QMetaObject::invokeMethod(client, [&] { started = client->download(0, target, 0); }, Qt::BlockingQueuedConnection);
        QCOMPARE(started, 0);
        QTRY_VERIFY(!transfer.progress.isEmpty());
        g_threadWarnings.clear();
        // Installed just around the abort and the wait that follows, so warnings from setting up
        // or tearing down do not count.
        const QtMessageHandler previous = qInstallMessageHandler(collectThreadWarnings);

        client->abort();
        QTest::qWait(kStallMs + 300);
        qInstallMessageHandler(previous);
        // Deleted in its own thread, where its timers and sockets belong. This has to happen
        // before quit(), since an ended event loop would leave the blocking call waiting.
        QMetaObject::invokeMethod(client, [client] { delete client; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        // Without this the sum below could lack chunks that are already in the file.
        QCoreApplication::sendPostedEvents();  // progress the ended worker queued to this thread

        QVERIFY2(g_threadWarnings.isEmpty(), qPrintable(g_threadWarnings.join('\n')));
        QCOMPARE(transfer.ends, 0);
        QVERIFY(transfer.progressSum() < m_content.size());
        QCOMPARE(readFile(target), m_content.left(int(transfer.progressSum())));
    }

    // A receiver may delete the client from its end handler.
    void receiverMayDeleteClientOnEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("finished") << QStringLiteral("/small.bin");
        QTest::newRow("timed out") << QStringLiteral("/silent");
    }

    void receiverMayDeleteClientOnEnd()
    {
        QFETCH(QString, path);
        auto *client = new VYClientDownload(m_server->url(path));
        client->setWatchdogInterval(kWatchdogMs);
        // Turns null when the client is destroyed; the raw pointer could not tell.
        QPointer<VYClientDownload> alive(client);
        int ends = 0;
        // Sender and receiver share a thread, so this runs inside the client's emit and the object
        // is gone when the emit returns. The client must not touch its members after reporting an
        // end.
        connect(client, &VYClientDownload::vyFinished, &m_receiver, [&ends, client] { ++ends; delete client; });
        connect(client, &VYClientDownload::vyError, &m_receiver, [&ends, client] { ++ends; delete client; });

        QCOMPARE(client->download(0, freshTarget(), 0), 0);

        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
        QTest::qWait(50);
        QCOMPARE(ends, 1);
    }

    void missingFolderGivesOpenError()
    {
        m_server->clearRequests();
        const QString target = m_folder + QStringLiteral("/no-such-folder/file.bin");
        VYClientDownload client(m_server->url(QStringLiteral("/small.bin")));
        Transfer transfer;

        // The failure is told twice, by the return value and by one vyError that came before or
        // shortly after it. A caller that reacts to both would handle it double.
        QCOMPARE(runTransfer(client, transfer, 0, target, 0), -2);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.first().first, -1);
        QCOMPARE(transfer.errors.first().second, QStringLiteral("open file error:%1").arg(target));
        QCOMPARE(client.openErrorCode(), ENOENT);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/no-such-folder")));
    }

    // A link in the target's place is never written through: open error, no request,
    // the file it points at and the link itself unchanged.
    void linkAsTargetGivesOpenError()
    {
        m_server->clearRequests();
        const QString outside = freshTarget();
        writeFile(outside, "someone else's");
        const QString target = freshTarget();
        // Makes target a symbolic link to outside. A plain open for appending would follow it and
        // change the other file.
        QVERIFY(QFile::link(outside, target));
        VYClientDownload client(m_server->url(QStringLiteral("/small.bin")));
        Transfer transfer;

        QCOMPARE(runTransfer(client, transfer, 0, target, 0), -2);

        QCOMPARE(transfer.ends, 1);
        QCOMPARE(transfer.errors.first().second, QStringLiteral("open file error:%1").arg(target));
        // The code open() gives for a symbolic link when told not to follow it.
        QCOMPARE(client.openErrorCode(), ELOOP);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(readFile(outside), QByteArray("someone else's"));
        QCOMPARE(QFileInfo(target).symLinkTarget(), outside);
    }

    // Only http and https: any other address, above all a local file, is refused
    // before the target is touched.
    void refusedAddressLeavesTargetAlone_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<QString>("error");  // start of the error text; null: no signal
        const QString source = m_folder + QStringLiteral("/source.txt");
        QTest::newRow("file url") << QUrl::fromLocalFile(source).toString() << true
                                  << QStringLiteral("unsupported url scheme:file");
        // A bare path is expected to be refused as scheme file, just like the explicit file URL
        // above.
        QTest::newRow("plain path") << source << true << QStringLiteral("unsupported url scheme:file");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/file.bin") << true
                             << QStringLiteral("unsupported url scheme:ftp");
        QTest::newRow("data url") << QStringLiteral("data:text/plain,secret") << true
                                  << QStringLiteral("unsupported url scheme:data");
        QTest::newRow("address not valid") << QStringLiteral("[::1]:x") << true << QStringLiteral("");
        QTest::newRow("empty address") << QString() << true << QString();
        QTest::newRow("empty target") << m_server->url(QStringLiteral("/small.bin")) << false << QString();
    }

    void refusedAddressLeavesTargetAlone()
    {
        QFETCH(QString, url);
        QFETCH(bool, withTarget);
        QFETCH(QString, error);
        // The source really exists and can be read, so the refusal cannot come from an absent
        // file.
        writeFile(m_folder + QStringLiteral("/source.txt"), "local secret");
        const QString target = freshTarget();
        writeFile(target, "present");
        m_server->clearRequests();
        VYClientDownload client(url);
        Transfer transfer;

        // The start of 7 equals the size of "present", so an accepted address would append to the
        // target and be noticed.
        QCOMPARE(runTransfer(client, transfer, 7, withTarget ? target : QString(), 0), -1);

        QCOMPARE(transfer.ends, error.isNull() ? 0 : 1);
        if (!error.isNull()) {
            QCOMPARE(transfer.errors.first().first, -1);
            const QString text = transfer.errors.first().second;
            // An empty expectation needs its own comparison, because startsWith with an empty text
            // accepts any text.
            QVERIFY2(error.isEmpty() ? text.isEmpty() : text.startsWith(error), qPrintable(text));
        }
        QCOMPARE(readFile(target), QByteArray("present"));
        QCOMPARE(m_server->requestCount(), 0);
    }
};

// Needs an application object for the event loop but no GUI. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstVYClientDownload)
#include "tst_vyclientdownload.moc"
