#include "Thread/VYRequestThread.h"

#include "Common/VYLog.h"
#include "Network/VYClientRequest.h"
#include "Network/VYHttpResultCode.h"

#include <new>

VYRequestThread::VYRequestThread(QObject *parent)
    : QThread(parent)
    , m_timeoutMs(s_defaultTimeoutMs)
{
}

VYRequestThread::~VYRequestThread()
{
    if (isRunning()) {
        requestInterruption();
        quit();
        // A QThread destroyed while it runs ends the process.
        wait();
    }
    deleteClient();
}

int VYRequestThread::setPostRequest(const QString &url, const QString *body, const QMap<QString, QString> *headers)
{
    if (url.isEmpty())
        return -1;
    m_url = url;
    m_body = body;
    m_headers = headers;
    return 0;
}

int VYRequestThread::setGetRequest(const QString &url, const QMap<QString, QString> *headers)
{
    if (url.isEmpty())
        return -1;
    m_isPost = false;
    m_url = url;
    m_headers = headers;
    return 0;
}

void VYRequestThread::setTimeout(int timeoutMs)
{
    m_timeoutMs = timeoutMs < 0 ? s_defaultTimeoutMs : timeoutMs;
}

void VYRequestThread::stopRequest()
{
    {
        QMutexLocker locker(&m_clientMutex);
        if (m_client)
            m_client->abort();
    }
    requestInterruption();
    quit();
    if (QThread::currentThread() != this)
        wait(1);
}

void VYRequestThread::run()
{
    if (startRequest())
        exec();
    stopRequest();
    VY_LOG_I("exit VYRequestThread:%s", qUtf8Printable(m_url));
    // The client, its manager and its reply belong to this thread: they end with it.
    deleteClient();
}

bool VYRequestThread::startRequest()
{
    deleteClient();
    if (m_url.isEmpty()) {
        emit requestFinished(VYHttpNoStatus, QStringLiteral("null of url"));
        return false;
    }
    VYClientRequest *client = new (std::nothrow) VYClientRequest(m_url, nullptr);
    if (!client) {
        emit requestFinished(VYHttpNoStatus, QStringLiteral("null of request"));
        return false;
    }
    // Created in run(), the client already belongs to this thread. The forwarder's
    // context is this object, which lives in the creating thread: the result is
    // handed over there, and then the loop here is ended.
    connect(client, &VYClientRequest::vyFinished, this, [this](int error, const QString &data) {
        emit requestFinished(error, data);
        quit();
    });
    {
        QMutexLocker locker(&m_clientMutex);
        m_client = client;
    }
    // A client that refuses to send has already reported why through vyFinished,
    // and the forwarder ends the loop: no second result is sent.
    if (m_isPost)
        client->post(m_body, m_headers, m_timeoutMs);
    else
        client->get(m_headers, m_timeoutMs);
    return true;
}

void VYRequestThread::deleteClient()
{
    QMutexLocker locker(&m_clientMutex);
    delete m_client;
    m_client = nullptr;
}
