#include "Platform/VYSingleInstance.h"
#include "support/VYChildProcess.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
int g_activations = 0;

void countActivation()
{
    ++g_activations;
}

// Child mode: "--claim <key>" exits 1 when another process owns key, 0 when it owns it.
int runClaimChild(char *argv[])
{
    int argc = 1;
    QCoreApplication application(argc, argv);
    return VYSingleInstance::claimOrActivate(QString::fromUtf8(argv[2])) ? 1 : 0;
}

// Child mode: "--claim-as <user id> <key>" claims key as that user, says "owner" or
// "other" and stays until killed.
int runClaimAsChild(char *argv[])
{
    int argc = 1;
    QCoreApplication application(argc, argv);
    VYSingleInstance::setUserIdForTest(QByteArray(argv[2]).toLongLong());
    const bool other = VYSingleInstance::claimOrActivate(QString::fromUtf8(argv[3]));
    std::puts(other ? "other" : "owner");
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// Child mode: "--claim-then-die <key>" claims key and is killed at once, leaving the
// segment with its pid; it exits 1 when another process owned key.
int runClaimThenDieChild(char *argv[])
{
    int argc = 1;
    QCoreApplication application(argc, argv);
    if (VYSingleInstance::claimOrActivate(QString::fromUtf8(argv[2])))
        return 1;
    ::raise(SIGKILL);
    return 0;
}

// Child mode: "--claim-then-exec <key> <program> <argument>" claims key, says "owner"
// and becomes program: the segment holds the pid of another executable.
int runClaimThenExecChild(char *argv[])
{
    {
        int argc = 1;
        QCoreApplication application(argc, argv);
        if (VYSingleInstance::claimOrActivate(QString::fromUtf8(argv[2])))
            return 1;
    }
    std::puts("owner");
    std::fflush(stdout);
    char *const programArguments[] = {argv[3], argv[4], nullptr};
    ::execv(argv[3], programArguments);
    return 2;
}

// How a child of this test executable is started: directly, or alone in a user
// namespace of its own, as a sandbox runs the launcher. Processes of other namespaces
// hide their executables from it; inside, the user is root (user id 0 in its keys).
struct Launch
{
    QString program;
    QStringList arguments;
};

Launch launch(bool sandboxed, const QStringList &arguments)
{
    if (!sandboxed)
        return {QCoreApplication::applicationFilePath(), arguments};
    return {QStandardPaths::findExecutable(QStringLiteral("unshare")),
            QStringList{QStringLiteral("--map-root-user"), QCoreApplication::applicationFilePath()} + arguments};
}

// A child started outside QProcess, so that nothing reaps it before the test does.
class UnreapedChild
{
public:
    explicit UnreapedChild(const Launch &command)
    {
        QList<QByteArray> storage{QFile::encodeName(command.program)};
        for (const QString &argument : command.arguments)
            storage.append(argument.toUtf8());
        QVector<char *> argv;
        for (QByteArray &item : storage)
            argv.append(item.data());
        argv.append(nullptr);
        if (::posix_spawn(&m_pid, argv.first(), nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
    }
    ~UnreapedChild()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    qint64 pid() const { return m_pid; }
    // Whether it has ended, with how (as waitid tells it); it stays a zombie.
    bool hasEnded(siginfo_t *info) const
    {
        *info = siginfo_t();
        return m_pid > 0 && ::waitid(P_PID, id_t(m_pid), info, WEXITED | WNOHANG | WNOWAIT) == 0 && info->si_pid == m_pid;
    }

private:
    pid_t m_pid = 0;
};

QString processExecutable(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

QString newKey()
{
    return QStringLiteral("VYInstall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Removes the segment of key when the test ends, after its children: the last process
// to detach removes it, and a child that ends without detaching leaves it behind.
class SegmentRemover
{
public:
    SegmentRemover(const QString &key, bool sandboxed)
        : m_key(key)
        , m_userId(sandboxed ? 0 : qint64(::geteuid()))
    {
    }
    ~SegmentRemover()
    {
        VYSingleInstance::setUserIdForTest(m_userId);
        VYSingleInstance::ownerPid(m_key);
        VYSingleInstance::setUserIdForTest(-1);
    }

private:
    QString m_key;
    qint64 m_userId;
};

int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
}

class TstVYSingleInstance : public QObject
{
    Q_OBJECT

    // Where a launcher of copyAtAnotherPathGivesWay starts from.
    enum Program { ThisExecutable, Copy, LinkToCopy };

    static void sandboxRows()
    {
        QTest::addColumn<bool>("sandboxed");
        QTest::newRow("same user namespace") << false;
        QTest::newRow("each in a user namespace of its own") << true;
    }

    // A later start with key ends with exitCode (0: it owns the key, 1: it gave way).
    static void checkLaterStart(bool sandboxed, const QString &key, int exitCode)
    {
        const Launch command = launch(sandboxed, {QStringLiteral("--claim"), key});
        QVERIFY2(!command.program.isEmpty(), "no unshare");
        VYChildProcess later(command.program, QString(), command.arguments);
        const qint64 laterPid = later.pid();
        QCOMPARE(later.waitForExit(), exitCode);
        // The key of a sandboxed start is root's.
        if (!sandboxed && exitCode == 0)
            QCOMPARE(VYSingleInstance::ownerPid(key), laterPid);
    }

private slots:
    void laterStartAsksOwnerToActivate()
    {
        const QString key = newKey();
        VYSingleInstance::setActivationHandler(&countActivation);
        QVERIFY(!VYSingleInstance::claimOrActivate(key));
        QCOMPARE(VYSingleInstance::ownerPid(key), QCoreApplication::applicationPid());

        VYChildProcess later(QString(), {QStringLiteral("--claim"), key});
        QCOMPARE(later.waitForExit(), 1);
        QTRY_COMPARE(g_activations, 1);
        VYSingleInstance::release();

        // With the owner gone, the next start owns the key.
        VYChildProcess next(QString(), {QStringLiteral("--claim"), key});
        QCOMPARE(next.waitForExit(), 0);
    }

    void killedOwnerNotYetReapedIsTakenOver_data() { sandboxRows(); }

    // A launcher killed together with its parent stays a zombie until it is reaped:
    // a start meanwhile owns the key instead of giving way to it.
    void killedOwnerNotYetReapedIsTakenOver()
    {
        QFETCH(bool, sandboxed);
        const QString key = newKey();
        const SegmentRemover remover(key, sandboxed);
        UnreapedChild owner(launch(sandboxed, {QStringLiteral("--claim-then-die"), key}));
        QVERIFY(owner.pid() > 0);
        siginfo_t ended;
        QTRY_VERIFY_WITH_TIMEOUT(owner.hasEnded(&ended), 20000);
        QCOMPARE(ended.si_code, CLD_KILLED);
        // The segment is not read here: a reader that detaches last removes it.

        checkLaterStart(sandboxed, key, 0);
    }

    void ownerPidRunningAnotherProgramIsTakenOver_data() { sandboxRows(); }

    // After a crash the owner's pid may run another program: that is no launcher.
    void ownerPidRunningAnotherProgramIsTakenOver()
    {
        QFETCH(bool, sandboxed);
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        const QString key = newKey();
        const SegmentRemover remover(key, sandboxed);
        const Launch command =
            launch(sandboxed, {QStringLiteral("--claim-then-exec"), key, sleepPath, QStringLiteral("60")});
        VYChildProcess owner(command.program, QString(), command.arguments);
        QVERIFY(owner.process().waitForReadyRead(20000));
        QCOMPARE(owner.process().readLine().trimmed(), QByteArray("owner"));
        QTRY_COMPARE_WITH_TIMEOUT(processExecutable(owner.pid()), QFileInfo(sleepPath).canonicalFilePath(), 20000);

        checkLaterStart(sandboxed, key, 0);
    }

    // Launchers each in a sandbox of its own cannot see each other's executable: the
    // running one is still known as ours.
    void launcherInAnotherUserNamespaceStillRuns()
    {
        const QString key = newKey();
        const SegmentRemover remover(key, true);
        const Launch command = launch(true, {QStringLiteral("--claim-as"), QStringLiteral("0"), key});
        QVERIFY2(!command.program.isEmpty(), "no unshare");
        VYChildProcess owner(command.program, QString(), command.arguments);
        QVERIFY(owner.process().waitForReadyRead(20000));
        QCOMPARE(owner.process().readLine().trimmed(), QByteArray("owner"));

        checkLaterStart(true, key, 1);
    }

    // An update replaces the launcher's file while the old one runs: the old one is
    // still our launcher, and a start from the new file gives way to it.
    void ownerFromAReplacedExecutableStillRuns()
    {
        QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/copy-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("launcher"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const QString key = newKey();
        const SegmentRemover remover(key, false);
        VYChildProcess owner(program, QString(), {QStringLiteral("--claim-as"), QString::number(::geteuid()), key});
        QVERIFY(owner.process().waitForReadyRead(20000));
        QCOMPARE(owner.process().readLine().trimmed(), QByteArray("owner"));

        QVERIFY(QFile::remove(program));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(processExecutable(owner.pid()).endsWith(QLatin1String(" (deleted)")));

        VYChildProcess later(program, QString(), {QStringLiteral("--claim"), key});
        QCOMPARE(later.waitForExit(), 1);
        QCOMPARE(VYSingleInstance::ownerPid(key), owner.pid());
    }

    void copyAtAnotherPathGivesWay_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("later");
        QTest::newRow("copy runs, a start of this one gives way") << int(Copy) << int(ThisExecutable);
        QTest::newRow("this one runs, a start of the copy gives way") << int(ThisExecutable) << int(Copy);
        // The command name is then the link's; the executable's file name is still ours.
        QTest::newRow("this one runs, a start of the copy through a link of another name gives way")
            << int(ThisExecutable) << int(LinkToCopy);
    }

    // A second copy of the launcher (an older download, one on another disk) shares the
    // records, install folder and download cache: it is one launcher with the first.
    void copyAtAnotherPathGivesWay()
    {
        QFETCH(int, first);
        QFETCH(int, later);
        QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/copy-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString self = QCoreApplication::applicationFilePath();
        const QString copy = folder.filePath(QFileInfo(self).fileName());
        const QString link = folder.filePath(QStringLiteral("launcher-link"));
        QVERIFY(QFile::copy(self, copy));
        QVERIFY(QFile::link(copy, link));
        const QString programs[] = {self, copy, link};
        const QString key = newKey();
        const SegmentRemover remover(key, false);
        VYChildProcess owner(programs[first], QString(), {QStringLiteral("--claim-as"), QString::number(::geteuid()), key});
        QVERIFY(owner.process().waitForReadyRead(20000));
        QCOMPARE(owner.process().readLine().trimmed(), QByteArray("owner"));

        VYChildProcess laterStart(programs[later], QString(), {QStringLiteral("--claim"), key});
        QCOMPARE(laterStart.waitForExit(), 1);
        QCOMPARE(VYSingleInstance::ownerPid(key), owner.pid());
    }

    // Another user's launcher with the same key neither stops ours nor is stopped by it.
    void eachUserHasItsOwnInstance()
    {
        const QString key = newKey();
        const QString otherUser = QString::number(qint64(::geteuid()) + 4242);
        VYChildProcess other(QString(), {QStringLiteral("--claim-as"), otherUser, key});
        QVERIFY(other.process().waitForReadyRead(20000));
        QCOMPARE(other.process().readLine().trimmed(), QByteArray("owner"));

        VYChildProcess mine(QString(), {QStringLiteral("--claim-as"), QString::number(::geteuid()), key});
        QVERIFY(mine.process().waitForReadyRead(20000));
        QCOMPARE(mine.process().readLine().trimmed(), QByteArray("owner"));
        QVERIFY(VYSingleInstance::socketPath(key) != QString());

        // A second start of the same user still finds the first.
        VYChildProcess mineAgain(QString(), {QStringLiteral("--claim-as"), QString::number(::geteuid()), key});
        QVERIFY(mineAgain.process().waitForReadyRead(20000));
        QCOMPARE(mineAgain.process().readLine().trimmed(), QByteArray("other"));
    }

    // The socket is in a folder only this user can reach: $XDG_RUNTIME_DIR when it is
    // private, else a 0700 folder of our own.
    void socketLivesInAPrivateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode");   // -1: no $XDG_RUNTIME_DIR
        QTest::addColumn<bool>("runtimeUsed");
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("runtime folder open to others") << 0755 << false;
        QTest::newRow("no runtime folder") << -1 << false;
    }

    void socketLivesInAPrivateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, runtimeUsed);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(qMax(runtimeMode, 0700))) == 0);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (runtimeMode < 0)
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = VYSingleInstance::socketPath(newKey());
        qputenv("XDG_RUNTIME_DIR", saved);

        const QString folder = QFileInfo(path).path();
        QVERIFY2(!path.isEmpty(), "no socket path");
        QCOMPARE(folder == runtime.path(), runtimeUsed);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(QFileInfo(folder).ownerId(), uint(::geteuid()));
        QVERIFY(!QFileInfo(folder).isSymLink());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--claim") == 0)
        return runClaimChild(argv);
    if (argc > 3 && qstrcmp(argv[1], "--claim-as") == 0)
        return runClaimAsChild(argv);
    if (argc > 2 && qstrcmp(argv[1], "--claim-then-die") == 0)
        return runClaimThenDieChild(argv);
    if (argc > 4 && qstrcmp(argv[1], "--claim-then-exec") == 0)
        return runClaimThenExecChild(argv);
    QCoreApplication application(argc, argv);
    TstVYSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vysingleinstance.moc"
