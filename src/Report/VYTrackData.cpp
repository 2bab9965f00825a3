#include "Report/VYTrackData.h"

VYTrackData::VYTrackData(int eventId, const QString &eventName)
    : m_eventId(eventId), m_eventName(eventName)
{
}

void VYTrackData::setCodeMessage(int code, const QString &msg)
{
    m_code = code;
    m_msg = msg;
}

void VYTrackData::addParam(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    m_params.insert(key, value);
}
