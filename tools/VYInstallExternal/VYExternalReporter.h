#pragma once

#include "VYExternalStartArgument.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

class QNetworkReply;
class VYExternalLog;

// Reads the launcher's queue every kPollIntervalMs: answers each heartbeat (1018)
// on the starter queue and posts each tracking record (1017) to the report address.
// Ends on its own once no heartbeat came for idleExitMs (the launcher is gone),
// after its posts in flight have finished.
//
// A post is "POST <report_url>" with the record's JSON text as its body, the headers
// "Content-Type: application/json" and "X-Report-Id: <report_id>", and a 15 s limit.
class VYExternalReporter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 20;
    static constexpr int kMaxMessagesPerPoll = 64;
    static constexpr int kPostTimeoutMs = 15000;
    static constexpr int kDefaultIdleExitMs = 30000;

    VYExternalReporter(const VYExternalStartArgument &argument, int idleExitMs, VYExternalLog *log);
    void start();

private:
    void poll();
    void handleMessage(const QByteArray &buffer);
    void answerHeartbeat();
    void postRecord(const QByteArray &record);
    void onPostFinished(QNetworkReply *reply);
    void noteQueueResult(bool failed, const QString &what, int result);
    bool launcherIsGone() const;
    void stopWhenIdle();

    VYExternalStartArgument m_argument;
    QString m_externalQueueName;
    QString m_starterQueueName;
    int m_idleExitMs;
    VYExternalLog *m_log;
    QTimer m_pollTimer;
    QNetworkAccessManager m_network;
    quint32 m_lastHeartbeatTick = 0;
    int m_postsInFlight = 0;
    bool m_stopping = false;
    bool m_queueFailing = false;
};
