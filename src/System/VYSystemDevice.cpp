/*
 * Collects facts about the machine one getter at a time, many of them through cachedText, which
 * asks the platform layer under m_lock and keeps the first non-empty answer. The constructor
 * settles the stored device id, then asks for the screen size, which a read on the GUI thread
 * fills in. getDid later chooses between the machine UUID and that device id. m_lock is not
 * recursive, so a getter that builds on another calls it before locking.
 */
#include "System/VYSystemDevice.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformDevice.h"
#include "Platform/VYPlatformOwnFile.h"
#include "System/VYAppInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <atomic>

namespace {
QByteArray didDocument(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString positiveNumberText(qint64 value)
{
    return value > 0 ? QString::number(value) : QString();
}

QSize primaryScreenSize()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

std::atomic<VYSystemDevice::ScreenSizeSource> g_screenSizeSource{&primaryScreenSize};
}

VYSystemDevice *VYSystemDevice::instance()
{
    return VYSingleton<VYSystemDevice>::instance();
}

// An empty cache path leaves m_deviceId empty, and getDid then has no fallback. Otherwise this
// run's GUID becomes the lasting id if the record holds none yet.
VYSystemDevice::VYSystemDevice()
{
    const QString cachePath = VYAppInfo::instance()->getCachePathWithGameIdAppId();
    if (!cachePath.isEmpty()) {
        QDir().mkpath(cachePath);
        const QString filePath = cachePath + QLatin1Char('/') + QLatin1String(kDeviceIdFileName);
        m_deviceId = loadOrCreateDeviceId(filePath, getLocalGuid());
    }
    VY_LOG_I("local guid:%s", qUtf8Printable(m_deviceId));
    queryScreenSize();
}

QString VYSystemDevice::loadOrCreateDeviceId(const QString &filePath, const QString &runGuid)
{
    QByteArray content;
    const int status = VYFileUtil::readRecord(filePath, VYFileUtil::kSmallRecordMaxBytes, content);
    // An id may still be in there, so nothing is written over it.
    if (status == VYPlatformOwnFile::Unreadable)
        return QString();
    // Not a regular file within its size: replaced, as a record that does not parse is.
    const bool damaged = status != VYPlatformOwnFile::Ok && status != VYPlatformOwnFile::Missing;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    QJsonObject object;
    object.insert(QStringLiteral("did"), runGuid);
    // Empty content is a parse error too, so a missing or empty record is created here. That case
    // returns runGuid even when the write fails, while a damaged record yields it only if the
    // replacement was written.
    if (parseError.error != QJsonParseError::NoError) {
        const bool written = VYFileUtil::writeFileAtomically(filePath, didDocument(object));
        if (content.isEmpty() && !damaged) {
            VY_LOG_I("first open file :%s", qUtf8Printable(filePath));
            return runGuid;
        }
        VY_LOG_I("fail to parse file :%s", qUtf8Printable(filePath));
        return written ? runGuid : QString();
    }

    object = document.object();
    // A top-level array gives an empty object and so lands here too; in an object without the key,
    // the other members are kept and written back.
    if (!object.contains(QStringLiteral("did"))) {
        object.insert(QStringLiteral("did"), runGuid);
        VYFileUtil::writeFileAtomically(filePath, didDocument(object));
        return runGuid;
    }
    const QJsonValue did = object.value(QStringLiteral("did"));
    if (!did.isString()) {
        VY_LOG_I("did type not string");
        return QString();
    }
    return did.toString();
}

// obtain runs with m_lock held, so it must not call a method of this object that takes the lock,
// or the thread deadlocks. An empty result counts as not yet obtained.
QString VYSystemDevice::cachedText(QString &field, QString (*obtain)())
{
    QMutexLocker locker(&m_lock);
    if (field.isEmpty())
        field = obtain();
    return field;
}

// The screen is a GUI-thread object: another thread only asks the GUI thread to read it.
void VYSystemDevice::queryScreenSize()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(application))
        return;
    {
        // The braces release m_lock before the direct read below, which locks it again.
        // m_screenReadQueued keeps callers on other threads from piling up events while a read is
        // pending.
        QMutexLocker locker(&m_lock);
        if ((m_screenWidth > 0 && m_screenHeight > 0) || m_screenReadQueued)
            return;
        m_screenReadQueued = QThread::currentThread() != application->thread();
    }
    if (QThread::currentThread() == application->thread())
        readScreenSizeOnGuiThread();
    else
        QMetaObject::invokeMethod(application, [this] { readScreenSizeOnGuiThread(); }, Qt::QueuedConnection);
}

