/*
 * This program is both the test and its subject: a test prepares a temporary root, starts the
 * program again with --crashsight and judges the JSON that the child prints. The child calls
 * VYCrashSight::init and then asks the library in its application folder what it received. A new
 * process for each run keeps a loaded library and the singletons of one case out of the next.
 */
#include "Common/VYLog.h"
#include "CrashSight/VYCrashSight.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "System/VYSystemDevice.h"
#include "support/VYChildProcess.h"
#include "support/VYLogCapture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QtTest>

namespace {
const char *const kAppKey = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

using CallCountFunction = int (*)();
using RecordedTextFunction = const char *(*)(int call, int index);

// Makes the parent folders first, because QFile::open creates the file but not the folders above
// it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Child mode: "--crashsight <calls>" calls VYCrashSight::init that many times in the
// roots of $VY_TEST_ROOT and prints the log lines it wrote and the texts the library
// in the application folder recorded (read only after the last call).
int runCrashSightChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Comes before the instance() calls, so that the objects they create find the child's roots in
    // place.
    vyApplyChildRoots();
    // Without a count there is one call. A count that is not a number becomes 0 in toInt, and init
    // is not called.
    const int calls = argc > 2 ? QByteArray(argv[2]).toInt() : 1;
    // The parent cannot know this machine's serial, so the child reports it for comparison.
    // Fetching it here, before the capture starts, also keeps log lines of this lookup out of the
    // result.
    const QString serial = VYSystemDevice::instance()->getDiskSerialNumber();
    VYAppInfo::instance();
    const QString libraryPath = VYSystem::instance()->getApplicationDirPath() + QStringLiteral("/Gbspy64.dll");

    QJsonArray lines;
    {
        // Lives for this block only, so that "lines" holds what was logged during the init calls
        // and nothing from the library lookups below.
        VYLogCapture capture;
        for (int i = 0; i < calls; ++i)
            VYCrashSight::init();
        for (const VYLogCapture::Line &line : capture.lines())
            lines.append(QString::fromUtf8(line.text));
    }
    QJsonArray recorded;
    // If init has loaded this very file, the loader hands back the same image, so the counters
    // read here are the ones init's calls filled.
    QLibrary library(libraryPath);
    const auto callCount = reinterpret_cast<CallCountFunction>(library.resolve("TQMRecordedCallCount"));
    const auto recordedText = reinterpret_cast<RecordedTextFunction>(library.resolve("TQMRecordedText"));
    // resolve() gives null when the library or the function is absent. The loop then never starts,
    // and "recorded" stays an empty array.
    for (int call = 0; callCount && recordedText && call < callCount(); ++call) {
        QJsonArray texts;
        for (int index = 0; index < 3; ++index)
            texts.append(QString::fromUtf8(recordedText(call, index)));
        recorded.append(texts);
    }
    QJsonObject out;
    out.insert(QStringLiteral("serial"), serial);
    out.insert(QStringLiteral("lines"), lines);
    out.insert(QStringLiteral("recorded"), recorded);
    // The parent parses the whole standard output as one JSON document, so nothing else may be
    // printed there.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    VYLog::instance()->flush();
    return 0;
}
}

class TstVYCrashSight : public QObject
{
    Q_OBJECT

    struct Root
    {
        // Deletes the folder when the Root is destroyed. run() waits for the child first, so the
        // child's files stay in place while it works.
        QTemporaryDir dir;
        // Writes the ini file with the app key in every case, but VYConfig.json only when config
        // has content: an empty argument means that the file is absent, not that it is empty.
        explicit Root(const QByteArray &config = QByteArray())
        {
            writeFile(dir.path() + QStringLiteral("/app/VYLauncher.ini"),
                      QByteArray("[crashsight]\napp_key=") + kAppKey + "\n");
            if (!config.isEmpty())
                writeFile(dir.path() + QStringLiteral("/app/vy_game_cache/VYConfig.json"), config);
        }
        // Copies the library under the file name that the child looks up. QFile::copy does not
        // overwrite, so a second call on the same Root returns false.
        bool placeLibrary(const QString &builtLibrary) const
        {
            return QFile::copy(builtLibrary, dir.path() + QStringLiteral("/app/Gbspy64.dll"));
        }
        // Returns an empty object when the child fails or prints no valid JSON. Tests must check
        // for that first: missing keys read as empty arrays, which would satisfy the cases that
        // expect no lines and no records.
        QJsonObject run(int calls = 1) const
        {
            VYChildProcess child(dir.path(), {QStringLiteral("--crashsight"), QString::number(calls)});
            if (child.waitForExit() != 0)
                return QJsonObject();
            return QJsonDocument::fromJson(child.process().readAllStandardOutput()).object();
        }
    };

