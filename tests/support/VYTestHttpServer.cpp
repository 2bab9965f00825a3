/*
 * Runs a scripted HTTP server in a worker thread. Each accepted socket gets a shared Connection;
 * its bytes gather until a whole request can be parsed, then an answer is built from the path's
 * script and pumped out in pieces. Socket work stays in the server thread, while scripts, the
 * request log and the counters are shared with callers under one mutex. An answer carries its own
 * copy of the Behaviour, so changing a script affects only requests parsed later.
 */
#include "support/VYTestHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
// The largest single write when no chunk size is set, and the size of the filler block.
constexpr qint64 kPieceBytes = 256 * 1024;
// Unchunked sending pauses above this backlog, so an endless body to a slow reader does not fill
// the memory.
constexpr qint64 kMaxPendingBytes = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// HTTP ends these answers at the blank line, so buildAnswer() gives them neither a body nor a
// Content-Length.
bool statusHasNoBody(int status)
{
    return status == 204 || status == 304 || (status >= 100 && status < 200);
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a body of size bytes. False when the
// header is not one such range; unsatisfiable is set when it lies past the end.
bool parseRange(const QByteArray &value, qint64 size, qint64 *first, qint64 *last, bool *unsatisfiable)
{
    *unsatisfiable = false;
    const QByteArray text = value.trimmed();
    // Several ranges in one header count as no range, and buildAnswer() then keeps the whole body.
    if (!text.startsWith("bytes=") || text.contains(','))
        return false;
    const QByteArray range = text.mid(6);
    const int dash = range.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray from = range.left(dash).trimmed();
    const QByteArray to = range.mid(dash + 1).trimmed();
    bool ok = true;
    // The last n bytes: of 100 bytes, "-30" gives 70 to 99, and "-500" is cut to 0 to 99. "-" and
    // "-0" are refused.
    if (from.isEmpty()) {
        const qint64 suffix = to.toLongLong(&ok);
        if (!ok || suffix <= 0)
            return false;
        *first = std::max<qint64>(0, size - suffix);
        *last = size - 1;
    } else {
        *first = from.toLongLong(&ok);
        if (!ok)
            return false;
        *last = size - 1;
        // An end past the body is cut to its last byte: "90-500" of 100 bytes gives 90 to 99.
        if (!to.isEmpty()) {
            *last = std::min(to.toLongLong(&ok), size - 1);
            if (!ok)
                return false;
        }
    }
    *unsatisfiable = *first >= size || *first > *last;
    // True also for an unsatisfiable range, such as "100-" of 100 bytes, so callers must check the
    // flag before they use first and last.
    return true;
}

struct Answer
{
    VYTestHttpServer::Behaviour behaviour;
    QByteArray head;
    QByteArray body;  // what the answer carries (already cut to the range)
};

// The state of one socket. The socket's slots and timers share it, so it lives as long as any of
// them; it does not own the socket.
struct Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray inbox;
    bool requestDone = false;
    Answer answer;
    // Body bytes handed to the socket, filler included. The head is not counted, so stall and drop
    // positions are measured from the start of the body.
    qint64 sent = 0;
    // The bytesWritten slot pumps only while this is true: not before the head is written, nor
    // after finishBody() has begun to close.
    bool bodyStarted = false;
};
}

class VYTestHttpServer::Core
{
public:
    Core();
    ~Core();

    QThread thread;
    QObject *anchor = nullptr;  // lives in the server thread
    QTcpServer *server = nullptr;
    // Set before the constructor returns and not changed afterwards, so it is read without the
    // lock; 0 means that listening failed.
    quint16 port = 0;

    mutable QMutex mutex;  // guards everything below
    QHash<QString, QByteArray> files;
    QHash<QString, Behaviour> behaviours;
    QList<Request> requests;
    int connections = 0;
    int openConnections = 0;

private:
    void accept();
    void onReadyRead(const std::shared_ptr<Connection> &connection);
    bool parseRequest(Connection &connection, Request *request);
    Answer buildAnswer(const Request &request);
    void startAnswer(const std::shared_ptr<Connection> &connection);
    void pump(const std::shared_ptr<Connection> &connection);
    void finishBody(Connection &connection);
};

