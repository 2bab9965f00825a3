/*
 * Completes a tracking record with game, launcher and device facts and passes it on as JSON bytes.
 * pushReportTrackData first lets the record write its own fields, then getTrackPostBody adds the
 * common ones to the same object, and the result goes to the test sink or to the companion link.
 * The two registered callbacks are atomics, since records may come from different threads.
 */
#include "Report/VYTrackReportThread.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "IPC/VYIPCManager.h"
#include "Report/VYTrackData.h"
#include "System/VYAppInfo.h"
#include "System/VYSystemDevice.h"

#include <QJsonDocument>
#include <atomic>
#include <memory>

namespace {
// Null until the game layer registers its source; gameVersion() then falls back to the default.
std::atomic<VYTrackReportThread::GameVersionSource> g_gameVersionSource{nullptr};
std::atomic<VYTrackReportThread::TrackSink> g_trackSink{nullptr};

// Leaves the key out when the value is empty, so an unknown device fact is absent from the record
// instead of being sent as an empty string.
void insertWhenNotEmpty(QJsonObject &object, const char *key, const QString &value)
{
    if (!VYCommonUtil::isNullOrEmpty(&value))
        object.insert(QLatin1String(key), value);
}
}

VYTrackReportThread *VYTrackReportThread::instance()
{
    return VYSingleton<VYTrackReportThread>::instance();
}

void VYTrackReportThread::setGameVersionSource(GameVersionSource source)
{
    g_gameVersionSource.store(source, std::memory_order_release);
}

QString VYTrackReportThread::gameVersion()
{
    // Loaded once into a local, so a change on another thread cannot slip in between the null test
    // and the call.
    const GameVersionSource source = g_gameVersionSource.load(std::memory_order_acquire);
    const QString version = source ? source() : QString();
    return VYCommonUtil::isNullOrEmpty(&version) ? QString::fromLatin1(kDefaultGameVersion) : version;
}

void VYTrackReportThread::setTrackSink(TrackSink sink)
{
    g_trackSink.store(sink, std::memory_order_release);
}

int getTrackPostBody(QString &out, QJsonObject &object)
{
    VYAppInfo *appInfo = VYAppInfo::instance();
    VYSystemDevice *device = VYSystemDevice::instance();

    // insert() replaces an existing value, so these common fields win over a parameter of the same
    // name that the record added earlier, such as "os".
    object.insert(QStringLiteral("game_name"), QStringLiteral("Tavi"));
    object.insert(QStringLiteral("os"), QStringLiteral("win"));
    object.insert(QStringLiteral("starter_version"), QStringLiteral(VY_LAUNCHER_VERSION));
    object.insert(QStringLiteral("game_version"), VYTrackReportThread::gameVersion());
    object.insert(QStringLiteral("game_id"), appInfo->getGameId());
    object.insert(QStringLiteral("app_id"), QString::number(appInfo->getAppId()));
    insertWhenNotEmpty(object, "did", device->getDid());
    insertWhenNotEmpty(object, "device_name", device->getHostName());
    insertWhenNotEmpty(object, "win_uuid", device->getWinuuid());
    insertWhenNotEmpty(object, "win_serial", device->getDiskSerialNumber());
    // Asked for on each call, so the value belongs to this record and is not kept here.
    insertWhenNotEmpty(object, "event_uuid", device->createEventId());
    insertWhenNotEmpty(object, "os_version", device->getOsVersion());
    object.insert(QStringLiteral("dpi"),
                  QStringLiteral("%1x%2").arg(device->getScreenWidth()).arg(device->getScreenHeight()));
    insertWhenNotEmpty(object, "language", device->getSystemLanguage());
    insertWhenNotEmpty(object, "timezone", device->getTimeZone());
    insertWhenNotEmpty(object, "last_phone_open_ts", device->getBootTime());
    insertWhenNotEmpty(object, "last_os_update_ts", device->getBiosReleaseDate());
    insertWhenNotEmpty(object, "cpu_hardware", device->getCpuBrand());
    object.insert(QStringLiteral("cpu_core"), QString::number(device->getCpuCoreCount()));
    insertWhenNotEmpty(object, "cpu_ghz", device->getCpuFrequency());
    insertWhenNotEmpty(object, "ram", device->getTotalMemory());
    insertWhenNotEmpty(object, "rom", device->getDiskTotalSpace());
    insertWhenNotEmpty(object, "login_id", device->getLocalGuid());

    out = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (VYCommonUtil::isNullOrEmpty(&out)) {
        out.clear();
        return -1;
    }
    return 0;
}

void VYTrackReportThread::pushReportTrackData(VYTrackData *data)
{
    if (!data) {
        VY_LOG_E("data is null");
        return;
    }
    // Owns the record from here on, so it is freed on each return below.
    const std::unique_ptr<VYTrackData> record(data);

    QJsonObject object;
    record->toJson(object);
    QString compact;
    // Fills object as well as compact. The compact text serves just to detect failure; what is
    // sent is object, serialised again with indentation.
    if (getTrackPostBody(compact, object) != 0) {
        VY_LOG_E("fail to getTrackPostBody");
        return;
    }
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Indented);

    // A set sink takes the record instead of the link, so a test sends nothing to the companion
    // process.
    if (const TrackSink sink = g_trackSink.load(std::memory_order_acquire)) {
        sink(kTrackMessageType, 0, payload);
        return;
    }
    VYIPCManager::instance()->sendExternalMsg(kTrackMessageType, 0, payload);
}
