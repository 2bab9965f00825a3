#pragma once

#include <QLocale>
#include <QString>

// Facts about the machine, read from /proc, /sys and uname only: no child process is
// ever started. A fact that cannot be read comes back empty (or 0, or -1).
class VYPlatformDevice
{
public:
    // The "model name" of the first processor, as the kernel writes it.
    static QString cpuModelName();
    // Physical cores of the processor package that holds cpu0; 0 when unknown.
    static int cpuCoreCount();
    // Total physical memory in KiB; -1 when unknown.
    static qint64 totalMemoryKiB();
    // Total bytes of the volume that holds the root folder; -1 when unknown.
    static qint64 systemVolumeTotalBytes();
    // Serial number of the first disk that is a real device (trimmed).
    static QString firstDiskSerial();
    // The firmware's machine UUID (often readable by root only).
    static QString machineUuid();
    // The firmware's release date, as the kernel writes it ("MM/DD/YYYY").
    static QString biosReleaseDate();
    // Kernel name and release, such as "Linux 6.1.0-18-amd64".
    static QString osVersionName();
    // Code of the user's interface language, from the system locale.
    static QString uiLanguageCode();
    static QString languageCodeFor(const QLocale &locale);

    // Test seam: /proc and /sys are looked up below root instead of "/".
    static void setFileRootOverride(const QString &root);
};
