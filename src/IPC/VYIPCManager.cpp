/*
 * Starts a companion process, talks to it through two named message queues and restarts it when it
 * falls silent. Sending runs in this object's own event loop, while a second thread polls the
 * queue for answers. Two timers drive the supervision: one sends heartbeats, the other compares
 * the time with the last reply, which the reading thread records in an atomic. Both queue names
 * end in the same m_uuid, which the companion receives in its start argument. At shutdown the stop
 * flag must be set before the reading thread is waited for.
 */
#include "IPC/VYIPCManager.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "IPC/VYIPCMessageType.h"
#include "Platform/VYPlatformProcess.h"
#include "Platform/VYPlatformProcessList.h"
#include "Platform/VYShmq.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <cstring>

namespace {
const char kExternalFileName[] = "VYInstallExternal.exe";

// The result points into the string's own buffer and is valid only while that string lives
// unchanged.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}
}

VYIPCManager *VYIPCManager::instance()
{
    return VYSingleton<VYIPCManager>::instance();
}

VYIPCManager::VYIPCManager()
    : QThread(nullptr)
{
    // A QThread object belongs to the thread that created it. Moved into itself, it has its queued
    // calls and timer slots run in the event loop that start() begins.
    moveToThread(this);
    m_uuid = QUuid::createUuid().toString(QUuid::WithBraces);
    m_heartbeatTimer.setInterval(s_heartbeatIntervalMs);
    // The timers tick on the GUI thread but their slots are queued to the link thread, so ending
    // and starting processes does not hold up the user interface.
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &VYIPCManager::sendHeartbeat);
    m_watchdogTimer.setInterval(s_watchdogIntervalMs);
    connect(&m_watchdogTimer, &QTimer::timeout, this, &VYIPCManager::checkHeartbeat);
    m_externalQueueName = QStringLiteral("VYIPCExternal") + m_uuid;
    keepTimersOnApplicationThread();
    // The link's event loop must end before the application object goes away.
    qAddPostRoutine(&VYIPCManager::stopBeforeApplicationEnds);
    // Comes last, when the names, connections and timers the new thread may use are in place.
    start();
}

void VYIPCManager::stopBeforeApplicationEnds()
{
    VYIPCManager *link = instance();
    // The reading loop ends only on this flag; without it the wait inside stopReadThread would not
    // return.
    link->m_stop.store(true);
    link->stopReadThread();
    link->quit();
    // Bounded, so that a link thread still busy with a process cannot block the program's exit for
    // good.
    link->wait(2000);
}

VYIPCManager::~VYIPCManager()
{
    m_stop.store(true);
    stopReadThread();
    stopTimer(&m_heartbeatTimer);
    stopTimer(&m_watchdogTimer);
    quit();
    // Unbounded, unlike the wait at application end, because the members must not disappear under
    // a running thread.
    wait();
}

// A record pushed from a worker thread may create the link before start-up does;
// its timers still belong on the GUI thread, which runs an event loop and starts them.
void VYIPCManager::keepTimersOnApplicationThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->thread() == QThread::currentThread())
        return;
    // An object can be moved only from the thread it lives in, so this has to happen in the
    // constructor, on the creating thread.
    m_heartbeatTimer.moveToThread(application->thread());
    m_watchdogTimer.moveToThread(application->thread());
}

// A QTimer may be started and stopped only in its own thread. With the timer as context the call
// runs there, at once if that is the current thread and queued otherwise.
void VYIPCManager::restartTimer(QTimer *timer)
{
    QMetaObject::invokeMethod(timer, [timer]() {
        timer->stop();
        timer->start();
    });
}

// From another thread this returns before the timer has stopped, so one more tick may still
// arrive.
void VYIPCManager::stopTimer(QTimer *timer)
{
    QMetaObject::invokeMethod(timer, [timer]() { timer->stop(); });
}

void VYIPCManager::initExternalProcess()
{
    // Companions left from an earlier run go first, so that they do not stay beside the new one.
    killExternalProcess();
    if (!startupExternalProcess())
        return;
    // Reached only when the companion has started; without one there is nothing to supervise or
    // read.
    restartTimer(&m_heartbeatTimer);
    restartTimer(&m_watchdogTimer);
    startReadThread();
}

