/*
 * Checks the facts VYSystemDevice reports about the machine against a small tree of fake /proc and
 * /sys files whose contents are known. initTestCase builds that tree, points VYPlatformDevice at
 * it and only then asks for the singleton, which the other slots share along with the folders and
 * the log capture. Facts that do not come from the tree, such as the host name, screen and disk
 * size, are compared with what Qt or the system says. Static helpers for ids, time zones and
 * languages are tested with tables of their own.
 */
#include "Common/VYLog.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformDevice.h"
#include "System/VYSystemDevice.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QtTest>
#include <memory>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <time.h>

namespace {
// Makes the parent folders first, so callers can name a deep path in a fresh tree. A short write
// counts as failure, and old content is cut off rather than partly overwritten.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as an empty file, so a comparison with
// expected text fails in both cases.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lower case and without braces, the form QUuid::WithoutBraces gives; the anchors refuse anything
// before or after it.
const QRegularExpression kGuidPattern(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
}

class TestVYSystemDevice : public QObject
{
    Q_OBJECT

private:
    QString fakeRoot() const { return m_roots->root() + QStringLiteral("/machine"); }
    QString deviceIdFile() const { return m_roots->cachePath() + QStringLiteral("/vy_tavi_cached.json"); }

    // A small machine: two packages with hyperthreads, a loop device listed before
    // the first real disk, and a firmware UUID made of zeros.
    bool buildFakeMachine()
    {
        const QString root = fakeRoot();
        const QByteArray model = "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n";
        // The padding around the disk serial and the line ends are deliberate input: the expected
        // facts have neither. loop0 gets no serial, so a search for the first disk has to go past
        // it to sda and stop before sdb. The empty cpufreq folder starts with "cpu" like the
        // processor folders but is not a processor.
        bool ok = writeFile(root + "/proc/cpuinfo", "processor\t: 0\n" + model + "\nprocessor\t: 1\n" + model)
                  && writeFile(root + "/proc/meminfo", "MemTotal:       16314372 kB\nMemFree:         1234 kB\n")
                  && writeFile(root + "/sys/block/loop0/size", "0\n")
                  && writeFile(root + "/sys/block/sda/device/serial", "   WD-WCC4N1234567  \n")
                  && writeFile(root + "/sys/block/sdb/device/serial", "SECOND-DISK\n")
                  && writeFile(root + "/sys/class/dmi/id/product_uuid", "00000000-0000-0000-0000-000000000000\n")
                  && writeFile(root + "/sys/class/dmi/id/bios_date", "03/14/2023\n")
                  && QDir().mkpath(root + "/sys/devices/system/cpu/cpufreq");
        // Read column by column, the six processors are (0,0), (0,1), (0,0), (0,1), (1,0) and
        // (1,1) as package and core. Processors 2 and 3 repeat the pairs of 0 and 1, as
        // hyperthreads do. That makes six processors, four distinct pairs and two packages.
        const int packages[] = {0, 0, 0, 0, 1, 1};
        const int cores[] = {0, 1, 0, 1, 0, 1};
        for (int cpu = 0; cpu < 6; ++cpu) {
            const QString topology = root + QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
            ok = ok && writeFile(topology + "physical_package_id", QByteArray::number(packages[cpu]) + "\n")
                 && writeFile(topology + "core_id", QByteArray::number(cores[cpu]) + "\n");
        }
        return ok;
    }

    // Held by pointer so that initTestCase can set the time zone before either is built. The log
    // capture is declared last and is therefore destroyed first, while the folders still exist.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_log;

private slots:
    void initTestCase()
    {
        // In a POSIX TZ value the sign counts westward, so -8 means UTC+8. tzset() makes the C
        // library take up the new value.
        qputenv("TZ", "XYZ-8");   // eight hours east of Greenwich
        tzset();
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        QVERIFY(buildFakeMachine());
        // Has to precede the first instance() call below, so that the singleton meets the fake
        // machine from the start.
        VYPlatformDevice::setFileRootOverride(fakeRoot());
        // Capture starts before the singleton exists because the next slot looks for its first-run
        // log lines. The check after it proves that no id file is there yet, without which that
        // slot would not be testing a first run.
        m_log = std::make_unique<VYLogCapture>();
        QVERIFY(!QFile::exists(deviceIdFile()));
        VYSystemDevice::instance();
    }

