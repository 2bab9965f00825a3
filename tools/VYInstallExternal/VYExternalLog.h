#pragma once

#include <QFile>
#include <QString>

// The companion's own log: one line per event, appended to a file beside the
// program (or to standard error when that folder is not writable). The file is
// rolled over to "<name>.1" when it passes kMaxFileBytes.
class VYExternalLog
{
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit VYExternalLog(const QString &path);
    void write(const QString &message);

private:
    bool openFile();
    void rollOverIfLarge();

    QString m_path;
    QFile m_file;
};
