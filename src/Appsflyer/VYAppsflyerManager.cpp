/*
 * Sends attribution events as signed JSON POSTs, with the work split between two threads. The
 * caller's thread builds the body under m_mutex; doRequest queues it to the client's own event
 * loop, where startRequest signs it and gives it to a VYRequestThread, and onReply frees it at the
 * end. init has to run before anything can be sent, since it sets the addresses, the app id and
 * the signing key. Events tracked earlier wait in m_pendingEvents until an install or session
 * request succeeds. m_mutex guards that list, m_initialised and the cached device id.
 */
#include "Appsflyer/VYAppsflyerManager.h"

#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "File/VYIniRecord.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformPaths.h"
#include "System/VYAppInfo.h"
#include "Thread/VYRequestThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <limits>

namespace {
const char *const kInstallFormat = "%1/v1.0/c2s/first_open/app/nativepc/%2";
const char *const kInappFormat = "%1/v1.0/c2s/inapp/app/nativepc/%2";
const char *const kSessionFormat = "%1/v1.0/c2s/session/app/nativepc/%2";
const char *const kDeviceModel = "Windows_64-bit";
}

VYAppsflyerManager *VYAppsflyerManager::instance()
{
    return VYSingleton<VYAppsflyerManager>::instance();
}

VYAppsflyerManager::VYAppsflyerManager()
{
    const QString configHome = VYPlatformPaths::configHomePath();
    if (!configHome.isEmpty())
        m_registryPath = configHome + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    // A QThread object belongs to the thread that created it. Once moved, the calls queued on it
    // and the replies run in its own event loop instead of the creator's.
    moveToThread(this);
    // The client's event loop must end before the application object goes away.
    qAddPostRoutine(&VYAppsflyerManager::stopBeforeApplicationEnds);
    start();
}

void VYAppsflyerManager::stopBeforeApplicationEnds()
{
    VYAppsflyerManager *client = instance();
    client->quit();
    // The wait is bounded, so a call still running on the client's thread delays the exit by two
    // seconds at most.
    client->wait(2000);
}

void VYAppsflyerManager::init()
{
    // Held while the request is queued. That cannot deadlock: doRequest only posts the call, and
    // the completion, which takes this mutex again, runs later on the client's thread.
    QMutexLocker locker(&m_mutex);
    if (m_initialised)
        return;
    const VYDeploySettings &settings = VYAppInfo::instance()->deploySettings();
    m_appId = settings.appsflyerAppId;
    m_devKey = settings.appsflyerDevKey.toLatin1();
    // Both values go in with one arg call, so a percent sequence inside the base address is not
    // taken for a place marker.
    m_installUrl = QString::fromLatin1(kInstallFormat).arg(settings.appsflyerBaseUrl, m_appId);
    m_inappUrl = QString::fromLatin1(kInappFormat).arg(settings.appsflyerBaseUrl, m_appId);
    m_sessionUrl = QString::fromLatin1(kSessionFormat).arg(settings.appsflyerBaseUrl, m_appId);
    // The count grows by one per successful install or session request: runs that start at 0 and 1
    // send the install event, and the one that starts at 2 sends a session.
    if (getCounter() < 2)
        sendFirstOpen();
    else
        sendSession();
}

void VYAppsflyerManager::sendFirstOpen()
{
    doRequest(m_installUrl, new QString(buildPostBody(QString(), QString())), [this](int, const QString &) {
        increaseCounter();
        flushPendingEvents();
    });
}

void VYAppsflyerManager::sendSession()
{
    doRequest(m_sessionUrl, new QString(buildPostBody(QString(), QString())), [this](int, const QString &) {
        increaseCounter();
        flushPendingEvents();
    });
}

void VYAppsflyerManager::trackEvent(const QString &eventName, const QString &parameters)
{
    QMutexLocker locker(&m_mutex);
    if (!m_initialised) {
        m_pendingEvents.append(qMakePair(eventName, parameters));
        return;
    }
    doRequest(m_inappUrl, new QString(buildPostBody(eventName, parameters)));
}

void VYAppsflyerManager::flushPendingEvents()
{
    // The list is emptied and the flag set under one lock, so no event can join the list after it
    // was taken. The lock is released before trackEvent, which locks the same non-recursive mutex
    // and would otherwise deadlock.
    QList<QPair<QString, QString>> pending;
    {
        QMutexLocker locker(&m_mutex);
        pending = m_pendingEvents;
        m_initialised = true;
        m_pendingEvents.clear();
    }
    for (const auto &event : pending)
        trackEvent(event.first, event.second);
}

void VYAppsflyerManager::doRequest(const QString &url, QString *body, const Completion &completion)
{
    QMetaObject::invokeMethod(
        this, [this, url, body, completion] { startRequest(url, body, completion); }, Qt::QueuedConnection);
}

