/*
 * Collects one event's id, name, code, message and extra parameters, and writes them into a JSON
 * object when the record is sent.
 */
#include "Report/VYTrackData.h"

#include "Common/VYCommonUtil.h"
#include "Platform/VYPlatformClock.h"

#include <QDateTime>

VYTrackData::VYTrackData(int eventId, const QString &eventName)
    : m_eventId(eventId), m_eventName(eventName)
{
}

void VYTrackData::setCodeMessage(int code, const QString &msg)
{
    m_code = code;
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so 2730 units (8190 bytes) surely fit and
    // skip the conversion; from 2731 units (8193) on, utf8Prefix decides by the real bytes.
    m_msg = msg.size() * 3 <= kMaxMessageBytes ? msg : VYCommonUtil::utf8Prefix(msg.toUtf8(), kMaxMessageBytes);
}

void VYTrackData::addParam(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    m_params.insert(key, value);
}

void VYTrackData::toJson(QJsonObject &object) const
{
    object.insert(QStringLiteral("event_id"), m_eventId);
    object.insert(QStringLiteral("event_name"), m_eventName);
    if (m_code != kUnsetCode)
        object.insert(QStringLiteral("code"), m_code);
    if (!m_msg.isEmpty())
        object.insert(QStringLiteral("msg"), m_msg);

    // Read once, so both time fields show the same moment: that of serialising, not of creating
    // the record.
    const QDateTime now = VYPlatformClock::currentDateTime();
    object.insert(QStringLiteral("event_time_ms"), QJsonValue(qint64(now.toMSecsSinceEpoch())));
    object.insert(QStringLiteral("local_time"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    for (auto param = m_params.constBegin(); param != m_params.constEnd(); ++param) {
        if (!param.key().isEmpty() && !object.contains(param.key()))
            object.insert(param.key(), param.value());
    }
}
