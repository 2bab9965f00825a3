/*
 * Asks for an address, sends one GET for it, and either emits the document or schedules another
 * fetch after a growing pause. Both the request thread and the replaceable requester end in
 * handleReply, which alone decides between retry and delivery. The address is asked for anew on
 * each attempt, and an empty one stops the chain because no timer is set.
 */
#include "Widget/VYStripDocumentFetch.h"

#include "Common/VYLog.h"
#include "Thread/VYRequestThread.h"

#include <QPointer>
#include <QTimer>

namespace {
constexpr int kTriesPerCycle = 4;
VYStripDocumentFetch::Requester g_requester = nullptr;
}

void VYStripDocumentFetch::setRequester(Requester requester)
{
    g_requester = requester;
}

VYStripDocumentFetch::VYStripDocumentFetch(std::function<QString()> nextAddress, const LogTexts &texts,
                                           QObject *parent)
    : QObject(parent)
    , m_nextAddress(std::move(nextAddress))
    , m_texts(texts)
{
    QTimer::singleShot(s_firstFetchDelayMs, this, &VYStripDocumentFetch::fetch);
}

// A request still running when the strip goes away ends with it.
VYStripDocumentFetch::~VYStripDocumentFetch()
{
    if (!m_request)
        return;
    // Disconnected before it is stopped, so that no reply reaches an object being destroyed.
    m_request->disconnect(this);
    m_request->stopRequest();
    delete m_request;
}

void VYStripDocumentFetch::fetch()
{
    const QString url = m_nextAddress();
    if (url.isEmpty()) {
        if (m_texts.emptyAddress)
            VY_LOG_I("%s", m_texts.emptyAddress);
        return;
    }
    if (g_requester) {
        // The requester may answer after this object is gone; the guarded pointer turns such a
        // reply into nothing.
        QPointer<VYStripDocumentFetch> self(this);
        g_requester(url, [self](int error, const QString &data) {
            if (self)
                self->handleReply(error, data);
        });
        return;
    }
    auto *request = new VYRequestThread;
    connect(request, &QThread::finished, request, &QObject::deleteLater);
    connect(request, &VYRequestThread::requestFinished, this, &VYStripDocumentFetch::handleReply);
    if (request->setGetRequest(url, nullptr) != 0) {
        // The thread was not started, so its finished signal cannot delete it. The failure then
        // takes the usual retry path as error -1.
        delete request;
        handleReply(-1, QString());
        return;
    }
    m_request = request;
    request->start(QThread::InheritPriority);
}

void VYStripDocumentFetch::handleReply(int error, const QString &data)
{
    if (error != 0) {
        VY_LOG_I("failed to download %s:%d,tryCount:%d", m_texts.documentName, error, m_tryCount);
        // With a count of 4, the reset and increment give 1 and a pause of 2 units again; a count
        // of 3 becomes 4 and waits 5.
        if (m_tryCount >= kTriesPerCycle)
            m_tryCount = 0;
        ++m_tryCount;
        m_lastRetryDelayMs = (m_tryCount + 1) * s_retryUnitMs;
        QTimer::singleShot(m_lastRetryDelayMs, this, &VYStripDocumentFetch::fetch);
        return;
    }
    VY_LOG_I("%s", m_texts.arrived);
    emit documentArrived(data);
}
