#include "File/VYIniRecord.h"

#include "File/VYFileUtil.h"
#include "Platform/VYPlatformOwnFile.h"

#include <QSettings>
#include <QTemporaryFile>

VYIniRecord::VYIniRecord(const QString &path, qint64 maxBytes)
{
    QByteArray bytes;
    m_status = VYFileUtil::readRecord(path, maxBytes, bytes);
    if (m_status != VYPlatformOwnFile::Ok)
        return;
    m_copy = std::make_unique<QTemporaryFile>();
    if (!m_copy->open() || m_copy->write(bytes) != bytes.size() || !m_copy->flush()) {
        m_status = VYPlatformOwnFile::Unreadable;
        return;
    }
    m_settings = std::make_unique<QSettings>(m_copy->fileName(), QSettings::IniFormat);
}

VYIniRecord::~VYIniRecord() = default;

QString VYIniRecord::value(const QString &key) const
{
    return m_settings ? m_settings->value(key).toString() : QString();
}
