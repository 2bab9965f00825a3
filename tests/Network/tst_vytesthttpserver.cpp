/*
 * Sends hand-written requests over loopback to one HTTP server and checks the raw bytes of its
 * answers, its request log and the faults it plays on demand. The server is started before the
 * first test and shared by all of them, so files and behaviours stay set for their paths; tests
 * that count requests clear the log first. Requests go through exchange(), which blocks this
 * thread without running its event loop, so the server has to do its work on another thread.
 */
#include "support/VYTestHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {
struct Exchange
{
    // Status line and headers, including the line end of the last header, so that any header can
    // be matched together with its "\r\n". Holds everything received if no blank line came.
    QByteArray head;
    QByteArray body;
    bool closed = false;  // the server closed the connection
};

// Sends raw bytes and collects the answer until the server closes the connection or
// nothing more comes for quietMs.
Exchange exchange(quint16 port, const QByteArray &request, int quietMs = 2000)
{
    Exchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Without a connection the result stays empty with closed false, which looks like a silent
    // server; silenceAndHangUp() tells them apart by the request count.
    if (!socket.waitForConnected(5000))
        return result;
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray all;
    // quietMs limits each wait, not the whole exchange: every arrival starts it anew. The loop
    // also ends as soon as the server closes.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(quietMs))
        all += socket.readAll();
    // Takes what may still be buffered when the loop ended because the connection closed.
    all += socket.readAll();
    result.closed = socket.state() != QAbstractSocket::ConnectedState;
    const int split = all.indexOf("\r\n\r\n");
    // For "A: 1\r\n\r\nxy" split is 4: the head keeps 6 bytes, "A: 1\r\n", and the body starts at
    // 8 with "xy".
    result.head = split < 0 ? all : all.left(split + 2);
    result.body = split < 0 ? QByteArray() : all.mid(split + 4);
    return result;
}

// Each line in extraHeaders must bring its own "\r\n", because the last one added here is the
// blank line that ends the head.
QByteArray get(const QByteArray &path, const QByteArray &extraHeaders = QByteArray())
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}
}

