#pragma once

#include "Platform/VYPlatformProcessWatch.h"
#include "VYExternalStartArgument.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

class QNetworkReply;
class VYExternalLog;

// Reads the launcher's queue every kPollIntervalMs: answers each heartbeat (1018)
// on the starter queue and posts each tracking record (1017) to the report address.
// Ends on its own once the launcher process that started it has ended, after its
// posts in flight have finished. It does not end when heartbeats stop: a launcher
// whose link gave up on heartbeats still hands it records to post.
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

    VYExternalReporter(const VYExternalStartArgument &argument, VYExternalLog *log);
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
    VYPlatformProcessWatch m_launcher;
    VYExternalLog *m_log;
    QTimer m_pollTimer;
    QNetworkAccessManager m_network;
    int m_postsInFlight = 0;
    bool m_stopping = false;
    bool m_queueFailing = false;
};