    void firstRunCreatesDeviceIdFile()
    {
        VYSystemDevice *device = VYSystemDevice::instance();
        // On a first run the run GUID itself becomes the stored device id, so the file must hold
        // exactly this value as compact JSON.
        const QString runGuid = device->getLocalGuid();
        QVERIFY2(kGuidPattern.match(runGuid).hasMatch(), qPrintable(runGuid));
        QCOMPARE(readFile(deviceIdFile()), "{\"did\":\"" + runGuid.toLatin1() + "\"}");
        QVERIFY(m_log->contains(QStringLiteral("first open file :") + deviceIdFile(), VYLogInfo));
        QVERIFY(m_log->contains(QStringLiteral("local guid:") + runGuid, VYLogInfo));

        // The next run keeps the stored id while its own run GUID is new.
        const QString nextRunGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(VYSystemDevice::loadOrCreateDeviceId(deviceIdFile(), nextRunGuid), runGuid);
        QCOMPARE(readFile(deviceIdFile()), "{\"did\":\"" + runGuid.toLatin1() + "\"}");
    }

    void deviceIdFileStates_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedId");        // "RUN" stands for the run GUID passed in
        QTest::addColumn<QByteArray>("expectedContent"); // "RUN" likewise
        QTest::addColumn<QString>("logLine");            // "%1" stands for the file's path

        // Missing and empty files are treated alike: the run GUID is stored and the first-run line
        // is logged.
        QTest::newRow("no file") << false << QByteArray() << "RUN" << QByteArray("{\"did\":\"RUN\"}")
                                 << "first open file :%1";
        QTest::newRow("empty file") << true << QByteArray() << "RUN" << QByteArray("{\"did\":\"RUN\"}")
                                    << "first open file :%1";
        QTest::newRow("stored id") << true << QByteArray("{\"did\":\"0f0e0d0c-aaaa-bbbb-cccc-111122223333\"}")
                                   << "0f0e0d0c-aaaa-bbbb-cccc-111122223333"
                                   << QByteArray("{\"did\":\"0f0e0d0c-aaaa-bbbb-cccc-111122223333\"}") << QString();
        // The id is added to the object already there. The expected text is compact and has its
        // keys in alphabetical order, as QJsonObject writes them, so the input's spacing and order
        // are not kept.
        QTest::newRow("other keys kept") << true << QByteArray("{\n  \"zone\": \"eu\", \"app\": 4\n}") << "RUN"
                                         << QByteArray("{\"app\":4,\"did\":\"RUN\",\"zone\":\"eu\"}") << QString();
        // Text that does not parse is replaced as a whole by a new object.
        QTest::newRow("damaged") << true << QByteArray("{\"did\": \"trunc") << "RUN"
                                 << QByteArray("{\"did\":\"RUN\"}") << "fail to parse file :%1";
        // An id of the wrong type gives an empty result, and the file is left as it was rather
        // than repaired.
        QTest::newRow("did not a string") << true << QByteArray("{\"did\":5}") << QString()
                                          << QByteArray("{\"did\":5}") << "did type not string";
    }

