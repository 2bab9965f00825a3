#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A local HTTP/1.1 server for network tests, on 127.0.0.1 at a random port. It runs
// in a thread of its own, so a test may block while it answers, and every method may
// be called from any thread. Each answer closes its connection.
//
// Paths are scripted: addFile() gives a path its bytes (GET answers 200, or 206 with
// "Content-Range" for a "Range" request, 416 for a range past the end), setBehaviour()
// bends the answer (status, delays, trickle, stall, drop, silence, endless body). A path with
// neither answers 404. Every complete request is logged for assertions.
class VYTestHttpServer
{
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    struct Behaviour
    {
        int status = 0;                 // 0: 200, or 206 / 416 for a "Range" request
        bool ignoreRange = false;       // answer a "Range" request with 200 and the whole body
        HeaderList headers;             // extra answer headers, e.g. "Location"
        bool omitContentLength = false; // the body then ends with the connection
        int headerDelayMs = 0;          // wait this long before the status line
        int chunkBytes = 0;             // trickle: send the body in pieces of this size,
        int chunkIntervalMs = 0;        //          one piece every interval
        qint64 stallAfterBytes = -1;    // after this many body bytes send nothing more, keep the connection
        qint64 dropAfterBytes = -1;     // after this many body bytes close the connection
        bool silent = false;            // read the request, never answer, keep the connection
        bool dropWithoutAnswer = false; // read the request, close the connection without a word
        bool endless = false;           // after the body, filler bytes until the client closes (no length)
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;  // as sent: path and query
        QByteArray path;    // without the query
        HeaderList headers; // in the order received
        QByteArray body;
        // When the server had read it, in ms of a monotonic clock (QElapsedTimer's
        // msecsSinceReference), before it answered.
        qint64 receivedAtMs = 0;

        // The first value of a header (name case-insensitive); null when absent.
        QByteArray header(const QByteArray &name) const;
        QList<QByteArray> headerNames() const;
    };

    VYTestHttpServer();
    ~VYTestHttpServer();
    VYTestHttpServer(const VYTestHttpServer &) = delete;
    VYTestHttpServer &operator=(const VYTestHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by path (which starts with "/").
    QString url(const QString &path) const;

    void addFile(const QString &path, const QByteArray &bytes);
    void setBehaviour(const QString &path, const Behaviour &behaviour);
    void clearBehaviour(const QString &path);

    QList<Request> requests() const;
    QList<Request> requests(const QString &path) const;
    int requestCount() const;
    void clearRequests();

    // Connections accepted so far, and those the client has not yet closed.
    int connectionCount() const;
    int openConnectionCount() const;

private:
    class Core;
    std::unique_ptr<Core> m_core;
};
