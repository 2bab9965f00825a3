#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

// Facts about the machine that the tracking records carry. Each fact is obtained on
// first use and kept for the run; a fact that cannot be obtained is returned empty
// (or 0) and tried again at the next call. The device id lives in
// "vy_tavi_cached.json" in the per-game cache path so that it survives restarts.
class VYSystemDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kDeviceIdFileName = "vy_tavi_cached.json";
    // Room of the did and machine UUID buffers, with the terminating zero.
    static constexpr int kIdBufferUnits = 128;

    static VYSystemDevice *instance();

    // The primary screen's size, read once on the GUI thread (at construction when made
    // there); asked from another thread before that, 0 while the GUI thread reads it.
    int getScreenWidth();
    int getScreenHeight();
    int getCpuCoreCount();
    QString getTotalMemory();        // KiB, decimal
    QString getDiskTotalSpace();     // MiB, decimal
    QString getCpuName();            // without any blanks
    QString getCpuFrequency();       // after the last "@" of the name
    QString getCpuBrand();           // before the first "CPU" of the name
    QString getDiskSerialNumber();
    QString getLocalGuid();          // the run GUID, new on every run
    QString createEventId();         // run GUID followed by 1, 2, 3, ...
    QString getOsVersion();
    QString getBiosReleaseDate();
    QString getHostName();
    QString getSystemLanguage();
    QString getTimeZone();           // "GMT+08:00"
    QString getBootTime();           // seconds since the epoch, decimal
    QString getDid();                // machine UUID, else the device id
    QString getWinuuid();            // machine UUID, or empty

    // True when text holds at least two different ASCII letters or digits.
    static bool isValidHardwareId(const QByteArray &text);
    // Loads the device id from filePath, or stores runGuid there as the new one.
    // Empty when the file cannot be opened or its "did" is not a string.
    static QString loadOrCreateDeviceId(const QString &filePath, const QString &runGuid);
    // Whole-hour zone text from the seconds since the epoch of local 1970-01-02 00:00.
    static QString timeZoneText(qint64 localDayTwoSeconds);
    // Boot time text from the wall clock and the 64-bit milliseconds since boot.
    static QString bootTimeText(qint64 nowSeconds, quint64 uptimeMs);

    // Test seam: where the screen size comes from (the primary screen by default).
    using ScreenSizeSource = QSize (*)();
    static void setScreenSizeSource(ScreenSizeSource source);

private:
    template <typename> friend class VYSingleton;
    VYSystemDevice();

    QString cachedText(QString &field, QString (*obtain)());
    void queryScreenSize();
    void readScreenSizeOnGuiThread();
    QString storeIfFits(QString &buffer, const QString &text);

    QMutex m_lock;

    QString m_diskSize;
    QString m_memorySize;
    QString m_cpuBrand;
    QString m_cpuFrequency;
    QString m_cpuName;
    QString m_runGuid;
    QString m_osVersion;
    QString m_diskSerial;
    QString m_hostName;
    QString m_biosReleaseDate;
    QString m_languageCode;
    QString m_timeZone;
    QString m_bootTime;
    QString m_deviceId;

    int m_screenHeight = 0;
    int m_screenWidth = 0;
    bool m_screenReadQueued = false;
    int m_cpuCoreCount = 0;

    QString m_did;           // at most kIdBufferUnits - 1 units
    QString m_machineUuid;   // at most kIdBufferUnits - 1 units

    static inline unsigned int s_eventCounter = 0;
};