// Qt Test runs the slots in the order declared, and a slot with a _data partner once for each row.
class TstVYTestHttpServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestHttpServer> m_server;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<VYTestHttpServer>();
        QVERIFY(m_server->isListening());
        QVERIFY(m_server->url(QStringLiteral("/a")).startsWith(QStringLiteral("http://127.0.0.1:")));
        m_server->addFile(QStringLiteral("/ten"), "0123456789");
        // Same bytes as "/ten", so that a different answer to the same range can come only from
        // ignoreRange.
        m_server->addFile(QStringLiteral("/whole"), "0123456789");
        VYTestHttpServer::Behaviour whole;
        whole.ignoreRange = true;
        m_server->setBehaviour(QStringLiteral("/whole"), whole);
        VYTestHttpServer::Behaviour unavailable;
        unavailable.status = 503;
        // No file is added for "/busy": the behaviour alone must be enough for an answer with its
        // status and an empty body.
        m_server->setBehaviour(QStringLiteral("/busy"), unavailable);
    }

    void cleanupTestCase()
    {
        m_server.reset();
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("whole") << QByteArray("/ten") << QByteArray() << QByteArray("HTTP/1.1 200 OK") << QByteArray()
                               << QByteArray("0123456789");
        // Offsets count from 0 and both ends are included: 2-5 is four bytes, "2345", out of 10.
        QTest::newRow("closed range") << QByteArray("/ten") << QByteArray("bytes=2-5")
                                      << QByteArray("HTTP/1.1 206 Partial Content") << QByteArray("bytes 2-5/10")
                                      << QByteArray("2345");
        QTest::newRow("open range") << QByteArray("/ten") << QByteArray("bytes=7-")
                                    << QByteArray("HTTP/1.1 206 Partial Content") << QByteArray("bytes 7-9/10")
                                    << QByteArray("789");
        // The end is cut to the last byte: 99 becomes 9, which leaves two bytes.
        QTest::newRow("end past the size") << QByteArray("/ten") << QByteArray("bytes=8-99")
                                           << QByteArray("HTTP/1.1 206 Partial Content") << QByteArray("bytes 8-9/10")
                                           << QByteArray("89");
        // The last valid offset is 9, so a range starting at 10 holds nothing, and the answer
        // gives just the size.
        QTest::newRow("past the end") << QByteArray("/ten") << QByteArray("bytes=10-")
                                      << QByteArray("HTTP/1.1 416 Range Not Satisfiable") << QByteArray("bytes */10")
                                      << QByteArray();
        QTest::newRow("range ignored") << QByteArray("/whole") << QByteArray("bytes=2-5")
                                       << QByteArray("HTTP/1.1 200 OK") << QByteArray() << QByteArray("0123456789");
        QTest::newRow("any status") << QByteArray("/busy") << QByteArray() << QByteArray("HTTP/1.1 503 Service Unavailable")
                                    << QByteArray() << QByteArray();
        QTest::newRow("unknown path") << QByteArray("/nothing") << QByteArray() << QByteArray("HTTP/1.1 404 Not Found")
                                      << QByteArray() << QByteArray("not found");
    }

    void answers()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, body);

        const Exchange answer =
            exchange(m_server->port(), get(path, range.isNull() ? QByteArray() : "Range: " + range + "\r\n"));

        // The server closes after each of these answers, which also spares exchange() its quiet
        // wait.
        QVERIFY(answer.closed);
        QVERIFY2(answer.head.startsWith(statusLine + "\r\n"), answer.head.constData());
        // The length is that of the bytes sent, not of the file: 4 for "bytes=2-5", 0 for an empty
        // body.
        QVERIFY(answer.head.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
        QCOMPARE(answer.head.contains("Content-Range: " + contentRange + "\r\n"), !contentRange.isNull());
        QCOMPARE(answer.body, body);
    }

    void logsEveryRequest()
    {
        // The rows of answers() have already logged requests, several of them for "/ten".
        m_server->clearRequests();
        // The header names are out of alphabetical order, so a log that sorted them would fail the
        // check below.
        exchange(m_server->port(), "POST /ten?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nB-Second: 2\r\nA-First: 1\r\n"
                                   "Content-Length: 5\r\n\r\nhello");

        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests(QStringLiteral("/ten")).size(), 1);
        const VYTestHttpServer::Request request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The target keeps the query while the path drops it, and requests() with an argument
        // looks up by path.
        QCOMPARE(request.target, QByteArray("/ten?x=1"));
        QCOMPARE(request.path, QByteArray("/ten"));
        QCOMPARE(request.body, QByteArray("hello"));
        QCOMPARE(request.headerNames(), (QList<QByteArray>{"Host", "B-Second", "A-First", "Content-Length"}));
        // Sent as "A-First": the lookup ignores case, though headerNames() keeps the spelling. A
        // header that was not sent gives a null value.
        QCOMPARE(request.header("a-first"), QByteArray("1"));
        QVERIFY(request.header("Missing").isNull());
    }

    void stallsAndDrops_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("closed");
        QTest::newRow("stall keeps the connection") << true << false;
        QTest::newRow("drop closes it") << false << true;
    }

    void stallsAndDrops()
    {
        QFETCH(bool, stall);
        QFETCH(bool, closed);
        // Made anew for each row, so the limit of the stall row is gone when the drop row sets its
        // own.
        VYTestHttpServer::Behaviour behaviour;
        (stall ? behaviour.stallAfterBytes : behaviour.dropAfterBytes) = 300000;
        m_server->addFile(QStringLiteral("/big"), QByteArray(1000000, 'b'));
        m_server->setBehaviour(QStringLiteral("/big"), behaviour);

        // The stall row ends through this 500 ms of quiet with the socket still connected, the
        // drop row through the server's close.
        const Exchange answer = exchange(m_server->port(), get("/big"), 500);

        // The head promises the full size although 300000 bytes follow; that is how a client can
        // tell that the body was cut short.
        QVERIFY(answer.head.contains("Content-Length: 1000000\r\n"));
        QCOMPARE(answer.body.size(), 300000);
        QCOMPARE(answer.closed, closed);
    }

    void delaysAndTrickles()
    {
        VYTestHttpServer::Behaviour slow;
        slow.headerDelayMs = 300;
        slow.chunkBytes = 3;
        slow.chunkIntervalMs = 100;
        m_server->addFile(QStringLiteral("/slow"), "abcdefghi");
        m_server->setBehaviour(QStringLiteral("/slow"), slow);
        QElapsedTimer clock;
        clock.start();

        const Exchange answer = exchange(m_server->port(), get("/slow"));

        // The nominal time is 300 + 2 * 100 = 500 ms; 480 leaves room for timers that fire a
        // little early. There is no upper bound, so a slow machine does not fail the test.
        QVERIFY(clock.elapsed() >= 480);  // 300 before the head, two intervals between three pieces
        QCOMPARE(answer.body, QByteArray("abcdefghi"));
        QVERIFY(answer.closed);
    }

    void silenceAndHangUp_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent keeps the connection") << true;
        QTest::newRow("hang up without answer") << false;
    }

    void silenceAndHangUp()
    {
        QFETCH(bool, silent);
        VYTestHttpServer::Behaviour behaviour;
        (silent ? behaviour.silent : behaviour.dropWithoutAnswer) = true;
        m_server->setBehaviour(QStringLiteral("/quiet"), behaviour);
        // The count below is for all paths and would include the row before.
        m_server->clearRequests();

        const Exchange answer = exchange(m_server->port(), get("/quiet"), 300);

        QVERIFY(answer.head.isEmpty());
        QCOMPARE(answer.closed, !silent);
        // A request is logged even when it gets no answer.
        QCOMPARE(m_server->requestCount(), 1);
        // The socket in exchange() was destroyed on return, but the server learns of that a little
        // later, so the count is polled.
        QTRY_COMPARE(m_server->openConnectionCount(), 0);  // ours has gone now
    }
};

QTEST_GUILESS_MAIN(TstVYTestHttpServer)
#include "tst_vytesthttpserver.moc"
