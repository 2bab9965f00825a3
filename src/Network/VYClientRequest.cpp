#include "Network/VYClientRequest.h"

#include "Common/VYLog.h"
#include "Network/VYHttpResultCode.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

VYClientRequest::VYClientRequest(const QString &url, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_firstByteTimer(new QTimer(this))
{
    if (!url.isEmpty())
        m_url = QUrl::fromUserInput(url);
    connect(m_firstByteTimer, &QTimer::timeout, this, &VYClientRequest::onFirstByteTimeout);
}

VYClientRequest::~VYClientRequest()
{
    clear();
    // The reply dies with the manager; nothing of it may reach this half-destroyed object.
    if (m_reply)
        m_reply->disconnect(this);
}

int VYClientRequest::post(const QString *body, const QMap<QString, QString> *headers, int timeoutMs)
{
    return send(true, body, headers, timeoutMs);
}

int VYClientRequest::get(const QMap<QString, QString> *headers, int timeoutMs)
{
    return send(false, nullptr, headers, timeoutMs);
}

int VYClientRequest::send(bool isPost, const QString *body, const QMap<QString, QString> *headers, int timeoutMs)
{
    if (!m_url.isValid()) {
        emit vyFinished(VYHttpNoStatus, m_url.errorString());
        return -1;
    }
    if (isPost)
        clear();
    else
        m_responseText.clear();

    const QNetworkRequest request = buildRequest(headers);
    if (isPost) {
        const QByteArray payload = (body && !body->isEmpty()) ? body->toUtf8() : QByteArray();
        m_reply = m_manager->post(request, payload);
    } else {
        m_reply = m_manager->get(request);
    }
    if (!m_reply) {
        emit vyFinished(VYHttpNoStatus, QStringLiteral("reply is null"));
        return -1;
    }
    setConnectTimeOut(timeoutMs);
    connect(m_reply, &QNetworkReply::finished, this, &VYClientRequest::clientFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &VYClientRequest::clinetReadyRead);
    return 0;
}

QNetworkRequest VYClientRequest::buildRequest(const QMap<QString, QString> *headers) const
{
    QNetworkRequest request(m_url);
    if (!headers)
        return request;
    // QMap iterates in ascending key order, which is the order the headers go out in.
    for (auto it = headers->constBegin(); it != headers->constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

void VYClientRequest::abort()
{
    setAborted(true);
    // The reply and the timer belong to the client's thread: touch them only there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &VYClientRequest::abortReply, Qt::QueuedConnection);
        return;
    }
    abortReply();
}

void VYClientRequest::abortReply()
{
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

bool VYClientRequest::isAborted()
{
    QMutexLocker locker(&m_abortMutex);
    return m_aborted;
}

void VYClientRequest::setAborted(bool aborted)
{
    QMutexLocker locker(&m_abortMutex);
    m_aborted = aborted;
}

void VYClientRequest::setConnectTimeOut(int nTimeOut)
{
    m_dataArrived = false;
    if (m_firstByteTimer->isActive())
        m_firstByteTimer->stop();
    m_firstByteTimer->setInterval(nTimeOut);
    m_firstByteTimer->start();
}

void VYClientRequest::clear()
{
    if (m_firstByteTimer->isActive())
        m_firstByteTimer->stop();
    m_responseText.clear();
    m_dataArrived = false;
    m_tooLarge = false;
    setAborted(false);
}

void VYClientRequest::clinetReadyRead()
{
    // The body is read whole at the end; here only its arrival and its size count.
    if (!m_reply)
        return;
    m_dataArrived = true;
    if (m_tooLarge || m_reply->bytesAvailable() <= kMaxDocumentBytes)
        return;
    m_tooLarge = true;
    // Not from within the reply's own signal: its finish reaches the receiver, who may
    // delete this client.
    QMetaObject::invokeMethod(this, &VYClientRequest::abortReply, Qt::QueuedConnection);
}

void VYClientRequest::onFirstByteTimeout()
{
    m_firstByteTimer->stop();
    if (m_dataArrived || !m_reply || !m_reply->isRunning())
        return;
    VY_LOG_I("RequestTimeout url:%s", qUtf8Printable(m_reply->url().toString()));
    m_reply->close();
}

void VYClientRequest::clientFinished()
{
    if (m_firstByteTimer->isActive())
        m_firstByteTimer->stop();
    if (isAborted()) {
        VY_LOG_I("%s, request aborted!!!", qUtf8Printable(m_url.toString()));
        return;
    }
    if (!m_reply) {
        emit vyFinished(VYHttpNoStatus, QStringLiteral("reply is null"));
        return;
    }
    if (m_tooLarge) {
        emit vyFinished(VYHttpNoStatus, QStringLiteral("document larger than %1 bytes").arg(kMaxDocumentBytes));
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = m_reply->error() != QNetworkReply::NoError;
    if (vyIsHttpSuccess(status) && !failed) {
        m_responseText.append(QString::fromUtf8(m_reply->readAll()));
        emit vyFinished(VYHttpOk, m_responseText);
        return;
    }
    // A 2xx answer cut short (connection lost, first-byte time-out after the header)
    // carries only part of its document: it is a failure without a usable status.
    const int error = (status == 0 || vyIsHttpSuccess(status)) ? VYHttpNoStatus : status;
    emit vyFinished(error, failed ? m_reply->errorString() : QString());
}
