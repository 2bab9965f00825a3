/*
 * Checks the request thread and the client behind it against a local HTTP server: which error code
 * and text a request delivers, in which thread, and how often. Most tests go through runRequest,
 * which starts a thread that deletes itself, waits until it is gone and returns the collected
 * results. A completed or failed request must give exactly one result, a stopped or aborted one
 * none. The stop and abort tests do without runRequest, since they have to act while the request
 * is still waiting for its answer.
 */
#include "Network/VYClientRequest.h"
#include "Thread/VYRequestThread.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// One delivery of requestFinished. Tests keep a list of them, so a second delivery is seen and
// does not overwrite the first.
struct Result
{
    int error;
    QString data;
    // Taken inside the slot, so it shows where the receiver really ran and not where the signal
    // was emitted.
    QThread *deliveredOn;
};

// Qt warnings about objects touched from a foreign thread.
QStringList g_threadWarnings;

// Keeps only the thread warnings and swallows other messages while installed, so the previous
// handler has to be put back afterwards.
void collectThreadWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("another thread")))
        g_threadWarnings.append(message);
}

// An address where nothing listens.
QString refusingUrl()
{
    // Port 0 lets the system choose a free port. Once the probe is closed nothing listens there,
    // and a connection is refused at once instead of timing out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because a server that does not listen reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/doc").arg(port);
}
}

