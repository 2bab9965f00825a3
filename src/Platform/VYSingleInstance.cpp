#include "Platform/VYSingleInstance.h"

#include "Platform/VYPlatformPaths.h"
#include "Platform/VYPlatformProcessList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {
QSharedMemory *g_segment = nullptr;
QLocalServer *g_server = nullptr;
std::atomic<VYSingleInstance::ActivationHandler> g_activationHandler{nullptr};
std::atomic<VYSingleInstance::ClaimHook> g_claimHook{nullptr};
std::atomic<qint64> g_userIdForTest{-1};
const QByteArray kActivateMessage("activate\n");

qint64 userId()
{
    const qint64 forTest = g_userIdForTest.load();
    return forTest >= 0 ? forTest : qint64(::geteuid());
}

// The key as this user's launchers share it.
QString userKey(const QString &key)
{
    return key + QStringLiteral("-u") + QString::number(userId());
}

void atStage(VYSingleInstance::ClaimStage stage)
{
    if (auto hook = g_claimHook.load())
        hook(stage);
}

QString executableFileName(qint64 pid)
{
    return QFileInfo(VYPlatformProcessList::executablePath(pid)).fileName();
}

// The pid in the segment stands for a running launcher when it is a live process of
// this user (one it may signal, and no zombie: a killed launcher not yet reaped) that
// runs a program by our name: our own executable (its file may since have been
// replaced by an update), a copy of it at another path (an older download, another
// disk), or one with our command name, which is all a launcher in another user
// namespace (a sandbox) shows of its hidden executable. After a crash the pid may have
// gone to another program.
bool ownerRuns(qint64 pid)
{
    const qint64 ownPid = QCoreApplication::applicationPid();
    if (pid <= 0 || pid == ownPid || ::kill(pid_t(pid), 0) != 0)
        return false;
    const VYPlatformProcessList::Status owner = VYPlatformProcessList::status(pid);
    if (!owner.running)
        return false;
    if (owner.commandName == VYPlatformProcessList::status(ownPid).commandName)
        return true;
    const QString fileName = executableFileName(pid);
    return !fileName.isEmpty() && fileName == executableFileName(ownPid);
}

qint64 readPid(QSharedMemory &segment)
{
    if (!segment.lock())
        return 0;
    const QByteArray digits(static_cast<const char *>(segment.constData()),
                            qMin(segment.size(), VYSingleInstance::kSegmentSize));
    segment.unlock();
    return QByteArray(digits.constData()).toLongLong();
}

void writeOwnPid(QSharedMemory &segment)
{
    const QByteArray digits = QByteArray::number(QCoreApplication::applicationPid()).left(VYSingleInstance::kSegmentSize);
    if (!segment.lock())
        return;
    char *data = static_cast<char *>(segment.data());
    std::memset(data, 0, size_t(qMin(segment.size(), VYSingleInstance::kSegmentSize)));
    std::memcpy(data, digits.constData(), size_t(digits.size()));
    segment.unlock();
}

void askOwnerToActivate(const QString &key)
{
    const QString path = VYSingleInstance::socketPath(key);
    if (path.isEmpty())
        return;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return;
    socket.write(kActivateMessage);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

void listenForActivation(const QString &key)
{
    const QString name = VYSingleInstance::socketPath(key);
    if (name.isEmpty())
        return;
    QLocalServer::removeServer(name);
    g_server = new QLocalServer;
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!g_server->listen(name))
        return;
    QObject::connect(g_server, &QLocalServer::newConnection, g_server, [] {
        while (QLocalSocket *socket = g_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == kActivateMessage) {
                    if (auto handler = g_activationHandler.load(std::memory_order_acquire))
                        handler();
                }
                socket->disconnectFromServer();
            });
        }
    });
}
}

bool VYSingleInstance::claimOrActivate(const QString &key)
{
    static std::once_flag created;
    std::call_once(created, [&key] { g_segment = new QSharedMemory(userKey(key)); });

    // Serialises the check between launchers started at the same moment; the
    // semaphore is undone by the kernel if its holder dies.
    atStage(ClaimStage::BeforeGuard);
    QSystemSemaphore guard(userKey(key) + QStringLiteral("-guard"), 1, QSystemSemaphore::Open);
    const bool guarded = guard.acquire();

    bool otherRuns = false;
    bool owned = false;
    if (g_segment->attach(QSharedMemory::ReadWrite)) {
        const qint64 pid = readPid(*g_segment);
        if (ownerRuns(pid)) {
            otherRuns = true;
            g_segment->detach();
        } else {
            atStage(ClaimStage::Checked);
            writeOwnPid(*g_segment);
            owned = true;
        }
    } else {
        atStage(ClaimStage::Checked);
        if (g_segment->create(kSegmentSize, QSharedMemory::ReadWrite)) {
            writeOwnPid(*g_segment);
            owned = true;
        }
    }
    if (guarded)
        guard.release();

    if (otherRuns)
        askOwnerToActivate(key);
    else if (owned)
        listenForActivation(key);
    return otherRuns;
}

void VYSingleInstance::setActivationHandler(ActivationHandler handler)
{
    g_activationHandler.store(handler, std::memory_order_release);
}

void VYSingleInstance::release()
{
    if (g_server) {
        g_server->close();
    }
    if (g_segment && g_segment->isAttached())
        g_segment->detach();
}

qint64 VYSingleInstance::ownerPid(const QString &key)
{
    QSharedMemory segment(userKey(key));
    if (!segment.attach(QSharedMemory::ReadOnly))
        return 0;
    const qint64 pid = readPid(segment);
    segment.detach();
    return pid;
}

QString VYSingleInstance::socketPath(const QString &key)
{
    const QString folder = VYPlatformPaths::userRuntimePath();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/vy-") + QString::fromLatin1(
        QCryptographicHash::hash(userKey(key).toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

void VYSingleInstance::setUserIdForTest(qint64 userId)
{
    g_userIdForTest.store(userId);
}

void VYSingleInstance::setClaimHookForTest(ClaimHook hook)
{
    g_claimHook.store(hook);
}
