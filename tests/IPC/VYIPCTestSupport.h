#pragma once

// Shared pieces of the companion-link tests (header only, one copy per test program).

#include "Common/VYCommonUtil.h"
#include "IPC/VYIPCManager.h"
#include "Platform/VYPlatformProcessList.h"
#include "Platform/VYShmq.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QTest>
#include <cstring>
#include <functional>

namespace vyipctest {

const char kAppId[] = "0123456789abcdef0123456789abcdef";
const char kReportKey[] = "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAtestOnlyReportKeyNeverInLogs";

struct Message
{
    int result = -1;
    qint32 type = 0;
    qint32 param = 0;
    QByteArray payload;
};

inline Message receiveMessage(const QString &queue, int waitMs = 0)
{
    QByteArray buffer(VYShmq::kReceiveBufferBytes, '\0');
    Message message;
    message.result = VYShmq::receive(buffer.data(), waitMs, queue);
    if (message.result != VYShmqOk)
        return message;
    qint32 size = 0;
    std::memcpy(&message.type, buffer.constData(), 4);
    std::memcpy(&message.param, buffer.constData() + 4, 4);
    std::memcpy(&size, buffer.constData() + 8, 4);
    message.payload = buffer.mid(VYShmq::kBufferHeaderBytes, size);
    return message;
}

inline QList<Message> drainQueue(const QString &queue)
{
    QList<Message> messages;
    for (Message message = receiveMessage(queue); message.result == VYShmqOk; message = receiveMessage(queue))
        messages.append(message);
    return messages;
}

// Receives from queue until done(messages so far) holds or limitMs have passed.
inline QList<Message> receiveUntil(const QString &queue, const std::function<bool(const QList<Message> &)> &done,
                                   int limitMs)
{
    QList<Message> messages;
    const QDeadlineTimer deadline(limitMs);
    while (!done(messages) && !deadline.hasExpired()) {
        const Message message = receiveMessage(queue, VYShmq::kMaxWaitMs);
        if (message.result == VYShmqOk)
            messages.append(message);
    }
    return messages;
}

// Records the link's watchdog checks on the test's thread. A QSignalSpy would be written
// from the link's own thread while the test reads or destroys it.
class WatchdogChecks
{
public:
    WatchdogChecks()
    {
        QObject::connect(VYIPCManager::instance(), &VYIPCManager::heartbeatChecked, &m_receiver,
                         [this](quint32 tick) { m_ticksRead.append(tick); }, Qt::QueuedConnection);
    }
    int count() const { return m_ticksRead.size(); }
    bool waitForCheckOf(quint32 tick, int limitMs)
    {
        return QTest::qWaitFor([&] { return m_ticksRead.contains(tick); }, limitMs);
    }

private:
    QObject m_receiver;
    QList<quint32> m_ticksRead;
};

// Waits for a watchdog check that read the (frozen) tick as it is now: a check already
// under way may have read it before the test moved it.
inline bool watchdogChecked(int limitMs)
{
    WatchdogChecks checks;
    return checks.waitForCheckOf(VYCommonUtil::tickCount(), limitMs);
}

inline int sendMessage(const QString &queue, int type, const QByteArray &payload)
{
    return VYShmq::send(queue, type, 0, payload.constData(), payload.size());
}

inline QString companionIn(const QString &folder)
{
    return folder + QStringLiteral("/VYInstallExternal.exe");
}

inline QString builtCompanion()
{
    return QStringLiteral(VY_BIN_DIR "/VYInstallExternal.exe");
}

// Copies a program to target (replacing what is there) and makes it executable.
inline bool installProgram(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(source, target)
           && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Points the launcher's analytics settings at receiverUrl.
inline bool writeReportSettings(const QString &applicationDir, const QString &receiverUrl)
{
    QSettings settings(applicationDir + QStringLiteral("/VYLauncher.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("report/receiver"), receiverUrl);
    settings.setValue(QStringLiteral("report/app_id"), QString::fromLatin1(kAppId));
    settings.setValue(QStringLiteral("report/key"), QString::fromLatin1(kReportKey));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// launcherPid: the process whose end ends the companion (0: this test process).
inline QJsonObject startArgumentObject(const QString &uuid, const QString &receiverUrl, qint64 launcherPid = 0)
{
    QJsonObject object;
    object.insert(QStringLiteral("launcher_pid"),
                  QString::number(launcherPid > 0 ? launcherPid : QCoreApplication::applicationPid()));
    object.insert(QStringLiteral("report_id"), QString::fromLatin1(kAppId));
    object.insert(QStringLiteral("report_key"), QString::fromLatin1(kReportKey));
    object.insert(QStringLiteral("report_url"), receiverUrl);
    object.insert(QStringLiteral("uuid"), uuid);
    return object;
}

inline QString encodeStartArgument(const QJsonObject &object)
{
    return QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Indented).toBase64());
}

inline QList<QByteArray> commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    if (content.endsWith('\0'))
        content.chop(1);
    return content.split('\0');
}

inline void killAllStartedFrom(const QString &path)
{
    int errorCode = 0;
    for (const qint64 pid : VYPlatformProcessList::pidsOfExecutable(path))
        VYPlatformProcessList::terminate(pid, errorCode);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}
