/*
 * Tests the launcher's settings, its autostart entry and the restart into a downloaded installer.
 * Since the settings object is a singleton that reads its values at construction, tests of stored
 * values start this executable again with "--settings" in a Root folder and read the JSON it
 * prints. The other tests use the instance of this process within m_roots and inspect the files,
 * the log and the captured events. For the restart, a shell script plays the installer and leaves
 * its arguments in a file, which shows whether it ran. A replaced exit function or a guarded event
 * loop keeps a quit from ending the tests.
 */
#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "File/VYFilePreference.h"
#include "Platform/VYPlatformAutostart.h"
#include "Platform/VYPlatformProcess.h"
#include "Report/VYTrackEventId.h"
#include "System/VYAppExit.h"
#include "System/VYLauncherSetting.h"
#include "support/VYChildProcess.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// The autostart entry is named after the application, so the child takes this name and
// Root::entryPath builds the file name from it.
const char *const kChildName = "vy_settings_child";
// The byte limit of the release the installers below belong to.
constexpr qint64 kInstallerMaxBytes = 1 << 20;

// Creates the missing parent folders and replaces existing content. A file that can't be opened is
// passed over silently, so a test notices it through its later checks.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A missing or unreadable file gives the same empty result as an empty one; tests that care about
// the difference use QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lowercase hex digits, the form in which the tests hand the checksum to restartAfterInstall.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// An installer that records the arguments it was started with in "arguments.txt" beside it.
const QByteArray kRecordingInstaller("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/arguments.tmp\"\n"
                                     "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments.txt\"\n");

// Child mode: "--settings [exit=<true|false>] [language=<name>]..." builds the
// settings in the roots of $VY_TEST_ROOT, applies the changes and prints what it holds.
int runSettingsChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Name and roots must be set before instance() below, because constructing the settings
    // already reads the preference file and the autostart entry.
    QCoreApplication::setApplicationName(QLatin1String(kChildName));
    vyApplyChildRoots();
    // Records stay in this process instead of going to a companion process.
    VYTrackCapture track;
    VYLauncherSetting *setting = VYLauncherSetting::instance();
    QJsonObject out;
    // Taken before the changes are applied; exit, language and index are read after them.
    out.insert(QStringLiteral("autoStart"), setting->isAutoStart());
    // argv[0] is the program and argv[1] is "--settings", so the changes begin at 2. They apply in
    // the order given: the last of two "language=" arguments wins, unless it is empty.
    for (int i = 2; i < argc; ++i) {
        const QString change = QString::fromUtf8(argv[i]);
        if (change.startsWith(QLatin1String("exit=")))
            setting->setExit(change.mid(5) == QLatin1String("true"));
        else if (change.startsWith(QLatin1String("language=")))
            setting->setLanguage(change.mid(9));
    }
    out.insert(QStringLiteral("exit"), setting->isExit());
    out.insert(QStringLiteral("language"), setting->language());
    out.insert(QStringLiteral("index"), setting->languageIndex());
    // The parent parses the whole standard output as one JSON object, so nothing else may be
    // printed there.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    // The process ends below without the usual teardown, so stdout has to be flushed by hand or
    // the parent might read nothing.
    std::fflush(stdout);
    // Ends as the launcher does, without tearing down the threads that still run.
    VYLog::instance()->flush();
    VYPlatformProcess::exitNow(0);
}
}