VYTestHttpServer::Core::Core()
{
    thread.setObjectName(QStringLiteral("VYTestHttpServer"));
    thread.start();
    anchor = new QObject;
    anchor->moveToThread(&thread);
    // Blocks until the server listens or has failed to, so port is settled when the constructor
    // returns. The server is made inside the call because a QObject must live in the same thread
    // as its parent.
    QMetaObject::invokeMethod(anchor, [this] {
        server = new QTcpServer(anchor);
        QObject::connect(server, &QTcpServer::newConnection, server, [this] { accept(); });
        if (server->listen(QHostAddress::LocalHost, 0))
            port = server->serverPort();
    }, Qt::BlockingQueuedConnection);
}

VYTestHttpServer::Core::~Core()
{
    // The sockets are the server's children; they go with it, in their own thread.
    QMetaObject::invokeMethod(anchor, [this] {
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>()) {
            // With its signals cut, abort() no longer runs the disconnected slot during the
            // teardown.
            socket->disconnect();
            socket->abort();
        }
        delete server;
        server = nullptr;
    }, Qt::BlockingQueuedConnection);
    // The loop may stop only after the call above has run in it. Once wait() returns, the thread
    // handles no more events for anchor, which can then be deleted from here.
    thread.quit();
    thread.wait();
    delete anchor;
}

void VYTestHttpServer::Core::accept()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        {
            QMutexLocker locker(&mutex);
            ++connections;
            ++openConnections;
        }
        // With the socket as context, the slots run in the server thread and vanish with the
        // socket, which also releases their hold on the Connection.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { onReadyRead(connection); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, connection] {
            // A trickled body is paced by its timer alone; pumping here too would send its pieces
            // early.
            if (connection->bodyStarted && connection->answer.behaviour.chunkBytes <= 0)
                pump(connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            {
                QMutexLocker locker(&mutex);
                --openConnections;
            }
            // The socket is still emitting this signal, so it must not be deleted at once.
            socket->deleteLater();
        });
    }
}

void VYTestHttpServer::Core::onReadyRead(const std::shared_ptr<Connection> &connection)
{
    connection->inbox += connection->socket->readAll();
    // One request per connection: later bytes are read from the socket but start no second answer.
    if (connection->requestDone)
        return;
    Request request;
    if (!parseRequest(*connection, &request))
        return;
    connection->requestDone = true;
    QElapsedTimer clock;
    clock.start();
    // msecsSinceReference() gives the moment a timer was started, and this one has just been
    // started.
    request.receivedAtMs = clock.msecsSinceReference();
    connection->answer = buildAnswer(request);
    {
        // Logged before any byte of the answer goes out, and for silent and dropped requests too,
        // so a client that has its answer will find its request in the log.
        QMutexLocker locker(&mutex);
        requests.append(request);
    }
    const Behaviour &behaviour = connection->answer.behaviour;
    // Silence is checked first and wins over dropWithoutAnswer.
    if (behaviour.silent)
        return;
    if (behaviour.dropWithoutAnswer) {
        connection->socket->disconnectFromHost();
        return;
    }
    // The wait is a timer, so other connections are served meanwhile; it lapses if the socket is
    // deleted first.
    if (behaviour.headerDelayMs > 0)
        QTimer::singleShot(behaviour.headerDelayMs, connection->socket, [this, connection] { startAnswer(connection); });
    else
        startAnswer(connection);
}

// Returns false until the head and the announced body are complete. Each call parses the inbox
// from its start and appends to the headers, so the caller must pass a fresh Request.
bool VYTestHttpServer::Core::parseRequest(Connection &connection, Request *request)
{
    const int headEnd = connection.inbox.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = connection.inbox.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request->method = requestLine.value(0);
    request->target = requestLine.value(1);
    const int query = request->target.indexOf('?');
    request->path = query < 0 ? request->target : request->target.left(query);
    qint64 contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request->headers.append(qMakePair(name, value));
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 skips the blank line. With headEnd at 60 and a Content-Length of 10, the inbox must
    // hold 74 bytes. Without that header the body counts as empty.
    const qint64 bodyStart = headEnd + 4;
    if (connection.inbox.size() - bodyStart < contentLength)
        return false;
    request->body = connection.inbox.mid(bodyStart, contentLength);
    return true;
}

