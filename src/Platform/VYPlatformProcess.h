#pragma once

#include <QString>
#include <QStringList>

class VYPlatformProcess
{
public:
    // Ends the process at once with code: standard streams are flushed, nothing
    // else is torn down, so threads that still run cannot trip over it.
    [[noreturn]] static void exitNow(int code);

    // Starts program with arguments (never one command string) in a session of its
    // own, its standard streams on /dev/null, so it outlives this process. Nothing is
    // allocated between the spawn and the program's start (posix_spawn), which keeps it
    // safe while other threads allocate; a small waiter reaps it when it ends first.
    static bool startDetached(const QString &program, const QStringList &arguments, qint64 *pid = nullptr);
};