    static QStringList strings(const QJsonValue &value)
    {
        QStringList result;
        for (const QJsonValue &item : value.toArray())
            result << item.toString();
        return result;
    }

private slots:
    void libraryReceivesTheThreeTexts_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("versionInfo");
        QTest::newRow("default ids") << QByteArray() << "VYInstall_tavi_1.4.2.0_4_V143";
        // The two ids form the tail of the version info: appId 7 and gameId G9 turn the default
        // 4_V143 into 7_G9.
        QTest::newRow("ids of the test configuration") << QByteArray("{\"appId\":\"7\",\"gameId\":\"G9\"}")
                                                       << "VYInstall_tavi_1.4.2.0_7_G9";
    }

    void libraryReceivesTheThreeTexts()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, versionInfo);
        Root root(config);
        QVERIFY(root.placeLibrary(QStringLiteral(VY_TQM_RECORDER)));
        // Two calls: the texts of the first stay readable after the second.
        const QJsonObject result = root.run(2);
        QVERIFY(!result.isEmpty());
        const QString serial = result.value("serial").toString();
        const QJsonArray recorded = result.value("recorded").toArray();
        QCOMPARE(recorded.size(), 2);
        for (const QJsonValue &call : recorded)
            QCOMPARE(strings(call), QStringList({serial, versionInfo, QLatin1String(kAppKey)}));
        const QString logLine = QStringLiteral("AppId:") + serial + QStringLiteral(", verInfo:") + versionInfo;
        // filter() keeps the lines that contain the text, and each of the two init calls has to
        // log one.
        QCOMPARE(strings(result.value("lines")).filter(logLine).size(), 2);
        for (const QString &line : strings(result.value("lines")))
            QVERIFY2(!line.contains(QLatin1String(kAppKey)), "the app key is never logged");
    }

    void missingLibraryOrEntryWritesNothing_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no library") << QString();
        // This library can be loaded, so the case gets as far as looking up SetTQMConfig, which it
        // does not export.
        QTest::newRow("no entry point") << QStringLiteral(VY_TQM_WITHOUT_ENTRY);
    }

    void missingLibraryOrEntryWritesNothing()
    {
        QFETCH(QString, library);
        Root root;
        if (!library.isEmpty())
            QVERIFY(root.placeLibrary(library));
        const QJsonObject result = root.run();
        QVERIFY(!result.isEmpty());
        QCOMPARE(result.value("lines").toArray().size(), 0);
        QCOMPARE(result.value("recorded").toArray().size(), 0);
    }

    void libraryOnTheSearchPathIsNotUsed()
    {
        Root root;
        const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
        // The loader reads this variable when a process starts, so it has to be set before the
        // child is launched.
        qputenv("LD_LIBRARY_PATH", QFileInfo(QStringLiteral(VY_TQM_RECORDER)).path().toLocal8Bit());
        const QJsonObject result = root.run();
        // A null value means the variable was unset, which differs from set but empty. It is
        // restored before the first check, because a failed QVERIFY leaves the function at once.
        if (saved.isNull())
            qunsetenv("LD_LIBRARY_PATH");
        else
            qputenv("LD_LIBRARY_PATH", saved);
        QVERIFY(!result.isEmpty());
        QCOMPARE(result.value("lines").toArray().size(), 0);
    }
};

int main(int argc, char *argv[])
{
    // Decided before QTest sees the arguments, since it does not know this option, and before the
    // application object below, since the child creates its own and a process may have only one.
    if (argc > 1 && qstrcmp(argv[1], "--crashsight") == 0)
        return runCrashSightChild(argc, argv);
    QCoreApplication application(argc, argv);
    TstVYCrashSight test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vycrashsight.moc"
