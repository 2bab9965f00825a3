/*
 * Collects facts about the machine from proc and sysfs files, and from QStorageInfo, uname() and
 * QLocale. File reads and folder listings pass through systemFile(), so an override root redirects
 * them together, while the volume size, OS name and language still come from the running system. A
 * file that cannot be opened reads as empty, which the callers turn into an empty string, 0 or -1.
 */
#include "Platform/VYPlatformDevice.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <sys/utsname.h>

namespace {
QBasicMutex g_rootMutex;
QString *g_fileRoot = nullptr;

// The root is put in front as plain text: /tmp/fake turns /proc/cpuinfo into
// /tmp/fake/proc/cpuinfo. The copy is made under the lock because setFileRootOverride() deletes
// the old string.
QString systemFile(const QString &absolutePath)
{
    QMutexLocker locker(&g_rootMutex);
    return g_fileRoot ? *g_fileRoot + absolutePath : absolutePath;
}

QByteArray readSystemFile(const QString &absolutePath)
{
    QFile file(systemFile(absolutePath));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString readTrimmedText(const QString &absolutePath)
{
    return QString::fromUtf8(readSystemFile(absolutePath)).trimmed();
}

// The value of the first "name : value" line whose name is name (proc files).
QString fieldValue(const QByteArray &content, const QByteArray &name)
{
    for (const QByteArray &line : content.split('\n')) {
        const int colon = line.indexOf(':');
        // The whole name has to match, so a "model" line does not answer for "model name".
        // Trimming drops the tabs that pad the name before the colon.
        if (colon > 0 && line.left(colon).trimmed() == name)
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return QString();
}

// A failed conversion still writes 0 to *value, so callers have to go by the returned flag.
bool readNumber(const QString &absolutePath, int *value)
{
    bool ok = false;
    *value = readTrimmedText(absolutePath).toInt(&ok, 10);
    return ok;
}
}

void VYPlatformDevice::setFileRootOverride(const QString &root)
{
    QMutexLocker locker(&g_rootMutex);
    delete g_fileRoot;
    g_fileRoot = root.isEmpty() ? nullptr : new QString(root);
}

QString VYPlatformDevice::cpuModelName()
{
    return fieldValue(readSystemFile(QStringLiteral("/proc/cpuinfo")), "model name");
}

// Counts physical cores of the package that cpu0 sits in, not logical CPUs: four CPUs with core
// ids 0, 1, 0, 1 make 2. Returns 0 when cpu0's package cannot be read.
int VYPlatformDevice::cpuCoreCount()
{
    const QString cpuFolder = QStringLiteral("/sys/devices/system/cpu");
    int firstPackage = 0;
    if (!readNumber(cpuFolder + QStringLiteral("/cpu0/topology/physical_package_id"), &firstPackage))
        return 0;
    static const QRegularExpression cpuName(QStringLiteral("^cpu[0-9]+$"));
    QSet<int> cores;
    const QStringList entries = QDir(systemFile(cpuFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // The folder also holds entries such as cpufreq and cpuidle, which are no CPUs.
        if (!cpuName.match(entry).hasMatch())
            continue;
        const QString topology = cpuFolder + QLatin1Char('/') + entry + QStringLiteral("/topology/");
        int package = 0;
        int core = 0;
        // Core ids may repeat in another package, so CPUs outside the first one are left out of
        // the set.
        if (readNumber(topology + QStringLiteral("physical_package_id"), &package) && package == firstPackage
            && readNumber(topology + QStringLiteral("core_id"), &core))
            cores.insert(core);
    }
    return cores.size();
}

qint64 VYPlatformDevice::totalMemoryKiB()
{
    const QString value = fieldValue(readSystemFile(QStringLiteral("/proc/meminfo")), "MemTotal");
    bool ok = false;
    // "16316412 kB" gives 16316412. A missing field, a bad number or another unit ends as -1.
    const qint64 kib = value.section(QLatin1Char(' '), 0, 0).toLongLong(&ok, 10);
    return ok && value.endsWith(QLatin1String("kB")) ? kib : -1;
}

qint64 VYPlatformDevice::systemVolumeTotalBytes()
{
    const QStorageInfo root = QStorageInfo::root();
    return root.isValid() ? root.bytesTotal() : -1;
}

QString VYPlatformDevice::firstDiskSerial()
{
    const QString blockFolder = QStringLiteral("/sys/block");
    // Sorting by name makes the choice repeatable: nvme0n1 comes before sda, and sda before sdb.
    QStringList disks = QDir(systemFile(blockFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &disk : disks) {
        const QString folder = blockFolder + QLatin1Char('/') + disk;
        // Loop, RAM and mapper devices have no backing device.
        if (!QFile::exists(systemFile(folder + QStringLiteral("/device"))))
            continue;
        // Drivers differ in where they put the serial, so both places are tried before the raw
        // page.
        for (const char *name : {"/device/serial", "/serial"}) {
            const QString serial = readTrimmedText(folder + QLatin1String(name));
            if (!serial.isEmpty())
                return serial;
        }
        // SCSI unit serial number page: four header bytes, then the text.
        const QByteArray page = readSystemFile(folder + QStringLiteral("/device/vpd_pg80"));
        // The first disk with a backing device settles the result, even an empty one; later disks
        // are not asked.
        return page.size() > 4 ? QString::fromLatin1(page.mid(4)).trimmed() : QString();
    }
    return QString();
}

QString VYPlatformDevice::machineUuid()
{
    // Linux normally lets only root read this file, so an ordinary user gets an empty string.
    return readTrimmedText(QStringLiteral("/sys/class/dmi/id/product_uuid"));
}

QString VYPlatformDevice::biosReleaseDate()
{
    return readTrimmedText(QStringLiteral("/sys/class/dmi/id/bios_date"));
}

QString VYPlatformDevice::osVersionName()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return QString();
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(names.sysname), QString::fromUtf8(names.release));
}

QString VYPlatformDevice::uiLanguageCode()
{
    return languageCodeFor(QLocale::system());
}

QString VYPlatformDevice::languageCodeFor(const QLocale &locale)
{
    // The cases are the languages whose code differs from the first part of the locale name:
    // Hebrew would give "he", and the two Norwegian forms "nb" and "nn". Chinese is split by
    // script, not by country.
    switch (locale.language()) {
    case QLocale::C:
        return QStringLiteral("en");   // untranslated messages are English
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("zh-Hant")
                                                                     : QStringLiteral("zh-Hans");
    case QLocale::Hebrew:
        return QStringLiteral("iw");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return QStringLiteral("no");
    default:
        // "de_DE" gives "de".
        return locale.name().section(QLatin1Char('_'), 0, 0);
    }
}