void VYIPCManager::sendExternalMsg(int type, int param, const QByteArray &payload)
{
    sendSHMQMsg(m_externalQueueName, type, param, payload);
}

// May be called from any thread and returns at once. The lambda holds its own copies of the name
// and payload, and a failed send shows up only in the log.
void VYIPCManager::sendSHMQMsg(const QString &queueName, int type, int param, const QByteArray &payload)
{
    QMetaObject::invokeMethod(
        this, [this, queueName, type, param, payload]() { sendOnLinkThread(queueName, type, param, payload); },
        Qt::QueuedConnection);
}

void VYIPCManager::sendOnLinkThread(const QString &queueName, int type, int param, const QByteArray &payload)
{
    if (queueName.isEmpty())
        return;
    const int result = VY_SHMQ_Send(utf16(queueName), type, param, payload.constData(), payload.size());
    if (result != VYShmqOk)
        VY_LOG_E("VY_SHMQ_Send error : %d", result);
}

// Base64 turns the JSON, with its quotes and line breaks, into one plain command-line argument. It
// contains ASCII characters only, so the Latin-1 conversion loses nothing.
QString VYIPCManager::buildStartArgument(const QString &appId, const QString &address,
                                         const QString &reportKey) const
{
    QJsonObject argument;
    // The companion stays while this process lives, also once the heartbeats stop.
    argument.insert(QStringLiteral("launcher_pid"), QString::number(QCoreApplication::applicationPid()));
    argument.insert(QStringLiteral("report_id"), appId);
    argument.insert(QStringLiteral("report_key"), reportKey);
    argument.insert(QStringLiteral("report_url"), address);
    argument.insert(QStringLiteral("uuid"), m_uuid);
    return QString::fromLatin1(QJsonDocument(argument).toJson(QJsonDocument::Indented).toBase64());
}

bool VYIPCManager::startupExternalProcess()
{
    VYAppInfo *appInfo = VYAppInfo::instance();
    const QString appId = appInfo->getShushuAppId();
    const QString address = appInfo->getShushuAddress();
    const QString reportKey = appInfo->getReportKey();
    // The report key may be empty; only the id and the address are required.
    if (appId.isEmpty() || address.isEmpty()) {
        VY_LOG_E("shushuAppId or shushuAddress is empty");
        return false;
    }
    const QString argument = buildStartArgument(appId, address, reportKey);
    const QString path = VYSystem::instance()->getExternalProcessPath();
    if (path.isEmpty())
        return false;
    // A new companion gets the whole reply time-out for its first answer.
    m_lastReplyTick.store(VYCommonUtil::tickCount());
    // Detached, it outlives the launcher; it does not hold the launcher's streams.
    const bool started = VYPlatformProcess::startDetached(path, QStringList{argument});
    // The reply tick was renewed before the attempt, so after a failed restart the watchdog lets a
    // whole time-out pass before it tries again.
    if (!started)
        VY_LOG_E("start external fail %s", qUtf8Printable(path));
    return started;
}

// Ends each process whose file name and full path match this installation's companion, whichever
// launcher started it. A companion of the same name in another folder is left running.
void VYIPCManager::killExternalProcess()
{
    QVector<VYPlatformProcessList::Entry> entries;
    int errorCode = 0;
    if (!VYPlatformProcessList::snapshot(entries, errorCode)) {
        VY_LOG_I("Process32First fail : %lu", static_cast<unsigned long>(errorCode));
        return;
    }
    const QString ownPath = VYSystem::instance()->getExternalProcessPath();
    if (ownPath.isEmpty())
        return;
    const QString wantedPath = VYPlatformProcessList::canonicalExecutablePath(ownPath);
    for (const VYPlatformProcessList::Entry &entry : entries) {
        if (entry.fileName.compare(QLatin1String(kExternalFileName), Qt::CaseInsensitive) != 0)
            continue;
        // Without a readable path the process cannot be told from another installation's
        // companion, so it is spared.
        if (entry.executablePath.isEmpty()) {
            VY_LOG_I("OpenProcess fail : %lu", static_cast<unsigned long>(entry.pathError));
            continue;
        }
        // Whole paths, case kept: on this file system two folders may differ by case only.
        if (entry.executablePath != wantedPath)
            continue;
        // Loaded once into a local, so the pointer tested is also the one called.
        if (auto hook = s_beforeKillForTest.load())
            hook(entry.pid);
        if (VYPlatformProcessList::terminate(entry.pid, errorCode))
            VY_LOG_I("need to kill process :%s", qUtf8Printable(entry.executablePath));
        else
            VY_LOG_I("fail to kill process :%s, code:%d", qUtf8Printable(entry.executablePath), errorCode);
    }
}