Answer VYTestHttpServer::Core::buildAnswer(const Request &request)
{
    const QString path = QString::fromUtf8(request.path);
    Answer answer;
    bool known = false;
    QByteArray content;
    {
        // Only the copying needs the lock; the answer is then built from the copies while tests
        // may change the scripts.
        QMutexLocker locker(&mutex);
        answer.behaviour = behaviours.value(path);
        // A behaviour alone makes a path known, with empty content, which is enough for a redirect
        // or an error.
        known = files.contains(path) || behaviours.contains(path);
        content = files.value(path);
    }
    const Behaviour &behaviour = answer.behaviour;
    int status = behaviour.status;
    HeaderList headers;
    answer.body = content;
    if (!known) {
        status = 404;
        answer.body = "not found";
    } else if (behaviour.endless && status == 0) {
        // What is asked for of the body, never an error: the filler follows it.
        const QByteArray range = request.header("Range");
        qint64 first = 0, last = 0;
        bool unsatisfiable = false;
        status = 200;
        if (!range.isNull() && parseRange(range, content.size(), &first, &last, &unsatisfiable)) {
            status = 206;
            // Only the start of the range counts here. A start past the end leaves nothing of the
            // content, and the filler follows at once.
            answer.body = content.mid(first);
        }
    } else if (status == 0 || status == 206) {
        const QByteArray range = request.header("Range");
        qint64 first = 0, last = 0;
        bool unsatisfiable = false;
        if (!range.isNull() && !behaviour.ignoreRange && parseRange(range, content.size(), &first, &last, &unsatisfiable)) {
            if (unsatisfiable) {
                status = 416;
                answer.body.clear();
                headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(content.size())));
            } else {
                status = 206;
                // last is inclusive, hence the + 1: "bytes=2-4" of 10 bytes sends 3 bytes and
                // "bytes 2-4/10".
                answer.body = content.mid(first, last - first + 1);
                headers.append(qMakePair(QByteArray("Content-Range"),
                                         "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                             + QByteArray::number(content.size())));
            }
        } else if (status == 0) {
            // A scripted 206 without a usable range stays 206 and carries the whole body.
            status = 200;
        }
    }
    if (statusHasNoBody(status))
        answer.body.clear();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // The length is that of the full body even when a stall or drop will cut it, so the client can
    // tell that bytes are missing.
    if (!behaviour.omitContentLength && !behaviour.endless && !statusHasNoBody(status))
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Accept-Ranges: bytes\r\nConnection: close\r\n";
    // Scripted headers are added to the built ones and replace none of them.
    for (const auto &header : headers + behaviour.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    answer.head = head;
    if (request.method == "HEAD")
        answer.body.clear();  // the head still names the length a GET would get
    return answer;
}

void VYTestHttpServer::Core::startAnswer(const std::shared_ptr<Connection> &connection)
{
    connection->socket->write(connection->answer.head);
    connection->bodyStarted = true;
    pump(connection);
}

// Sends the next part of the body, obeying trickle, stall and drop.
void VYTestHttpServer::Core::pump(const std::shared_ptr<Connection> &connection)
{
    const Behaviour &behaviour = connection->answer.behaviour;
    const qint64 size = connection->answer.body.size();
    // Sending ends at the nearest of body end, stall and drop: a body of 1000 bytes with stall 600
    // and drop 300 stops at 300.
    qint64 stopAt = behaviour.endless ? std::numeric_limits<qint64>::max() : size;
    if (behaviour.stallAfterBytes >= 0)
        stopAt = std::min(stopAt, behaviour.stallAfterBytes);
    if (behaviour.dropAfterBytes >= 0)
        stopAt = std::min(stopAt, behaviour.dropAfterBytes);

    QTcpSocket *socket = connection->socket;
    while (connection->sent < stopAt) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;  // the client has gone: an endless body ends here
        if (behaviour.chunkBytes <= 0 && socket->bytesToWrite() > kMaxPendingBytes)
            return;  // resumed by bytesWritten
        const qint64 piece = behaviour.chunkBytes > 0 ? behaviour.chunkBytes : kPieceBytes;
        qint64 n = std::min(piece, stopAt - connection->sent);
        // A piece never spans body and filler; the next turn of the loop starts the filler.
        if (connection->sent < size) {
            n = std::min(n, size - connection->sent);
            socket->write(connection->answer.body.constData() + connection->sent, n);
        } else {
            static const QByteArray filler(kPieceBytes, 'x');
            // chunkBytes may exceed the filler block, so this keeps the write inside it.
            n = std::min(n, kPieceBytes);
            socket->write(filler.constData(), n);
        }
        connection->sent += n;
        // A body of 10 bytes with chunkBytes 4 goes out as 4, 4 and 2, with two waits;
        // finishBody() follows the last piece without one.
        if (behaviour.chunkBytes > 0 && connection->sent < stopAt) {
            QTimer::singleShot(behaviour.chunkIntervalMs, socket, [this, connection] { pump(connection); });
            return;
        }
    }
    if (connection->sent == stopAt)
        finishBody(*connection);
}

