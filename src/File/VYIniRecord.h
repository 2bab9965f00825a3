#pragma once

#include "File/VYIniFormat.h"

#include <QString>

// An INI record of ours (QSettings' INI format): read through VYPlatformOwnFile, a
// regular file of at most maxBytes, and parsed in memory; written back whole through the
// atomic writer. No lock file and no temporary folder are used.
class VYIniRecord
{
public:
    VYIniRecord(const QString &path, qint64 maxBytes);

    // The VYPlatformOwnFile status of the read.
    int status() const { return m_status; }
    // The text stored under key ("name", or "section/name"); empty unless the read was Ok.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    // Replaces the file with the record. A missing file is made; a damaged one (not a
    // regular file within its size) is replaced by the values set since the read. A file
    // that could not be read for another reason (no right to it, a failed read) is
    // never written over: its values would be lost. True when written.
    bool save();

private:
    QString m_path;
    int m_status;
    VYIniFormat m_format;
};