void VYSystemDevice::readScreenSizeOnGuiThread()
{
    const QSize size = g_screenSizeSource.load()();
    QMutexLocker locker(&m_lock);
    // Cleared even when the size is invalid, such as the -1 by -1 of a default QSize, so that a
    // later call can queue a new read.
    m_screenReadQueued = false;
    if (size.width() > 0 && size.height() > 0) {
        m_screenWidth = size.width();
        m_screenHeight = size.height();
    }
}

void VYSystemDevice::setScreenSizeSource(ScreenSizeSource source)
{
    g_screenSizeSource.store(source ? source : &primaryScreenSize);
}

int VYSystemDevice::getScreenWidth()
{
    queryScreenSize();
    QMutexLocker locker(&m_lock);
    return m_screenWidth;
}

int VYSystemDevice::getScreenHeight()
{
    queryScreenSize();
    QMutexLocker locker(&m_lock);
    return m_screenHeight;
}

int VYSystemDevice::getCpuCoreCount()
{
    QMutexLocker locker(&m_lock);
    if (m_cpuCoreCount <= 0)
        m_cpuCoreCount = VYPlatformDevice::cpuCoreCount();
    return m_cpuCoreCount;
}

QString VYSystemDevice::getTotalMemory()
{
    return cachedText(m_memorySize, [] { return positiveNumberText(VYPlatformDevice::totalMemoryKiB()); });
}

QString VYSystemDevice::getDiskTotalSpace()
{
    return cachedText(m_diskSize, [] {
        const qint64 bytes = VYPlatformDevice::systemVolumeTotalBytes();
        return bytes > 0 ? QString::number(bytes / 1048576) : QString();
    });
}

QString VYSystemDevice::getCpuName()
{
    return cachedText(m_cpuName, [] {
        QString name = VYPlatformDevice::cpuModelName();
        name.remove(QLatin1Char(' '));
        name.remove(QLatin1Char('\t'));
        return name;
    });
}

QString VYSystemDevice::getCpuFrequency()
{
    const QString name = getCpuName();
    QMutexLocker locker(&m_lock);
    // section() returns the whole text when the separator is absent, so the contains() test keeps
    // a name without "@" from passing as a frequency.
    if (m_cpuFrequency.isEmpty() && name.contains(QLatin1Char('@')))
        m_cpuFrequency = name.section(QLatin1Char('@'), -1);
    return m_cpuFrequency;
}

QString VYSystemDevice::getCpuBrand()
{
    const QString name = getCpuName();
    QMutexLocker locker(&m_lock);
    if (m_cpuBrand.isEmpty() && name.contains(QLatin1String("CPU")))
        m_cpuBrand = name.section(QLatin1String("CPU"), 0, 0);
    return m_cpuBrand;
}

QString VYSystemDevice::getDiskSerialNumber()
{
    return cachedText(m_diskSerial, &VYPlatformDevice::firstDiskSerial);
}

QString VYSystemDevice::getLocalGuid()
{
    QMutexLocker locker(&m_lock);
    if (m_runGuid.isEmpty()) {
        const QUuid guid = QUuid::createUuid();
        if (!guid.isNull())
            m_runGuid = guid.toString(QUuid::WithoutBraces);
    }
    return m_runGuid;
}

QString VYSystemDevice::createEventId()
{
    const QString runGuid = getLocalGuid();
    QMutexLocker locker(&m_lock);
    return QStringLiteral("%1%2").arg(runGuid).arg(++s_eventCounter);
}

QString VYSystemDevice::getOsVersion()
{
    return cachedText(m_osVersion, &VYPlatformDevice::osVersionName);
}

