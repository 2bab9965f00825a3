#include "Platform/VYSingleInstance.h"
#include "support/VYChildProcess.h"

#include <QCoreApplication>
#include <QUuid>
#include <QtTest>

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
}

class TstVYSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartAsksOwnerToActivate()
    {
        const QString key = QStringLiteral("VYInstall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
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
};

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--claim") == 0)
        return runClaimChild(argv);
    QCoreApplication application(argc, argv);
    TstVYSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vysingleinstance.moc"
