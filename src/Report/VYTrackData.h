#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// One tracking record, created on the heap and handed to
// VYTrackReportThread::pushReportTrackData, which takes ownership.
class VYTrackData
{
public:
    static constexpr int kUnsetCode = -10000;
    // A longer message (a server's whole answer, say) is cut to this many bytes of
    // UTF-8, so that its record still fits the companion queue's message instead of
    // being dropped there.
    static constexpr int kMaxMessageBytes = 8192;

    VYTrackData(int eventId, const QString &eventName);

    // Replaces both; kUnsetCode or an empty msg leaves that one out of the record.
    // msg is cut to kMaxMessageBytes.
    void setCodeMessage(int code, const QString &msg);
    // An empty key is ignored; a later value replaces an earlier one.
    void addParam(const QString &key, const QString &value);

    // Writes the record's own fields, then every parameter whose key is still free.
    void toJson(QJsonObject &object) const;

    int eventId() const { return m_eventId; }
    int code() const { return m_code; }
    QString eventName() const { return m_eventName; }
    QString msg() const { return m_msg; }
    QMap<QString, QString> params() const { return m_params; }

private:
    int m_eventId;
    int m_code = kUnsetCode;
    QString m_eventName;
    QString m_msg;
    QMap<QString, QString> m_params;
};
