#include "Platform/VYPlatformGameProcess.h"
#include "Platform/VYPlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// The game as the launcher starts and watches it: the demo game "HLX.exe" copied
// into folders the way a download leaves it (mode 0644).
namespace {
const QString kDemoGame = QStringLiteral(VY_BIN_DIR "/democdn/HLX.exe");

// A name of this process's own, so that games of other tests running at the same
// time do not count.
QString uniqueGameName()
{
    return QStringLiteral("HLX-%1.exe").arg(QCoreApplication::applicationPid());
}

QString copyAsDownloaded(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return QString();
    const QString target = folder + '/' + uniqueGameName();
    if (!QFile::copy(kDemoGame, target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
}

class TstVYPlatformGameProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kDemoGame), qPrintable(kDemoGame));
        qputenv("HLX_DEMO_SECONDS", "3");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // A folder name with a quote and blanks would split a command string; the
    // program is started by its path alone, after its execute bit was added.
    void startsADownloadedGameAndSeesItEnd()
    {
        QTemporaryDir root;
        const QString exe = copyAsDownloaded(root.path() + QStringLiteral("/My \"Best\" Games/Trevanis Ashmoor"));
        QVERIFY(!exe.isEmpty());
        QCOMPARE(modeOf(exe), mode_t(0644));
        QVERIFY(!VYPlatformGameProcess::isRunning(uniqueGameName()));

        QCOMPARE(VYPlatformGameProcess::start(exe), 0);
        QCOMPARE(modeOf(exe), mode_t(0744));
        QVERIFY(!VYPlatformGameProcess::isRunning(QStringLiteral("HLX")));
        QTRY_VERIFY_WITH_TIMEOUT(VYPlatformGameProcess::isRunning(uniqueGameName()), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!VYPlatformGameProcess::isRunning(uniqueGameName()), 30000);
    }

    void refusesWhatCannotStart_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<int>("expectedError");
        QTest::newRow("missing file") << QStringLiteral("absent/HLX.exe") << int(ENOENT);
        QTest::newRow("a folder") << QStringLiteral("folder") << int(EACCES);
        QTest::newRow("empty path") << QString() << int(ENOENT);
    }

    void refusesWhatCannotStart()
    {
        QFETCH(QString, relativePath);
        QFETCH(int, expectedError);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("folder")));
        const QString path = relativePath.isEmpty() ? QString() : root.path() + '/' + relativePath;
        QCOMPARE(VYPlatformGameProcess::start(path), expectedError);
    }

    void defaultInstallFolder()
    {
        QTemporaryDir root;
        const QString app = root.path() + QStringLiteral("/app");
        const QString data = root.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(app) && QDir().mkpath(data));
        VYPlatformPaths::setApplicationDirOverride(app);
        VYPlatformPaths::setRoamingAppDataOverride(data);
        QCOMPARE(VYPlatformPaths::defaultInstallFolder(QStringLiteral("Trevanis Ashmoor")),
                 app + QStringLiteral("/Trevanis Ashmoor"));

        if (::geteuid() == 0)
            QSKIP("root may write to a read-only folder; run as a normal user");
        // A launcher installed for all users: its folder is read-only.
        QVERIFY(QFile::setPermissions(app, QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(VYPlatformPaths::defaultInstallFolder(QStringLiteral("Trevanis Ashmoor")),
                 data + QStringLiteral("/Trevanis Ashmoor"));
        QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstVYPlatformGameProcess)
#include "tst_vyplatformgameprocess.moc"
