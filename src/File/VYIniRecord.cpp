/*
 * Reads an INI file once, in the constructor, and lets later calls query, change and write back
 * the held record, with that read's status deciding whether lookups answer and saves go ahead.
 */
#include "File/VYIniRecord.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformOwnFile.h"

VYIniRecord::VYIniRecord(const QString &path, qint64 maxBytes) : m_path(path)
{
    QByteArray bytes;
    m_status = VYFileUtil::readRecord(path, maxBytes, bytes);
    if (m_status == VYPlatformOwnFile::Ok)
        m_format = VYIniFormat(bytes);
}

QString VYIniRecord::value(const QString &key) const
{
    return m_status == VYPlatformOwnFile::Ok ? m_format.value(key) : QString();
}

void VYIniRecord::setValue(const QString &key, const QString &value)
{
    m_format.setValue(key, value);
}

bool VYIniRecord::save()
{
    // The status stays fixed after construction, so setting values does not lift the refusal.
    if (m_status == VYPlatformOwnFile::Unreadable || m_status == VYPlatformOwnFile::Stopped) {
        VY_LOG_W("record not written over, it was not read: %s", qUtf8Printable(m_path));
        return false;
    }
    return VYFileUtil::writeFileAtomically(m_path, m_format.toText());
}