class TstVYClientRequest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    // Lives in the test thread, so a result emitted from the request thread is queued to that
    // thread's event loop.
    QObject m_receiver;

    // Runs one request thread the way every caller does and waits until it has
    // deleted itself; every result it delivered is in the list.
    QList<Result> runRequest(const std::function<void(VYRequestThread *)> &configure, int waitMs = 10000)
    {
        QList<Result> results;
        auto *thread = new VYRequestThread(nullptr);
        // Becomes null once the thread object is deleted, which is the sign that the request is
        // completely over.
        QPointer<VYRequestThread> alive(thread);
        // The thread object belongs to the creating thread, so the deletion is carried out by the
        // event loop of the wait below. Results queued before the thread ended are handled first,
        // so the list is complete when alive is null.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connect(thread, &VYRequestThread::requestFinished, &m_receiver, [&results](int error, const QString &data) {
            results.append({error, data, QThread::currentThread()});
        });
        // Address, headers and time-out are set before start(), while the new thread does not run
        // yet.
        configure(thread);
        thread->start();
        if (!QTest::qWaitFor([&] { return alive.isNull(); }, waitMs))
            qWarning("request thread still alive");
        return results;
    }

    // The default of -1 for the time-out is a negative value and so selects the class-wide
    // default, as timeoutSetting checks.
    QList<Result> runGet(const QString &url, int timeoutMs = -1, const QMap<QString, QString> *headers = nullptr)
    {
        return runRequest([&](VYRequestThread *thread) {
            thread->setTimeout(timeoutMs);
            // A failing QCOMPARE returns only from this lambda. The thread is still started and
            // cleaned up, and the test is marked as failed.
            QCOMPARE(thread->setGetRequest(url, headers), 0);
        });
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        m_server = std::make_unique<VYTestHttpServer>();
        QVERIFY(m_server->isListening());

        m_server->addFile(QStringLiteral("/doc"), QStringLiteral("{\"name\":\"Ashmoor \u00fc\"}").toUtf8());
        m_server->addFile(QStringLiteral("/empty"), QByteArray());
        VYTestHttpServer::Behaviour noContent;
        noContent.status = 204;
        m_server->setBehaviour(QStringLiteral("/nocontent"), noContent);
        VYTestHttpServer::Behaviour moved;
        moved.status = 302;
        // Points to a document that exists, so a client that followed the redirect would deliver 0
        // with a body instead of 302.
        moved.headers.append(qMakePair(QByteArray("Location"), m_server->url(QStringLiteral("/doc")).toUtf8()));
        m_server->setBehaviour(QStringLiteral("/moved"), moved);
        VYTestHttpServer::Behaviour broken;
        broken.status = 500;
        m_server->setBehaviour(QStringLiteral("/broken"), broken);
        VYTestHttpServer::Behaviour hangUp;
        hangUp.dropWithoutAnswer = true;
        m_server->setBehaviour(QStringLiteral("/hangup"), hangUp);
        m_server->addFile(QStringLiteral("/cut"), QByteArray(4000, 'x'));
        VYTestHttpServer::Behaviour cut;
        // The connection closes after 1000 of 4000 bytes, behind a success status.
        cut.dropAfterBytes = 1000;
        m_server->setBehaviour(QStringLiteral("/cut"), cut);
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        m_server->setBehaviour(QStringLiteral("/silent"), silent);
        // One byte over the limit, and the next path exactly at it, so the pair pins down the
        // boundary: 16777216 bytes pass, 16777217 do not.
        m_server->addFile(QStringLiteral("/huge"), QByteArray(VYClientRequest::kMaxDocumentBytes + 1, 'x'));
        m_server->addFile(QStringLiteral("/largest"), QByteArray(VYClientRequest::kMaxDocumentBytes, 'x'));
    }

    void cleanupTestCase()
    {
        m_server.reset();
    }

    // Success is error 0 with the body as text, and an HTTP failure gives the status as error.
    // Without a usable answer the error is -1 and the text says why.
    void resultFollowsStatus_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("exact");  // else data must only contain the text
        // What reaches the server: no retry and no redirect of ours. (The network layer
        // itself sends once more when a fresh connection closes without any answer.)
        QTest::addColumn<int>("requests");

        const QString missing = m_server->url(QStringLiteral("/missing"));
        const QString broken = m_server->url(QStringLiteral("/broken"));
        QTest::newRow("200 with body, UTF-8")
            << m_server->url(QStringLiteral("/doc")) << 0 << QStringLiteral("{\"name\":\"Ashmoor \u00fc\"}") << true << 1;
        QTest::newRow("200 empty body") << m_server->url(QStringLiteral("/empty")) << 0 << QString() << true << 1;
        QTest::newRow("204") << m_server->url(QStringLiteral("/nocontent")) << 0 << QString() << true << 1;
        QTest::newRow("404 with the network text")
            << missing << 404 << QStringLiteral("Error transferring %1 - server replied: Not Found").arg(missing) << true << 1;
        QTest::newRow("500 with the network text")
            << broken << 500
            << QStringLiteral("Error transferring %1 - server replied: Internal Server Error").arg(broken) << true << 1;
        // The status itself is the error: outside 2xx even an answer without any network error
        // counts as a failure.
        QTest::newRow("302 is not followed") << m_server->url(QStringLiteral("/moved")) << 302 << QString() << true << 1;
        QTest::newRow("no status: closed without answer")
            << m_server->url(QStringLiteral("/hangup")) << -1 << QStringLiteral("closed") << false << 2;
        QTest::newRow("no status: connection refused") << refusingUrl() << -1 << QStringLiteral("refused") << false << 0;
        // The 200 had already arrived, yet the error is -1 and none of the partial body is passed
        // on as a document.
        QTest::newRow("200 cut short is no success")
            << m_server->url(QStringLiteral("/cut")) << -1 << QStringLiteral("closed") << false << 1;
        QTest::newRow("document of 16 MiB") << m_server->url(QStringLiteral("/largest")) << 0
                                            << QString(VYClientRequest::kMaxDocumentBytes, 'x') << true << 1;
        QTest::newRow("document past 16 MiB is refused")
            << m_server->url(QStringLiteral("/huge")) << -1 << QStringLiteral("document larger than 16777216 bytes")
            << true << 1;
    }

    void resultFollowsStatus()
    {
        QFETCH(QString, url);
        QFETCH(int, error);
        QFETCH(QString, data);
        QFETCH(bool, exact);
        QFETCH(int, requests);
        // Paths are shared between tests, so the count below is right only with a list that starts
        // empty.
        m_server->clearRequests();

        const QList<Result> results = runGet(url);

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, error);
        if (exact)
            QCOMPARE(results.first().data, data);
        else
            QVERIFY2(results.first().data.contains(data, Qt::CaseInsensitive), qPrintable(results.first().data));
        QCOMPARE(results.first().deliveredOn, QThread::currentThread());
        QCOMPARE(m_server->requestCount(), requests);
    }

    void firstByteTimeoutClosesSilentRequest()
    {
        VYLogCapture log;
        const QString url = m_server->url(QStringLiteral("/silent"));
        QElapsedTimer clock;
        clock.start();

        const QList<Result> results = runGet(url, 300);

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, -1);
        QCOMPARE(results.first().data, QStringLiteral("Operation canceled"));
        // Slightly below 300, because Qt's coarse timers may fire up to 5 % early, here at 285 ms.
        QVERIFY(clock.elapsed() >= 280);
        QVERIFY(log.contains(QStringLiteral("RequestTimeout url:%1").arg(url), 1));
        QVERIFY(log.contains(QStringLiteral("exit VYRequestThread:%1").arg(url), 1));
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    // The time-out bounds only the wait for the first data: a first chunk just in time
    // and a body that takes several time-outs longer still complete.
    void lateFirstByteThenSlowBodyCompletes()
    {
        QByteArray body;
        // Builds 00000, 00001 and so on up to 00049, 250 bytes in all. The numbering makes a lost
        // or swapped piece visible in the comparison.
        for (int i = 0; i < 50; ++i)
            body += QByteArray::number(i).rightJustified(5, '0');
        m_server->addFile(QStringLiteral("/slow"), body);
        VYTestHttpServer::Behaviour slow;
        // 200 ms until the header lies within the 800 ms limit. The body then takes 25 chunks of
        // 10 bytes at 100 ms each, about 2.5 s, so a limit on the whole request would cut it off.
        slow.headerDelayMs = 200;
        slow.chunkBytes = 10;
        slow.chunkIntervalMs = 100;
        m_server->setBehaviour(QStringLiteral("/slow"), slow);
        QElapsedTimer clock;
        clock.start();

        const QList<Result> results = runGet(m_server->url(QStringLiteral("/slow")), 800);

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, 0);
        QCOMPARE(results.first().data, QString::fromLatin1(body));
        // 24 pauses of 100 ms between 25 chunks, or three times the limit. It confirms that the
        // server really was slow.
        QVERIFY(clock.elapsed() >= 2400);
    }

    void timeoutSetting_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        QTest::newRow("not set: default") << false << 0 << 300;
        QTest::newRow("negative: default") << true << -5 << 300;
        QTest::newRow("explicit") << true << 2000 << 2000;
    }

    void timeoutSetting()
    {
        QFETCH(bool, set);
        QFETCH(int, given);
        QFETCH(int, expected);
        // The default is static and applies to all request threads, so the changed value must not
        // outlive this test.
        const int savedDefault = VYRequestThread::s_defaultTimeoutMs;
        VYRequestThread::s_defaultTimeoutMs = 300;
        QElapsedTimer clock;
        clock.start();

        // For the first row setTimeout is not called at all, which keeps the unset case apart from
        // a negative value.
        const QList<Result> results = runRequest([&](VYRequestThread *thread) {
            if (set)
                thread->setTimeout(given);
            thread->setGetRequest(m_server->url(QStringLiteral("/silent")), nullptr);
        });
        const qint64 elapsed = clock.elapsed();
        // Put back before the first check, since a failing QCOMPARE would leave the test without
        // restoring it.
        VYRequestThread::s_defaultTimeoutMs = savedDefault;

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, -1);
        // For 300 ms the lower bound is 282 and for 2000 ms it is 1880, so the explicit row would
        // fail if the default were used instead.
        QVERIFY2(elapsed >= expected * 94 / 100, qPrintable(QString::number(elapsed)));  // coarse timers fire up to 5 % early
        // The allowance of 1.5 s covers thread start, clean-up and a busy machine.
        QVERIFY2(elapsed < expected + 1500, qPrintable(QString::number(elapsed)));
    }

    void postSendsHeadersInKeyOrder()
    {
        m_server->clearRequests();
        // Listed out of order on purpose: QMap iterates by key, so Authorization, Content-Type,
        // X-Zeta is the order expected on the wire.
        const QMap<QString, QString> headers{{QStringLiteral("X-Zeta"), QStringLiteral("\u00fcber")},
                                             {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                             {QStringLiteral("Authorization"), QStringLiteral("Bearer token")}};
        const QString body = QStringLiteral("{\"event\":\"\u00e4\"}");

        // Body and headers are passed by pointer. Both are locals that outlive runRequest, which
        // returns after the thread is gone.
        const QList<Result> results = runRequest([&](VYRequestThread *thread) {
            QCOMPARE(thread->setPostRequest(m_server->url(QStringLiteral("/doc")), &body, &headers), 0);
        });

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, 0);
        QCOMPARE(m_server->requestCount(), 1);
        const VYTestHttpServer::Request request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body.toUtf8());
        QList<QByteArray> ours;
        // The network layer adds headers of its own, such as Host, so the names are filtered
        // before the order is compared.
        for (const QByteArray &name : request.headerNames()) {
            if (headers.contains(QString::fromLatin1(name)))
                ours.append(name);
        }
        QCOMPARE(ours, (QList<QByteArray>{"Authorization", "Content-Type", "X-Zeta"}));
        // The value has to arrive as UTF-8, with two bytes for the first letter, and not as
        // Latin-1.
        QCOMPARE(request.header("X-Zeta"), QStringLiteral("\u00fcber").toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void postBody_data()
    {
        QTest::addColumn<bool>("nullBody");
        QTest::addColumn<QString>("body");
        QTest::newRow("null body") << true << QString();
        QTest::newRow("empty body") << false << QString();
        QTest::newRow("text body") << false << QStringLiteral("a=1&b=\u00e9");
    }

    void postBody()
    {
        QFETCH(bool, nullBody);
        QFETCH(QString, body);
        m_server->clearRequests();
        const QMap<QString, QString> headers{{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}};

        const QList<Result> results = runRequest([&](VYRequestThread *thread) {
            // A null pointer and an empty string are different inputs but must look the same to
            // the server: a POST with an empty body.
            thread->setPostRequest(m_server->url(QStringLiteral("/doc")), nullBody ? nullptr : &body, &headers);
        });

        QCOMPARE(results.size(), 1);
        QCOMPARE(m_server->requestCount(), 1);
        const VYTestHttpServer::Request request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body.toUtf8());
        // The length counts bytes and not characters: the text row has 7 characters but 8 bytes in
        // UTF-8. For the empty bodies the header must still be there, with 0.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(body.toUtf8().size()));
    }

    void emptyUrlIsRefusedAndChangesNothing()
    {
        m_server->clearRequests();
        const QString body = QStringLiteral("kept");
        const QMap<QString, QString> headers{{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}};

        const QList<Result> results = runRequest([&](VYRequestThread *thread) {
            // The one valid request comes first. The three refused calls after it return -1 and
            // must leave address, method and body as they are, so exactly this POST goes out.
            QCOMPARE(thread->setPostRequest(m_server->url(QStringLiteral("/doc")), &body, &headers), 0);
            QCOMPARE(thread->setGetRequest(QString(), nullptr), -1);
            QCOMPARE(thread->setGetRequest(QStringLiteral(""), nullptr), -1);
            QCOMPARE(thread->setPostRequest(QString(), nullptr, nullptr), -1);
        });

        QCOMPARE(results.size(), 1);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("POST"));
        QCOMPARE(m_server->requests().first().body, QByteArray("kept"));
    }

    // A request that never goes out delivers exactly one result: a receiver that frees
    // its data on the result must not get a second one.
    void unsentRequestDeliversOneResult_data()
    {
        QTest::addColumn<bool>("configure");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("data");
        // The thread is started without any address, and the failure is delivered as a result just
        // as for a request that was sent.
        QTest::newRow("no address configured") << false << QString() << QStringLiteral("null of url");
        // The setter accepts this text and returns 0, since it refuses only an empty address. The
        // failure appears later, when the thread runs, so callers must wait for the result too.
        QTest::newRow("address not valid") << true << QStringLiteral("[::1]:x") << QString();
    }

    void unsentRequestDeliversOneResult()
    {
        QFETCH(bool, configure);
        QFETCH(QString, url);
        QFETCH(QString, data);
        m_server->clearRequests();

        const QList<Result> results = runRequest([&](VYRequestThread *thread) {
            if (configure)
                QCOMPARE(thread->setGetRequest(url, nullptr), 0);
        });

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().error, -1);
        QCOMPARE(results.first().data, data);
        QCOMPARE(results.first().deliveredOn, QThread::currentThread());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // stopRequest from the creating thread: the abort runs in the request thread, no
    // result follows and the thread ends and deletes itself.
    void stopRequestDeliversNothing()
    {
        VYLogCapture log;
        m_server->clearRequests();
        const QString url = m_server->url(QStringLiteral("/silent"));
        g_threadWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectThreadWarnings);

        QList<Result> results;
        // Built by hand because stopRequest has to be called between start and end, where
        // runRequest offers no hook.
        auto *thread = new VYRequestThread(nullptr);
        QPointer<VYRequestThread> alive(thread);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connect(thread, &VYRequestThread::requestFinished, &m_receiver,
                [&results](int error, const QString &data) { results.append({error, data, QThread::currentThread()}); });
        thread->setGetRequest(url, nullptr);
        thread->start();
        // Stops only after the request has reached the server. The silent path keeps it open, so
        // the abort meets a request in flight and not one still starting.
        QTRY_COMPARE(m_server->requestCount(), 1);
        thread->stopRequest();
        QTRY_VERIFY(alive.isNull());
        // Time for a late result to be delivered; without it the empty list would prove little.
        QTest::qWait(200);
        qInstallMessageHandler(previous);

        QVERIFY(results.isEmpty());
        QVERIFY2(g_threadWarnings.isEmpty(), qPrintable(g_threadWarnings.join('\n')));
        QVERIFY(log.contains(QStringLiteral("%1, request aborted!!!").arg(url), 1));
        QVERIFY(log.contains(QStringLiteral("exit VYRequestThread:%1").arg(url), 1));
    }

    // Uses the client directly, without a request thread, so abort() is called in the thread that
    // owns it.
    void clientAbortInItsThreadDeliversNothing()
    {
        m_server->clearRequests();
        VYClientRequest client(m_server->url(QStringLiteral("/silent")));
        int finishedCount = 0;
        connect(&client, &VYClientRequest::vyFinished, &m_receiver, [&finishedCount] { ++finishedCount; });
        // The 10 s limit is far longer than the 200 ms wait below, so the time-out cannot end the
        // request in place of the abort.
        QCOMPARE(client.get(nullptr, 10000), 0);
        QTRY_COMPARE(m_server->requestCount(), 1);

        client.abort();
        QTest::qWait(200);

        QCOMPARE(finishedCount, 0);
        // The abort must also close the socket. The server sees that a little later, hence the
        // polling.
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }
};

// The event loop needs only a core application. The moc output follows because the Q_OBJECT class
// stands in this source file.
QTEST_GUILESS_MAIN(TstVYClientRequest)
#include "tst_vyclientrequest.moc"
