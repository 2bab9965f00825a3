#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>

// Starts, feeds and watches the companion report process "VYInstallExternal.exe".
// Records and heartbeats go to the companion's queue from the link's own thread;
// a plain reader thread polls the companion's replies. Without a reply for more than
// s_replyTimeoutMs since the last reply or the last start, the companion is killed and
// started again, at most three times. The companion ends when this process ends.
class VYIPCManager : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxRestartCount = 3;
    // Handed to each receive: the queue library waits up to this many ms for a message.
    static constexpr int kReceiveWaitArgument = 100;
    static constexpr unsigned long kReadIntervalMs = 20;

    // Timing; tests may shorten it before the first instance() call.
    static inline int s_heartbeatIntervalMs = 500;
    static inline int s_watchdogIntervalMs = 1000;
    static inline quint32 s_replyTimeoutMs = 3000;
    // Test seam: called with each leftover's pid just before it is ended.
    static inline std::atomic<void (*)(qint64 pid)> s_beforeKillForTest{nullptr};

    static VYIPCManager *instance();
    ~VYIPCManager() override;

    // Once, on the GUI thread: kills a leftover companion, starts a new one, then the
    // heartbeat, the watchdog and the reader.
    void initExternalProcess();
    // Queues one message to the companion process; any thread, returns at once.
    void sendExternalMsg(int type, int param, const QByteArray &payload);
    // Queues one send on the link's thread; any thread, returns at once.
    void sendSHMQMsg(const QString &queueName, int type, int param, const QByteArray &payload);
    bool startupExternalProcess();
    // Ends every running companion started from this installation's path.
    void killExternalProcess();
    QString getStarterQueueName() const;

signals:
    // Observation points, sent from the link's threads (connect queued): after each
    // watchdog check, with the tick it read, and after the reader took a message of the
    // companion.
    void heartbeatChecked(quint32 tick);
    void messageRead(int type);

private:
    static void stopBeforeApplicationEnds();
    template <typename> friend class VYSingleton;
    VYIPCManager();

    void sendHeartbeat();
    void checkHeartbeat();
    void restartSilentCompanion();
    void startReadThread();
    void stopReadThread();
    void readLoop();
    int receiveSHMQMsg(char *buffer, int waitArgument);
    void onMessageReceived(const char *buffer);

    void sendOnLinkThread(const QString &queueName, int type, int param, const QByteArray &payload);
    QString buildStartArgument(const QString &appId, const QString &address, const QString &reportKey) const;
    void keepTimersOnApplicationThread();
    static void restartTimer(QTimer *timer);
    static void stopTimer(QTimer *timer);

    QString m_uuid;
    QTimer m_heartbeatTimer;
    QThread *m_readThread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<quint32> m_lastReplyTick{0};
    QString m_externalQueueName;
    QTimer m_watchdogTimer;
    int m_restartCount = 0;
};
