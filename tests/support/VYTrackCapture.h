#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// Collects every tracking record pushed while it is alive (one at a time per process)
// in place of the companion-process link: the bytes are those the link would get.
class VYTrackCapture
{
public:
    struct Record
    {
        int type;
        int param;
        QByteArray payload;
        QJsonObject object() const;
    };

    VYTrackCapture();
    ~VYTrackCapture();

    QList<Record> records() const;
    // The parsed records whose "event_id" is eventId, in the order they were pushed.
    QList<QJsonObject> events(int eventId) const;
    void clear();
};