QString VYIPCManager::getStarterQueueName() const
{
    return QStringLiteral("VYIPCStarter") + m_uuid;
}

void VYIPCManager::sendHeartbeat()
{
    QJsonObject heartbeat;
    heartbeat.insert(QStringLiteral("code"), 0);
    heartbeat.insert(QStringLiteral("msg"), QStringLiteral("heartbeat"));
    sendSHMQMsg(m_externalQueueName, VYIPCMessageHeartbeat, 0,
                QJsonDocument(heartbeat).toJson(QJsonDocument::Indented));
}

void VYIPCManager::checkHeartbeat()
{
    const quint32 now = VYCommonUtil::tickCount();
    if (now - m_lastReplyTick.load() > s_replyTimeoutMs)
        restartSilentCompanion();
    // Sent after every check, with the tick taken before any restart.
    emit heartbeatChecked(now);
}

// The silent process is ended before its successor starts. The count rises even if that start
// fails, so a companion that cannot run does not cause endless attempts. Once the limit is reached
// both timers stop, but reading and sending go on.
void VYIPCManager::restartSilentCompanion()
{
    if (m_restartCount < kMaxRestartCount) {
        killExternalProcess();
        startupExternalProcess();
        ++m_restartCount;
        VY_LOG_I("restart ExternalProcess count= %d", m_restartCount);
        return;
    }
    VY_LOG_E("restart ExternalProcess reach max count %d", m_restartCount);
    stopTimer(&m_watchdogTimer);
    stopTimer(&m_heartbeatTimer);
}

void VYIPCManager::startReadThread()
{
    // A repeated initExternalProcess keeps the running reader, since the queue name does not
    // change with a new companion.
    if (m_readThread)
        return;
    m_readThread = new QThread;
    // The started signal is emitted in the new thread, and the direct connection keeps readLoop
    // there. An automatic one would queue it to the link thread and block all sending.
    connect(m_readThread, &QThread::started, this, &VYIPCManager::readLoop, Qt::DirectConnection);
    m_readThread->start();
}

// The reader uses this object: it ends, and goes, before the link does.
void VYIPCManager::stopReadThread()
{
    if (!m_readThread)
        return;
    m_readThread->wait();
    delete m_readThread;
    // Makes a second call harmless, as when the destructor follows stopBeforeApplicationEnds.
    m_readThread = nullptr;
}

void VYIPCManager::readLoop()
{
    QByteArray buffer(VYShmq::kReceiveBufferBytes, '\0');
    while (!m_stop.load()) {
        const int result = receiveSHMQMsg(buffer.data(), kReceiveWaitArgument);
        if (result == VYShmqOk)
            onMessageReceived(buffer.constData());
        else if (result == VYShmqCorrupt)
            VY_LOG_E("VY_SHMQ_Receive error : %d", result);
        // Pauses after every turn, also after a message, so at most one message is taken per
        // interval. A stop request is noticed after the current receive and this pause.
        QThread::msleep(kReadIntervalMs);
    }
    // The loop runs inside the started signal, before the thread's event loop. Without this call
    // the thread would go on into that loop and stopReadThread would wait for ever.
    QThread::currentThread()->quit();
}

int VYIPCManager::receiveSHMQMsg(char *buffer, int waitArgument)
{
    return VY_SHMQ_Receive(buffer, waitArgument, utf16(getStarterQueueName()));
}

void VYIPCManager::onMessageReceived(const char *buffer)
{
    qint32 type = 0;
    // Copied rather than cast, because a char buffer promises no alignment for a qint32.
    std::memcpy(&type, buffer, sizeof(type));
    // Only a heartbeat answer counts as a sign of life; other types are announced but do not hold
    // off the watchdog.
    if (type == VYIPCMessageHeartbeat)
        m_lastReplyTick.store(VYCommonUtil::tickCount());
    emit messageRead(type);
}