void VYTestHttpServer::Core::finishBody(Connection &connection)
{
    const Behaviour &behaviour = connection.answer.behaviour;
    const bool dropHere = behaviour.dropAfterBytes >= 0 && connection.sent >= behaviour.dropAfterBytes;
    // At the same byte a drop wins over a stall. With stall 300 and drop 600, sending stops at 300
    // and the connection stays open.
    const bool stallHere = !dropHere && behaviour.stallAfterBytes >= 0 && connection.sent >= behaviour.stallAfterBytes;
    if (stallHere)
        return;
    // Closes after the pending bytes are out: the complete answer, or a cut one.
    connection.bodyStarted = false;
    connection.socket->disconnectFromHost();
}

QByteArray VYTestHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

QList<QByteArray> VYTestHttpServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first);
    return names;
}

VYTestHttpServer::VYTestHttpServer()
    : m_core(std::make_unique<Core>())
{
}

// Defaulted here, where Core is complete, as unique_ptr needs the full type to delete it.
VYTestHttpServer::~VYTestHttpServer() = default;

bool VYTestHttpServer::isListening() const
{
    return m_core->port != 0;
}

quint16 VYTestHttpServer::port() const
{
    return m_core->port;
}

QString VYTestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_core->port).arg(path);
}

void VYTestHttpServer::addFile(const QString &path, const QByteArray &bytes)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->files.insert(path, bytes);
}

void VYTestHttpServer::setBehaviour(const QString &path, const Behaviour &behaviour)
{
    QMutexLocker locker(&m_core->mutex);
    m_core->behaviours.insert(path, behaviour);
}

void VYTestHttpServer::clearBehaviour(const QString &path)
{
    QMutexLocker locker(&m_core->mutex);
    // The path's bytes stay; a path without any answers 404 again.
    m_core->behaviours.remove(path);
}

QList<VYTestHttpServer::Request> VYTestHttpServer::requests() const
{
    QMutexLocker locker(&m_core->mutex);
    return m_core->requests;
}

QList<VYTestHttpServer::Request> VYTestHttpServer::requests(const QString &path) const
{
    QList<Request> matching;
    const QByteArray wanted = path.toUtf8();
    // requests() takes the lock itself and returns a copy. Holding the lock here as well would
    // deadlock, as the mutex is not recursive.
    for (const Request &request : requests()) {
        if (request.path == wanted)
            matching.append(request);
    }
    return matching;
}

int VYTestHttpServer::requestCount() const
{
    QMutexLocker locker(&m_core->mutex);
    return m_core->requests.size();
}

void VYTestHttpServer::clearRequests()
{
    QMutexLocker locker(&m_core->mutex);
    // Clears the log only; the connection counters run on.
    m_core->requests.clear();
}

int VYTestHttpServer::connectionCount() const
{
    QMutexLocker locker(&m_core->mutex);
    return m_core->connections;
}

int VYTestHttpServer::openConnectionCount() const
{
    QMutexLocker locker(&m_core->mutex);
    // Falls when the server thread handles the disconnect, so a connection just closed by the
    // client may still be counted.
    return m_core->openConnections;
}
