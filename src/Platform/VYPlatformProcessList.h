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
    // Pids of the running processes started from path (the file may since be replaced).
    static QVector<qint64> pidsOfExecutable(const QString &path);
    // Ends the process at once; false with errorCode (errno) when it cannot.
    static bool terminate(qint64 pid, int &errorCode);
};