// The tests in this process share one VYLauncherSetting instance, so a value set by one slot is
// still there in the next. Tests that need freshly read settings use Root::run.
class TstVYLauncherSetting : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_log;
    std::unique_ptr<VYTrackCapture> m_track;

    // A launcher folder of its own for settings children.
    struct Root
    {
        // Deletes the folder together with the Root, so each test or data row starts with nothing
        // stored.
        QTemporaryDir dir;
        Root() { QDir().mkpath(dir.path() + QStringLiteral("/app")); }
        // Must match the place where the settings look for preferences below the application
        // folder; otherwise the stored rows would silently test the defaults.
        QString preferencePath() const { return dir.path() + QStringLiteral("/app/vy_game_cache/vy_game_temp.bin"); }
        QString entryPath() const
        {
            return dir.path() + QStringLiteral("/config/autostart/") + QLatin1String(kChildName)
                + QStringLiteral(".desktop");
        }
        void writePreferences(const QByteArray &json) const
        {
            // The settings expect the file in scrambled form. The JSON isn't checked here, which
            // lets a row store broken text on purpose.
            QByteArray scrambled;
            VYEncryptUtil::scramblePreference(scrambled, json);
            writeFile(preferencePath(), scrambled);
        }
        QJsonObject storedPreferences() const
        {
            // A missing file or unreadable JSON ends up as an empty object, so a comparison with
            // an expected value fails instead of crashing.
            QByteArray json;
            VYEncryptUtil::unscramblePreference(json, readFile(preferencePath()));
            return QJsonDocument::fromJson(json).object();
        }
        QJsonObject run(const QStringList &changes = {}) const
        {
            // Each call is a new process and thus a new construction of the settings. An exit code
            // other than 0 gives an empty object, which a successful child never prints.
            VYChildProcess child(dir.path(), QStringList{QStringLiteral("--settings")} + changes);
            if (child.waitForExit() != 0)
                return QJsonObject();
            return QJsonDocument::fromJson(child.process().readAllStandardOutput()).object();
        }
    };

    // Runs the event loop while action runs in it; the loop's exit code, or -1 when
    // nothing quit it.
    static inline QList<int> s_exits;
    // Static because the hook that reads it is a lambda without captures.
    static inline QString s_replacement;

    // What lies at the installer's path just before the start.
    enum Placed { Nothing, Program, ProgramOneByteChanged, LinkToProgram, Folder, NotAProgram };
    // Stands in for the real exit and notes the code, so a test can prove that no exit was asked
    // for.
    static void recordExit(int code) { s_exits.append(code); }

    static int execAround(const std::function<void()> &action)
    {
        // The action is queued and starts once exec() runs below. Called directly, its request to
        // quit would come before the loop and be lost.
        QTimer::singleShot(0, QCoreApplication::instance(), action);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, QCoreApplication::instance(), [] { QCoreApplication::exit(-1); });
        // Ends the loop with -1 after 10 seconds if the action never quits. The timer is a local,
        // so it can't fire into a later loop.
        watchdog.start(10000);
        return QCoreApplication::exec();
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_log = std::make_unique<VYLogCapture>();
        m_track = std::make_unique<VYTrackCapture>();
    }

    void init()
    {
        // Also runs before each data row, which is why a row can expect exactly one event.
        m_log->clear();
        m_track->clear();
    }

    void readAtConstruction_data()
    {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("exit");
        QTest::addColumn<QString>("language");
        // Its path isn't that of the test program: an entry counts as the launcher's by the file
        // name in Exec.
        const QByteArray launcherEntry("[Desktop Entry]\nType=Application\n"
                                       "Exec=\"/opt/Games/VYInstall_tavi/VYInstall_tavi.exe\"\n");
        QTest::newRow("nothing stored") << QByteArray() << QByteArray() << false << true << "English";
        // The key is spelled "lanaguge" in the file, and exit is stored as text, not as a JSON
        // boolean.
        QTest::newRow("stored values") << QByteArray("{\"exit\":\"false\",\"lanaguge\":\"Deutsch\"}") << QByteArray()
                                       << false << false << "Deutsch";
        // A JSON boolean is no text, so it is ignored and the default, true, holds.
        QTest::newRow("exit not a string") << QByteArray("{\"exit\":false}") << QByteArray() << false << true
                                           << "English";
        // Text other than exactly "true" means false; the comparison minds upper and lower case.
        QTest::newRow("any other exit text") << QByteArray("{\"exit\":\"TRUE\"}") << QByteArray() << false << false
                                             << "English";
        QTest::newRow("empty language") << QByteArray("{\"lanaguge\":\"\"}") << QByteArray() << false << true
                                        << "English";
        // The closing brace is missing, so the whole text is dropped: exit falls back to true
        // although "false" can be read in it.
        QTest::newRow("not json") << QByteArray("{\"exit\":\"false\"") << QByteArray() << false << true << "English";
        QTest::newRow("entry of a launcher copy") << QByteArray() << launcherEntry << true << true << "English";
        // The launcher's name stands in Name, while Exec starts another program, and Exec decides.
        QTest::newRow("entry of another program")
            << QByteArray() << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/other\"\nName=VYInstall_tavi.exe\n")
            << false << true << "English";
        // Exec counts in the [Desktop Entry] group, not in that of an action.
        QTest::newRow("launcher name outside the entry group")
            << QByteArray() << QByteArray("[Desktop Action x]\nExec=/opt/VYInstall_tavi.exe\n") << false << true
            << "English";
    }

    void readAtConstruction()
    {
        QFETCH(QByteArray, preferences);
        QFETCH(QByteArray, entry);
        QFETCH(bool, autoStart);
        QFETCH(bool, exit);
        QFETCH(QString, language);
        Root root;
        if (!preferences.isEmpty())
            root.writePreferences(preferences);
        // Both files must exist before the child starts, because it reads them at construction.
        if (!entry.isEmpty())
            writeFile(root.entryPath(), entry);
        const QJsonObject settings = root.run();
        // Tells a child that failed from one that holds wrong values; without it, rows expecting
        // false could pass on an empty object.
        QVERIFY(!settings.isEmpty());
        QCOMPARE(settings.value("autoStart").toBool(), autoStart);
        QCOMPARE(settings.value("exit").toBool(), exit);
        QCOMPARE(settings.value("language").toString(), language);
        // The index is 1 in all rows, whatever language name was stored.
        QCOMPARE(settings.value("index").toInt(), 1);
    }

    void exitAndLanguageRoundTripThroughThePreferenceFile()
    {
        Root root;
        // The values in this answer may come from the child's memory. The file is checked next,
        // and then a second child proves that they are read back.
        QJsonObject settings = root.run({QStringLiteral("exit=false"), QStringLiteral("language=Fran\u00e7ais")});
        QCOMPARE(settings.value("exit").toBool(), false);
        QCOMPARE(root.storedPreferences().value("exit").toString(), QStringLiteral("false"));
        QCOMPARE(root.storedPreferences().value("lanaguge").toString(), QStringLiteral("Fran\u00e7ais"));

        settings = root.run();
        QCOMPARE(settings.value("exit").toBool(), false);
        QCOMPARE(settings.value("language").toString(), QStringLiteral("Fran\u00e7ais"));

        // An empty language name changes neither the field nor the file.
        settings = root.run({QStringLiteral("exit=true"), QStringLiteral("language=")});
        QCOMPARE(settings.value("language").toString(), QStringLiteral("Fran\u00e7ais"));
        settings = root.run();
        QCOMPARE(settings.value("exit").toBool(), true);
        QCOMPARE(settings.value("language").toString(), QStringLiteral("Fran\u00e7ais"));
        // The run with the empty language name still stored its exit value: one ignored change
        // doesn't hold up the other.
        QCOMPARE(root.storedPreferences().value("exit").toString(), QStringLiteral("true"));
    }

    void failedPreferenceWriteIsReportedAndKeptInMemory()
    {
        VYLauncherSetting *setting = VYLauncherSetting::instance();
        // The path of the preference file used by this process's instance, below m_roots and not
        // below a Root.
        const QString path = m_roots->cacheFolder() + QLatin1Char('/') + QLatin1String(VYFilePreference::kFileName);
        // A folder in the file's place cannot be replaced by a file.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/blocked")));
        setting->setExit(false);
        setting->setLanguage(QStringLiteral("Deutsch"));
        // Cleared before the comparisons, since a failing one would leave the folder there and
        // block writes in later tests.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(setting->isExit(), false);
        QCOMPARE(setting->language(), QStringLiteral("Deutsch"));
        // Both setters tried to write and failed on their own, so there is one line for each key.
        QVERIFY(m_log->contains(QStringLiteral("error update key:exit"), 3));
        QVERIFY(m_log->contains(QStringLiteral("error update key:lanaguge"), 3));
        // Both failures may have sent an event, so the list is searched for the one about exit,
        // with no demand on count or order.
        bool reported = false;
        for (const QJsonObject &event : m_track->events(VYTrackEventId::ExeError))
            reported |= event.value("msg").toString() == QLatin1String("error update key:exit");
        QVERIFY(reported);
    }

    void autoStartEntrySetAndCleared()
    {
        VYLauncherSetting *setting = VYLauncherSetting::instance();
        const QString entry = m_roots->configDir() + QStringLiteral("/autostart/")
            + QCoreApplication::applicationName() + QStringLiteral(".desktop");
        // Precondition: no entry is left over, so the file found below comes from
        // setAutoStart(true).
        QVERIFY(!QFile::exists(entry));

        setting->setAutoStart(true);
        QVERIFY(setting->isAutoStart());
        const QByteArray text = readFile(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // Compares with the plain path in quotes, which holds as long as the path of the test
        // program has no character that entries escape.
        QCOMPARE(VYPlatformAutostart::execValue(text),
                 QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'));

        // Setting it again must leave the entry byte for byte the same, with no second Exec line.
        setting->setAutoStart(true);
        QCOMPARE(readFile(entry), text);

        setting->setAutoStart(false);
        QVERIFY(!setting->isAutoStart());
        QVERIFY(!QFile::exists(entry));
        // Clearing when no entry exists isn't a failure, so the log must not mention a deletion
        // that failed.
        setting->setAutoStart(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!m_log->contains(QStringLiteral("fail to delete file"), -1));
    }

    void execArgumentIsQuoted_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/VYInstall_tavi/VYInstall_tavi.exe" << "\"/opt/VYInstall_tavi/VYInstall_tavi.exe\"";
        QTest::newRow("blank") << "/home/a b/VYInstall_tavi.exe" << "\"/home/a b/VYInstall_tavi.exe\"";
        // Escaping happens twice. Quoting puts a backslash before the quote, the dollar and the
        // backquote, and the rule for string values then doubles that backslash: $HOME becomes
        // \\$HOME in the file.
        QTest::newRow("quote, dollar, backquote") << "/x/\"$HOME`id`/l" << "\"/x/\\\\\"\\\\$HOME\\\\`id\\\\`/l\"";
        // Both steps double the backslash, so a single one ends up as four: 1, then 2, then 4.
        QTest::newRow("backslash") << "/x/a\\b" << "\"/x/a\\\\\\\\b\"";
        // A percent sign begins a field code such as %f in an Exec line; written twice, it stands
        // for itself.
        QTest::newRow("field code") << "/x/100%f" << "\"/x/100%%f\"";
        // A semicolon needs no escape, because the quotes already keep it part of the path.
        QTest::newRow("semicolon") << "/x/a;rm" << "\"/x/a;rm\"";
    }

    void execArgumentIsQuoted()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        const QByteArray text = VYPlatformAutostart::entryText(QStringLiteral("VYInstall_tavi.exe"), path);
        QCOMPARE(VYPlatformAutostart::execValue(text), exec);
    }

    void entryRefusesWhatItCannotCarry()
    {
        // A line break would end the Exec value and begin another line of the entry, so the result
        // is an empty text instead of an altered path.
        QVERIFY(VYPlatformAutostart::entryText(QStringLiteral("VYInstall_tavi.exe"), QStringLiteral("/x/a\nb")).isEmpty());
        // The same holds for the name: this one would add an Exec line of its own.
        QVERIFY(VYPlatformAutostart::entryText(QStringLiteral("a\nExec=b"), QStringLiteral("/x/a")).isEmpty());
        // The name becomes a file name, and "../" would lead out of the autostart folder.
        QVERIFY(VYPlatformAutostart::entryPath(QStringLiteral("../evil")).isEmpty());
        QVERIFY(VYPlatformAutostart::entryPath(QString()).isEmpty());
    }

    void restartWithoutAStartableInstallerReportsAndKeepsRunning_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // The accented folder name shows that the path reaches the message unchanged.
        const QString missing = m_roots->root() + QStringLiteral("/cache/\u00e9/VYInstall_tavi_setup.exe");
        const QString cached = m_roots->root() + QStringLiteral("/cache/setup.exe");
        const QString garbage = m_roots->root() + QStringLiteral("/cache/not a program.exe");
        const int refused = VYLauncherSetting::InstallerRefused;
        QTest::newRow("empty path") << QString() << int(Nothing) << int(VYLauncherSetting::NoInstaller)
                                    << "install fininished,restart path is null";
        QTest::newRow("missing file") << missing << int(Nothing) << int(VYLauncherSetting::NoInstaller)
                                      << missing + QStringLiteral(", not exist");
        QTest::newRow("same size, one byte changed")
            << cached << int(ProgramOneByteChanged) << refused << cached + QStringLiteral(", md5 differs from the release");
        // The link's target has the right content and checksum, so the refusal rests on the link
        // itself.
        QTest::newRow("link to the right installer")
            << cached << int(LinkToProgram) << refused << cached + QStringLiteral(", not a plain file");
        QTest::newRow("folder") << cached << int(Folder) << refused << cached + QStringLiteral(", not a plain file");
        // This row passes the checksum check, since the test takes the sum from the garbage
        // itself, and fails at the start.
        QTest::newRow("cannot start") << garbage << int(NotAProgram) << int(VYLauncherSetting::StartFailed)
                                      << garbage + QStringLiteral(", failed to start");
    }

    // Nothing that fails the check just before the start is started, nor made
    // executable (a link's target included); the launcher keeps running.
    void restartWithoutAStartableInstallerReportsAndKeepsRunning()
    {
        QFETCH(QString, path);
        QFETCH(int, placed);
        QFETCH(int, result);
        QFETCH(QString, message);
        const QString elsewhere = m_roots->root() + QStringLiteral("/elsewhere/setup.sh");
        // The sum of the intact script, which the changed copy must miss. The NotAProgram case
        // replaces it with the sum of its own file.
        QString md5 = md5Of(kRecordingInstaller);
        // Whatever an earlier row left there goes first.
        if (QFileInfo(path).isDir())
            QVERIFY(QDir(path).removeRecursively());
        else if (!path.isEmpty())
            QFile::remove(path);
        switch (placed) {
        case Program:
        case ProgramOneByteChanged: {
            QByteArray bytes = kRecordingInstaller;
            // Turns the quote before the final line break into '#'. The size stays the same, so
            // the checksum alone can reveal the change.
            if (placed == ProgramOneByteChanged)
                bytes[bytes.size() - 2] = '#';
            writeFile(path, bytes);
            break;
        }
        case LinkToProgram:
            writeFile(elsewhere, kRecordingInstaller);
            QVERIFY(QFile::link(elsewhere, path));
            break;
        case Folder:
            QVERIFY(QDir().mkpath(path));
            break;
        case NotAProgram:
            writeFile(path, "\x01\x02 neither a script nor a program");
            md5 = md5Of(readFile(path));
            break;
        default:
            break;
        }
        s_exits.clear();
        // A wrongly requested exit is recorded instead of ending the test run. The function is
        // reset right after the call, before a comparison can leave the test early.
        VYAppExit::setExitFunction(&recordExit);
        const int started = VYLauncherSetting::instance()->restartAfterInstall(path, md5, kInstallerMaxBytes);
        VYAppExit::setExitFunction(nullptr);

        QCOMPARE(started, result);
        QVERIFY(s_exits.isEmpty());
        QVERIFY(m_track->events(VYTrackEventId::StarterUpdateReopen).isEmpty());
        const QList<QJsonObject> errors = m_track->events(VYTrackEventId::ExeError);
        // Exactly one event: the failure is reported once, by the step that found it.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().value("msg").toString(), message);
        QVERIFY(m_log->contains(message, 3));
        // The refused file must not have gained the execute bit, so the check has to come before
        // the permissions are changed.
        if (placed == ProgramOneByteChanged)
            QVERIFY(!(QFileInfo(path).permissions() & QFile::ExeOwner));
        if (placed == LinkToProgram)
            QVERIFY(!(QFileInfo(elsewhere).permissions() & QFile::ExeOwner));
        // Whatever was there did not run.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(QFileInfo(path).path() + QStringLiteral("/arguments.txt")));
    }

    // The installer arrives without its execute bit (a download never sets it).
    void restartStartsTheInstallerWithInstallAndQuits()
    {
        // The blank in the folder name shows that the path is passed on as one piece.
        const QString folder = m_roots->root() + QStringLiteral("/installer dir");
        const QString installer = folder + QStringLiteral("/setup.sh");
        const QString arguments = folder + QStringLiteral("/arguments.txt");
        writeFile(installer, kRecordingInstaller);
        QVERIFY(QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner));

        int started = -10;
        // 0 means that the restart asked the loop to quit; -1 would come from the watchdog in
        // execAround.
        QCOMPARE(execAround([&] {
                     started = VYLauncherSetting::instance()->restartAfterInstall(installer, md5Of(kRecordingInstaller), kInstallerMaxBytes);
                 }),
                 0);
        QCOMPARE(started, int(VYLauncherSetting::Started));
        QVERIFY(QFileInfo(installer).permissions() & QFile::ExeOwner);
        const QList<QJsonObject> reopen = m_track->events(VYTrackEventId::StarterUpdateReopen);
        QCOMPARE(reopen.size(), 1);
        QCOMPARE(reopen.first().value("event_name").toString(), QStringLiteral("starter_update_reopen"));
        QVERIFY(m_track->events(VYTrackEventId::ExeError).isEmpty());
        // The installer runs on its own after the start, so its file may appear later. The script
        // writes a temporary file and renames it, so the text is complete once the name exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arguments), 10000);
        // The script prints each argument followed by "|", so "install|" means exactly one
        // argument; a second one would add another part.
        QCOMPARE(readFile(arguments), QByteArray("install|"));
    }

    // A file put in the installer's place after its check (here: while the check has
    // just ended) is not started, even though it is executable and of the right size.
    void installerReplacedAfterItsCheckIsNotStarted()
    {
        const QString folder = m_roots->root() + QStringLiteral("/replaced");
        const QString installer = folder + QStringLiteral("/setup.sh");
        const QString other = folder + QStringLiteral("/other.sh");
        writeFile(installer, kRecordingInstaller);
        // Both files hold the same bytes, so size and checksum can't tell them apart; the refusal
        // must rest on the file being another one.
        writeFile(other, kRecordingInstaller);
        QVERIFY(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        s_replacement = other;
        // The hook swaps the files at the moment between the check and the start. Removing comes
        // first because QFile::rename doesn't overwrite.
        VYLauncherSetting::s_afterInstallerCheck = [](const QString &path) {
            QFile::remove(path);
            QFile::rename(s_replacement, path);
        };
        s_exits.clear();
        VYAppExit::setExitFunction(&recordExit);
        const int started = VYLauncherSetting::instance()->restartAfterInstall(installer, md5Of(kRecordingInstaller), kInstallerMaxBytes);
        VYAppExit::setExitFunction(nullptr);
        // The hook is static and would swap files in later restarts too, so it is cleared before
        // the comparisons.
        VYLauncherSetting::s_afterInstallerCheck = nullptr;

        QCOMPARE(started, int(VYLauncherSetting::InstallerRefused));
        QVERIFY(s_exits.isEmpty());
        QCOMPARE(m_track->events(VYTrackEventId::ExeError).size(), 1);
        QCOMPARE(m_track->events(VYTrackEventId::ExeError).first().value("msg").toString(),
                 installer + QStringLiteral(", replaced after its check"));
        // Gives a wrongly started script time to write its file before its absence is checked.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/arguments.txt")));
    }
};

int main(int argc, char *argv[])
{
    // The child branch comes first because runSettingsChild makes its own QCoreApplication, and a
    // process may have just one at a time.
    if (argc > 1 && qstrcmp(argv[1], "--settings") == 0)
        return runSettingsChild(argc, argv);
    QCoreApplication application(argc, argv);
    TstVYLauncherSetting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vylaunchersetting.moc"
