#pragma once

#include <QString>
#include <QVector>

// The running processes, read from /proc. A process is known by the whole path of
// its executable (/proc/<pid>/exe), not by its short command name.
class VYPlatformProcessList
{
public:
    struct Entry
    {
        qint64 pid = 0;
        // The executable's file name; from the command line when the path is unreadable.
        QString fileName;
        // Whole path of the executable, empty when it cannot be read (pathError says why).
        QString executablePath;
        int pathError = 0;
    };

    // Takes a snapshot; false with errorCode (errno) when the list cannot be read.
    static bool snapshot(QVector<Entry> &entries, int &errorCode);
    // The whole path that a running process started from path would show.
    static QString canonicalExecutablePath(const QString &path);
    // The whole path of the executable pid runs, as snapshot() gives it (also for a file
    // since replaced); empty with errorCode (errno) when it cannot be read: ENOENT when
    // the process is gone or has ended (a zombie has no executable any more), EACCES
    // when it may not be looked at (another user's, or one in another user namespace).
    static QString executablePath(qint64 pid, int *errorCode = nullptr);

    // What anyone may read of a process: its command name (the kernel's first 15 bytes
    // of its executable's file name) and whether it runs: it is neither gone nor ended
    // and waiting for its parent to reap it (a zombie).
    struct Status
    {
        QString commandName;
        bool running = false;
    };
    static Status status(qint64 pid);

    // Pids of the running processes started from path (the file may since be replaced).
    static QVector<qint64> pidsOfExecutable(const QString &path);
    // Ends the process at once; false with errorCode (errno) when it cannot.
    static bool terminate(qint64 pid, int &errorCode);
};
