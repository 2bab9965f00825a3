#pragma once

#include <QString>
#include <memory>

class QSettings;
class QTemporaryFile;

// An INI file of ours (QSettings' INI format) read as a record is: through
// VYPlatformOwnFile, a regular file of at most maxBytes. QSettings reads a private copy
// of those bytes, so a FIFO or a device left in the file's place is never opened by it.
class VYIniRecord
{
public:
    explicit VYIniRecord(const QString &path, qint64 maxBytes);
    ~VYIniRecord();
    VYIniRecord(const VYIniRecord &) = delete;
    VYIniRecord &operator=(const VYIniRecord &) = delete;

    // The VYPlatformOwnFile status of the read.
    int status() const { return m_status; }
    // The value stored under key ("section/name"); empty unless the read was Ok.
    QString value(const QString &key) const;

private:
    int m_status;
    std::unique_ptr<QTemporaryFile> m_copy;
    std::unique_ptr<QSettings> m_settings;
};