QString VYSystemDevice::getBiosReleaseDate()
{
    return cachedText(m_biosReleaseDate, &VYPlatformDevice::biosReleaseDate);
}

QString VYSystemDevice::getHostName()
{
    return cachedText(m_hostName, [] { return QHostInfo::localHostName(); });
}

QString VYSystemDevice::getSystemLanguage()
{
    return cachedText(m_languageCode, &VYPlatformDevice::uiLanguageCode);
}

QString VYSystemDevice::getTimeZone()
{
    return cachedText(m_timeZone, [] {
        // Day two is used because in zones east of UTC the first local midnight lies before the
        // epoch, and a negative count would wrap in the quint32 of timeZoneText.
        const QDateTime dayTwo(QDate(1970, 1, 2), QTime(0, 0), Qt::LocalTime);
        return timeZoneText(dayTwo.toSecsSinceEpoch());
    });
}

// At UTC+8 the input is 57600: 57600 / 3600 = 16 and 24 - 16 = 8, so "GMT+08:00". At UTC-5 it is
// 104400, which gives 29, then -5, so "GMT-05:00".
QString VYSystemDevice::timeZoneText(qint64 localDayTwoSeconds)
{
    // Seconds from 1970-01-01 00:00 UTC to local midnight of the second day: one day
    // minus the zone's offset; whole hours, truncated as a Windows tick would be.
    const int hours = 24 - int(quint32(localDayTwoSeconds) / 3600u);
    if (hours < 0)
        return QStringLiteral("GMT-%1:00").arg(-hours, 2, 10, QLatin1Char('0'));
    return QStringLiteral("GMT+%1:00").arg(hours, 2, 10, QLatin1Char('0'));
}

QString VYSystemDevice::getBootTime()
{
    return cachedText(m_bootTime, [] {
        return bootTimeText(VYPlatformClock::currentDateTime().toSecsSinceEpoch(), VYPlatformClock::uptimeMs());
    });
}

// Part seconds of uptime are dropped: 1700000000 with 90500 ms gives 1700000000 - 90 = 1699999910.
QString VYSystemDevice::bootTimeText(qint64 nowSeconds, quint64 uptimeMs)
{
    return QString::number(nowSeconds - qint64(uptimeMs / 1000u));
}

// Rejects filler such as "0000-0000", where one digit repeats and the hyphen does not count. Case
// matters: "aA" passes.
bool VYSystemDevice::isValidHardwareId(const QByteArray &text)
{
    QSet<char> seen;
    for (const char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alphanumeric) {
            seen.insert(c);
            if (seen.size() >= 2)
                return true;
        }
    }
    return false;
}

// A text of 128 units or more is not cut but ignored, leaving the buffer as it was; 127 is the
// longest that fits. Callers hold m_lock.
QString VYSystemDevice::storeIfFits(QString &buffer, const QString &text)
{
    if (text.size() < kIdBufferUnits)
        buffer = text;
    return buffer;
}

QString VYSystemDevice::getDid()
{
    QMutexLocker locker(&m_lock);
    if (!m_did.isEmpty())
        return m_did;
    const QString uuid = VYPlatformDevice::machineUuid();
    if (!isValidHardwareId(uuid.toLatin1())) {
        // If m_deviceId is empty too, m_did stays empty and the next call queries the machine UUID
        // again.
        storeIfFits(m_did, m_deviceId);
        VY_LOG_I("fail to get UUID, change did to local guid");
    } else {
        storeIfFits(m_did, uuid);
    }
    VY_LOG_I("did:%s", qUtf8Printable(m_did));
    return m_did;
}

QString VYSystemDevice::getWinuuid()
{
    QMutexLocker locker(&m_lock);
    if (!m_machineUuid.isEmpty())
        return m_machineUuid;
    const QString uuid = VYPlatformDevice::machineUuid();
    // No fallback here, unlike getDid: an unusable UUID leaves the field empty, and the next call
    // tries again.
    if (isValidHardwareId(uuid.toLatin1()))
        storeIfFits(m_machineUuid, uuid);
    VY_LOG_I("winuuid:%s", qUtf8Printable(m_machineUuid));
    return m_machineUuid;
}
