#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <functional>

// The attribution client: reports the install or the session of each run and the
// launcher's in-app events to the attribution service, each as a signed JSON POST.
// In-app events wait until the run's install or session request has succeeded. A
// failed request is logged and lost. Runs its own thread with an event loop; the
// device UUID and the count of successful install or session requests live in an
// INI file in the user's config folder.
class VYAppsflyerManager : public QThread
{
    Q_OBJECT
public:
    using Completion = std::function<void(int error, const QString &data)>;

    static constexpr const char *kSettingsFileName = "VYSDKOverseas.ini";
    static constexpr const char *kUuidKey = "AF_uuid";
    static constexpr const char *kCounterKeyFormat = "AF_counter_%1";

    static VYAppsflyerManager *instance();

    // Sets up the addresses and sends the install event (fewer than two successes on
    // this machine so far) or the session event. Does nothing once initialised.
    void init();
    // Sends an in-app event, or holds it back until the client is initialised.
    // parameters: a JSON object's text, or empty. Callable from any thread.
    void trackEvent(const QString &eventName, const QString &parameters);
    // Queues one POST on the client's thread; takes ownership of body.
    void doRequest(const QString &url, QString *body, const Completion &completion = Completion());

private:
    static void stopBeforeApplicationEnds();
    template <typename> friend class VYSingleton;
    VYAppsflyerManager();

    void sendFirstOpen();
    void sendSession();
    void flushPendingEvents();
    void startRequest(const QString &url, QString *body, const Completion &completion);
    void onReply(int error, const QString &data, QString *body, QMap<QString, QString> *headers,
                 const Completion &completion);

    QString buildPostBody(const QString &eventName, const QString &parameters);
    QString makeAuthorization(const QString &body) const;
    QString makeUserAgent() const;
    QString getAfUuid();
    static QString createRequestId();
    int getCounter();
    void increaseCounter();
    // The values live in the INI record at m_registryPath. One that is missing, or damaged
    // (not a regular file within its size), reads as unset and is made anew by the next
    // write; one that cannot be read (no right to it) reads as unset and is never
    // written over: the run then has a device id of its own and counts no success.
    QString readRegistryValue(const QString &name) const;
    // True when the value was stored.
    bool writeRegistryValue(const QString &name, const QString &value) const;

    QString m_installUrl;
    QString m_inappUrl;
    QString m_sessionUrl;
    QString m_appId;
    QString m_registryPath;
    QString m_afUuid;
    bool m_initialised = false;
    QList<QPair<QString, QString>> m_pendingEvents;
    QMutex m_mutex;
    mutable QMutex m_registryMutex;
    // Only the signature uses it; it is never logged.
    QByteArray m_devKey;
};