void VYAppsflyerManager::startRequest(const QString &url, QString *body, const Completion &completion)
{
    if (!body) {
        VY_LOG_I("postData is null");
        return;
    }
    // Headers and body stay allocated until onReply, which deletes both whether the request ran or
    // was turned down.
    auto *headers = new QMap<QString, QString>;
    headers->insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    // The signature covers the exact text that is posted, so the body must not change after this
    // point.
    headers->insert(QStringLiteral("Authorization"), makeAuthorization(*body));
    headers->insert(QStringLiteral("User-Agent"), makeUserAgent());

    auto *request = new VYRequestThread;
    connect(request, &QThread::finished, request, &QObject::deleteLater);
    connect(request, &VYRequestThread::requestFinished, this,
            [this, body, headers, completion](int error, const QString &data) {
                onReply(error, data, body, headers, completion);
            });
    // A request that was turned down is never started and so never emits finished; it is deleted
    // by hand, and onReply is called directly to free the body and headers.
    if (request->setPostRequest(url, body, headers) != 0) {
        delete request;
        onReply(-1, QStringLiteral("null of url"), body, headers, completion);
        return;
    }
    request->start();
}

void VYAppsflyerManager::onReply(int error, const QString &data, QString *body, QMap<QString, QString> *headers,
                                 const Completion &completion)
{
    VY_LOG_I("error=%d, data=%s", error, qUtf8Printable(data));
    // On an error the completion is skipped: the count stays as it was and held events keep
    // waiting.
    if (error == 0 && completion)
        completion(error, data);
    delete headers;
    delete body;
}

QString VYAppsflyerManager::buildPostBody(const QString &eventName, const QString &parameters)
{
    QJsonObject device;
    device.insert(QStringLiteral("type"), QStringLiteral("custom"));
    device.insert(QStringLiteral("value"), getAfUuid());

    QJsonObject body;
    body.insert(QStringLiteral("device_ids"), QJsonArray{device});
    const qint64 seconds = VYPlatformClock::currentDateTime().toSecsSinceEpoch();
    body.insert(QStringLiteral("timestamp"), QString::number(seconds));
    body.insert(QStringLiteral("request_id"), createRequestId());
    body.insert(QStringLiteral("device_model"), QLatin1String(kDeviceModel));
    body.insert(QStringLiteral("app_version"), QStringLiteral(VY_LAUNCHER_VERSION));
    if (!eventName.isEmpty())
        body.insert(QStringLiteral("event_name"), eventName);
    // Text that is not valid JSON leaves the field out and the event still goes; a JSON array
    // gives an empty object here.
    if (!parameters.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(parameters.toUtf8());
        if (!document.isNull())
            body.insert(QStringLiteral("event_parameters"), document.object());
    }
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented));
}

// Gives the HMAC-SHA256 of the body's UTF-8 bytes as 64 hexadecimal digits, or an empty string
// when no digest could be computed.
QString VYAppsflyerManager::makeAuthorization(const QString &body) const
{
    const QByteArray data = body.toUtf8();
    const QByteArray digest =
        VYEncryptUtil::hmacSha256(m_devKey.constData(), m_devKey.size(), data.constData(), data.size());
    return QString::fromLatin1(digest.toHex());
}

QString VYAppsflyerManager::makeUserAgent() const
{
    return QStringLiteral("Native PC/HTTP Client 1.0 (") + m_appId + QLatin1Char(')');
}

QString VYAppsflyerManager::getAfUuid()
{
    // Read from the record once, then kept in memory, so all bodies of a run carry the same id
    // even when it could not be stored. Callers hold m_mutex.
    if (m_afUuid.isEmpty()) {
        m_afUuid = readRegistryValue(QLatin1String(kUuidKey));
        if (m_afUuid.isEmpty()) {
            m_afUuid = createRequestId();
            if (!writeRegistryValue(QLatin1String(kUuidKey), m_afUuid))
                VY_LOG_W("device id not stored: this run uses one of its own");
        }
    }
    return m_afUuid;
}

QString VYAppsflyerManager::createRequestId()
{
    QString id = QUuid::createUuid().toString();
    // QUuid's text is 38 characters with its braces; taking 36 from index 1 drops both braces and
    // keeps the dashes.
    if (id.size() >= 32)
        id = id.mid(1, id.size() - 2);
    return id;
}

// Counts are kept per app id, so a new id starts from 0. Text that is no number also reads as 0,
// which leads to the install event.
int VYAppsflyerManager::getCounter()
{
    const QString text = readRegistryValue(QString::fromLatin1(kCounterKeyFormat).arg(m_appId));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int counter = text.toInt(&ok, 10);
    return ok ? counter : 0;
}

void VYAppsflyerManager::increaseCounter()
{
    const int counter = getCounter();
    // A stored count at the top of the range stays there rather than overflowing.
    const int next = counter < std::numeric_limits<int>::max() ? counter + 1 : counter;
    writeRegistryValue(QString::fromLatin1(kCounterKeyFormat).arg(m_appId), QString::number(next));
}

QString VYAppsflyerManager::readRegistryValue(const QString &name) const
{
    if (m_registryPath.isEmpty())
        return QString();
    return VYIniRecord(m_registryPath, VYFileUtil::kSmallRecordMaxBytes).value(name);
}

// Called from two sides: the device id is stored on the thread that builds a body, the count on
// the client's thread. Without the mutex one save could put back the other's old value.
bool VYAppsflyerManager::writeRegistryValue(const QString &name, const QString &value) const
{
    if (m_registryPath.isEmpty() || !QDir().mkpath(QFileInfo(m_registryPath).path()))
        return false;
    // The record is read, changed and written whole: one change at a time.
    QMutexLocker locker(&m_registryMutex);
    VYIniRecord record(m_registryPath, VYFileUtil::kSmallRecordMaxBytes);
    record.setValue(name, value);
    return record.save();
}
