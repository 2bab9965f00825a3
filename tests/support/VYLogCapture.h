#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Collects every log line queued while it is alive (one at a time per process).
class VYLogCapture
{
public:
    struct Line
    {
        int level;
        QByteArray text;
    };

    VYLogCapture();
    ~VYLogCapture();

    QList<Line> lines() const;
    // Whether a line at level (or any level for -1) ends with message after the
    // "] " that closes the function field.
    bool contains(const QString &message, int level = -1) const;
    int count(const QString &message, int level = -1) const;
    void clear();
};

// Reads a log file back: undoes the scrambling of every line.
QList<QByteArray> vyReadLogFile(const QString &path);
