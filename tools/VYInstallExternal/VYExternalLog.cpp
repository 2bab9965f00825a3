/*
 * Appends each line to a file kept open and flushes it at once, then checks the size, so the line
 * that reaches the limit still lands in the old file. One earlier file is kept.
 */
#include "VYExternalLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QCoreApplication>

#include <cstdio>

VYExternalLog::VYExternalLog(const QString &path)
    : m_path(path)
{
    openFile();
}

bool VYExternalLog::openFile()
{
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void VYExternalLog::rollOverIfLarge()
{
    if (m_file.size() < kMaxFileBytes)
        return;
    m_file.close();
    const QString previous = m_path + QStringLiteral(".1");
    // QFile::rename does not overwrite, so the earlier file has to go first.
    QFile::remove(previous);
    QFile::rename(m_path, previous);
    openFile();
}

void VYExternalLog::write(const QString &message)
{
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8()
                            + " [" + QByteArray::number(QCoreApplication::applicationPid()) + "] "
                            + message.toUtf8() + '\n';
    // Reached when the last open failed, at construction or after a roll-over; it is not retried.
    if (!m_file.isOpen()) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return;
    }
    m_file.write(line);
    m_file.flush();
    rollOverIfLarge();
}