    void deviceIdFileStates()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedId);
        QFETCH(QByteArray, expectedContent);
        QFETCH(QString, logLine);

        const QString path = m_roots->root() + QStringLiteral("/states/vy_tavi_cached.json");
        // All rows use the same path, so what the previous row left must go, or "no file" would
        // find one.
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (exists)
            QVERIFY(writeFile(path, content));
        m_log->clear();

        // A new GUID for each row; the table cannot know it, which is why RUN is filled in below.
        const QString runGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(VYSystemDevice::loadOrCreateDeviceId(path, runGuid), QString(expectedId).replace("RUN", runGuid));
        QCOMPARE(readFile(path), QByteArray(expectedContent).replace("RUN", runGuid.toLatin1()));
        QVERIFY(QJsonDocument::fromJson(readFile(path)).isObject());
        // An empty logLine means that nothing is checked about the log, not that the log must be
        // silent.
        if (!logLine.isEmpty())
            QVERIFY(m_log->contains(QString(logLine).replace(QStringLiteral("%1"), path), VYLogInfo));
    }

    void factsComeFromSystemFiles()
    {
        VYSystemDevice *device = VYSystemDevice::instance();
        // The name loses all its spaces. The brand is the part before "CPU" and the frequency the
        // part after "@".
        QCOMPARE(device->getCpuName(), QStringLiteral("Intel(R)Core(TM)i7-8700CPU@3.20GHz"));
        QCOMPARE(device->getCpuBrand(), QStringLiteral("Intel(R)Core(TM)i7-8700"));
        QCOMPARE(device->getCpuFrequency(), QStringLiteral("3.20GHz"));
        // Two, not the six logical processors or the four distinct package and core pairs of the
        // fake tree.
        QCOMPARE(device->getCpuCoreCount(), 2);
        QCOMPARE(device->getTotalMemory(), QStringLiteral("16314372"));
        QCOMPARE(device->getDiskSerialNumber(), QStringLiteral("WD-WCC4N1234567"));
        QCOMPARE(device->getBiosReleaseDate(), QStringLiteral("03/14/2023"));
        // Bytes to whole MiB, with the remainder dropped. This is the real root volume, as the
        // fake tree has no say in disk size.
        QCOMPARE(device->getDiskTotalSpace(), QString::number(QStorageInfo::root().bytesTotal() / 1048576));
        QCOMPARE(device->getHostName(), QHostInfo::localHostName());
        QCOMPARE(device->getTimeZone(), QStringLiteral("GMT+08:00"));

        struct utsname names {};
        QCOMPARE(uname(&names), 0);
        QCOMPARE(device->getOsVersion(), QStringLiteral("%1 %2").arg(names.sysname, names.release));

        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(device->getScreenWidth(), screen->geometry().width());
        QCOMPARE(device->getScreenHeight(), screen->geometry().height());
        // Equal sizes alone would also pass if both were zero.
        QVERIFY(device->getScreenWidth() > 0);
    }

    void blankMachineUuidFallsBackToDeviceId()
    {
        // Cleared so that the fallback line checked at the end can only come from the calls in
        // this test.
        m_log->clear();
        VYSystemDevice *device = VYSystemDevice::instance();
        // The fake firmware UUID is all zeros, so the id read back from the JSON file has to serve
        // as the did, while getWinuuid() stays empty instead of returning the zeros.
        const QString deviceId = QJsonDocument::fromJson(readFile(deviceIdFile())).object().value("did").toString();
        QVERIFY(!deviceId.isEmpty());
        QCOMPARE(device->getDid(), deviceId);
        QVERIFY(device->getWinuuid().isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("fail to get UUID, change did to local guid"), VYLogInfo));
    }

    void hardwareIdValidity_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("all zeros") << QByteArray("00000000-0000-0000-0000-000000000000") << false;
        QTest::newRow("all F") << QByteArray("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF") << false;
        QTest::newRow("only separators") << QByteArray("----") << false;
        // One letter in two cases counts as two different characters. A check that ignored case
        // would see a single repeated character and refuse it, as it does for all F.
        QTest::newRow("case differs") << QByteArray("f-F") << true;
        QTest::newRow("real uuid") << QByteArray("4C4C4544-0052-3510-8052-B4C04F4B4E32") << true;
    }

    void hardwareIdValidity()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(VYSystemDevice::isValidHardwareId(text), valid);
    }

    void timeZoneText_data()
    {
        // The input is the UTC time, in seconds since 1970, at which local clocks reach midnight
        // of 2 January. The offset is 86400 minus it: 86400 - 57600 = 28800 seconds, or +8 hours.
        // Using the second day keeps the input positive even for UTC+14, where it is 36000.
        QTest::addColumn<qint64>("localDayTwo");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC+8") << qint64(57600) << "GMT+08:00";
        QTest::newRow("UTC") << qint64(86400) << "GMT+00:00";
        // Half hours round upward to a whole hour: 86400 - 66600 = 19800 seconds is 5.5 hours and
        // gives +06:00. The same rule takes -3.5 to -03:00 in the last row, not to -04:00.
        QTest::newRow("UTC+5:30") << qint64(66600) << "GMT+06:00";
        QTest::newRow("UTC+14") << qint64(36000) << "GMT+14:00";
        QTest::newRow("UTC-5") << qint64(104400) << "GMT-05:00";
        QTest::newRow("UTC-3:30") << qint64(99000) << "GMT-03:00";
    }

    void timeZoneText()
    {
        QFETCH(qint64, localDayTwo);
        QFETCH(QString, text);
        QCOMPARE(VYSystemDevice::timeZoneText(localDayTwo), text);
    }

    // 60 days of uptime: more than a 32-bit millisecond tick can hold. Asked through
    // the device facts themselves, so the call site must take the 64-bit uptime.
    void bootTimeUsesFullUptime()
    {
        // 5184000000 ms, above the 32-bit limit of 4294967296. A wrapped tick would leave about 10
        // days and a boot time far too late. The extra 999 ms must be dropped before subtracting,
        // so the result is 1700000000 - 5184000 = 1694816000.
        const quint64 sixtyDaysMs = 60ull * 24 * 3600 * 1000;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
        VYPlatformClock::setFakeDateTime(now);
        VYPlatformClock::setFakeUptime(sixtyDaysMs + 999);
        const QString boot = VYSystemDevice::instance()->getBootTime();
        // The fakes are cleared before the comparison because a failing QCOMPARE returns at once
        // and would leave them on for the later tests.
        VYPlatformClock::clearFakeUptime();
        VYPlatformClock::clearFakeDateTime();
        QCOMPARE(boot, QString::number(1700000000 - 60 * 24 * 3600));
    }

    void eventIdsCountUpAndNeverRepeat()
    {
        VYSystemDevice *device = VYSystemDevice::instance();
        const QString runGuid = device->getLocalGuid();
        const QString first = device->createEventId();
        QVERIFY(first.startsWith(runGuid));
        // An event id is the run GUID followed by a decimal counter. toUInt() gives 0 for text
        // that is not a number, so the check for at least 1 catches that as well.
        const uint counter = first.mid(runGuid.size()).toUInt();
        QVERIFY(counter >= 1);
        QCOMPARE(device->createEventId(), runGuid + QString::number(counter + 1));

        // Four threads take 200 ids each. A set keeps one copy of equal ids, so any repeat would
        // bring its size below 800.
        QSet<QString> seen;
        QMutex seenMutex;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&] {
                for (int i = 0; i < 200; ++i) {
                    // Taken outside the mutex so that the threads really compete inside
                    // createEventId(); the mutex protects only the test's own set.
                    const QString id = VYSystemDevice::instance()->createEventId();
                    QMutexLocker locker(&seenMutex);
                    seen.insert(id);
                }
            }));
            threads.back()->start();
        }
        // Each thread has to be finished before the set is read without its mutex.
        for (auto &thread : threads)
            QVERIFY(thread->wait(30000));
        QCOMPARE(seen.size(), 800);
    }

    void languageCodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        // Chinese is told apart by script, while the other rows drop the region. Hebrew and
        // Norwegian expect iw and no instead of Qt's he and nb, and the C locale, which names no
        // language, becomes en.
        QTest::newRow("simplified Chinese") << "zh_CN" << "zh-Hans";
        QTest::newRow("traditional Chinese") << "zh_TW" << "zh-Hant";
        QTest::newRow("Hebrew") << "he_IL" << "iw";
        QTest::newRow("Norwegian") << "nb_NO" << "no";
        QTest::newRow("German") << "de_AT" << "de";
        QTest::newRow("Brazilian Portuguese") << "pt_BR" << "pt";
        QTest::newRow("C locale") << "C" << "en";
    }

    void languageCodes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(VYPlatformDevice::languageCodeFor(QLocale(locale)), code);
    }

    // Runs last: every fact of this process, from the fake files and from the real
    // /proc and /sys, was read without starting a single child process.
    void factsNeedNoChildProcess()
    {
        // An empty override goes back to the real files. The results below are ignored, since they
        // differ between machines; what matters is that the calls start no process.
        VYPlatformDevice::setFileRootOverride(QString());
        VYPlatformDevice::cpuModelName();
        VYPlatformDevice::cpuCoreCount();
        VYPlatformDevice::totalMemoryKiB();
        VYPlatformDevice::systemVolumeTotalBytes();
        VYPlatformDevice::firstDiskSerial();
        VYPlatformDevice::machineUuid();
        VYPlatformDevice::biosReleaseDate();
        VYPlatformDevice::osVersionName();
        VYPlatformDevice::uiLanguageCode();
        VYSystemDevice *device = VYSystemDevice::instance();
        device->getDid();
        device->getWinuuid();
        device->getSystemLanguage();
        VYPlatformDevice::setFileRootOverride(fakeRoot());

        // RUSAGE_CHILDREN covers only children that have ended and been waited for, and its peak
        // memory stays 0 when there were none. A child still running would not show here, so the
        // loop below looks for those.
        rusage children {};
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &children), 0);
        QCOMPARE(children.ru_maxrss, 0L);   // no child has ended
        // Linux lists children under the thread that started them, so every thread of the process
        // has to be looked at, not just the main one.
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &task : tasks) {
            QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
            if (list.open(QIODevice::ReadOnly))
                QVERIFY2(list.readAll().trimmed().isEmpty(), "a child process is running");
        }
    }
};

// The screen checks need a GUI application object, which the guiless variant would not create.
QTEST_MAIN(TestVYSystemDevice)
#include "tst_vysystemdevice.moc"
