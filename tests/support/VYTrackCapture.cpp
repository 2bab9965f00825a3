/*
 * Records land in one process-wide list, since the sink is a free function with no object to hold
 * them; a mutex guards it against pushes from other threads. Construction empties the list before
 * installing the sink, so a capture starts clean, and destruction removes the sink.
 */
#include "support/VYTrackCapture.h"

#include "Report/VYTrackReportThread.h"

#include <QJsonDocument>
#include <QMutex>

namespace {
QBasicMutex g_captureMutex;
QList<VYTrackCapture::Record> g_records;

void captureRecord(int type, int param, const QByteArray &payload)
{
    QMutexLocker locker(&g_captureMutex);
    g_records.append({type, param, payload});
}
}

QJsonObject VYTrackCapture::Record::object() const
{
    return QJsonDocument::fromJson(payload).object();
}

VYTrackCapture::VYTrackCapture()
{
    clear();
    VYTrackReportThread::setTrackSink(&captureRecord);
}

VYTrackCapture::~VYTrackCapture()
{
    VYTrackReportThread::setTrackSink(nullptr);
}

QList<VYTrackCapture::Record> VYTrackCapture::records() const
{
    QMutexLocker locker(&g_captureMutex);
    return g_records;
}

QList<QJsonObject> VYTrackCapture::events(int eventId) const
{
    QList<QJsonObject> found;
    for (const Record &record : records()) {
        const QJsonObject object = record.object();
        // A record without a numeric event_id, or whose payload is no JSON object, counts as -1.
        if (object.value(QStringLiteral("event_id")).toInt(-1) == eventId)
            found.append(object);
    }
    return found;
}

void VYTrackCapture::clear()
{
    QMutexLocker locker(&g_captureMutex);
    g_records.clear();
}
