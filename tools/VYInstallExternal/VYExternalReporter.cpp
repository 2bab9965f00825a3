/*
 * Runs wholly on the event loop. The timer started by start() drives poll, which empties the
 * launcher's queue and passes each message to handleMessage; that answers a heartbeat at once or
 * begins an asynchronous post, which ends in onPostFinished. Leaving goes through stopWhenIdle,
 * called by poll when the launcher has ended and again by each post that finishes afterwards.
 */
#include "VYExternalReporter.h"

#include "IPC/VYIPCMessageType.h"
#include "Platform/VYShmq.h"
#include "VYExternalLog.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstring>

namespace {
qint32 readInt32(const QByteArray &buffer, int offset)
{
    qint32 value = 0;
    std::memcpy(&value, buffer.constData() + offset, sizeof(value));
    return value;
}

QByteArray heartbeatReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("code"), 0);
    reply.insert(QStringLiteral("msg"), QStringLiteral("heartbeat"));
    return QJsonDocument(reply).toJson(QJsonDocument::Indented);
}
}

VYExternalReporter::VYExternalReporter(const VYExternalStartArgument &argument, VYExternalLog *log)
    : m_argument(argument)
    , m_externalQueueName(QStringLiteral("VYIPCExternal") + argument.uuid)
    , m_starterQueueName(QStringLiteral("VYIPCStarter") + argument.uuid)
    , m_launcher(argument.launcherPid)
    , m_log(log)
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &VYExternalReporter::poll);
}

void VYExternalReporter::start()
{
    // The address is logged without any user name or password it carries.
    m_log->write(QStringLiteral("started for link %1, reporting to %2, leaving when the launcher (pid %3) ends")
                     .arg(m_argument.uuid, m_argument.reportUrl.toString(QUrl::RemoveUserInfo))
                     .arg(m_argument.launcherPid));
    m_pollTimer.start();
}

void VYExternalReporter::poll()
{
    QByteArray buffer(VYShmq::kReceiveBufferBytes, '\0');
    // The cap returns control to the event loop under a flood, so that posts can progress: at most
    // 64 messages every 20 ms, about 3200 a second.
    for (int count = 0; count < kMaxMessagesPerPoll; ++count) {
        const int result = VYShmq::receive(buffer.data(), 0, m_externalQueueName);
        // An empty queue is the normal end of a poll and leaves the failure state as it was,
        // neither an error nor a recovery.
        if (result == VYShmqEmpty)
            break;
        noteQueueResult(result != VYShmqOk, QStringLiteral("reading the launcher's queue"), result);
        if (result != VYShmqOk)
            break;
        handleMessage(buffer);
    }
    // Asked after the reads, so records read in this poll are already counted as in flight before
    // leaving is considered.
    if (launcherIsGone())
        stopWhenIdle();
}

void VYExternalReporter::handleMessage(const QByteArray &buffer)
{
    const qint32 type = readInt32(buffer, 0);
    const qint32 payloadBytes = readInt32(buffer, 8);
    // The length comes from the message itself. A negative one would make mid() below take the
    // whole rest of the buffer, so such a message is dropped, whatever its type.
    if (payloadBytes < 0 || payloadBytes > VYShmq::kMaxPayloadBytes)
        return;
    if (type == VYIPCMessageHeartbeat) {
        answerHeartbeat();
    } else if (type == VYIPCMessageTrackRecord) {
        // mid() copies the payload out, as the next receive reuses the buffer while the post is
        // still running.
        postRecord(buffer.mid(VYShmq::kBufferHeaderBytes, payloadBytes));
    }
}

void VYExternalReporter::answerHeartbeat()
{
    static const QByteArray reply = heartbeatReply();
    const int result = VYShmq::send(m_starterQueueName, VYIPCMessageHeartbeat, 0, reply.constData(), reply.size());
    noteQueueResult(result != VYShmqOk, QStringLiteral("answering a heartbeat"), result);
}

// Logs the first failure of a run of failures and the recovery, not every poll.
void VYExternalReporter::noteQueueResult(bool failed, const QString &what, int result)
{
    // Reading and answering share this flag: while one keeps failing, a success of the other logs
    // a recovery.
    if (failed == m_queueFailing)
        return;
    m_queueFailing = failed;
    if (failed)
        m_log->write(QStringLiteral("queue error %1 while %2").arg(result).arg(what));
    else
        m_log->write(QStringLiteral("queue works again"));
}

void VYExternalReporter::postRecord(const QByteArray &record)
{
    QNetworkRequest request(m_argument.reportUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("X-Report-Id"), m_argument.reportId.toUtf8());
    request.setTransferTimeout(kPostTimeoutMs);
    QNetworkReply *reply = m_network.post(request, record);
    ++m_postsInFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onPostFinished(reply); });
}

void VYExternalReporter::onPostFinished(QNetworkReply *reply)
{
    --m_postsInFlight;
    // 0 when no HTTP response arrived, as after a timeout or a refused connection.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError)
        m_log->write(QStringLiteral("record posted, HTTP %1").arg(status));
    else
        m_log->write(QStringLiteral("record post failed, HTTP %1: %2").arg(status).arg(reply->errorString()));
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();
    if (m_stopping)
        stopWhenIdle();
}

bool VYExternalReporter::launcherIsGone() const
{
    return m_launcher.hasEnded();
}

void VYExternalReporter::stopWhenIdle()
{
    // The first call stops the polling and logs; later ones only look at the count. With two posts
    // in flight, the first to finish leaves 1 and the second reaches 0 and quits.
    if (!m_stopping) {
        m_stopping = true;
        m_pollTimer.stop();
        m_log->write(QStringLiteral("the launcher is gone: leaving"));
    }
    if (m_postsInFlight == 0)
        QCoreApplication::quit();
}
