#include "Platform/VYSingleInstance.h"
#include "support/VYChildProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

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

QString newKey()
{
    return QStringLiteral("VYInstall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
}

class TstVYSingleInstance : public QObject
{
    Q_OBJECT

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
    QCoreApplication application(argc, argv);
    TstVYSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vysingleinstance.moc"
