/*
 * Starts a program with its own folder roots and makes sure it does not outlive the object that
 * started it. The parent passes the root in the environment variable VY_TEST_ROOT, and the child
 * reads it back in vyApplyChildRoots to redirect its folders. The child has to call that before
 * its code asks for those folders.
 */
#include "support/VYChildProcess.h"

#include "Platform/VYPlatformPaths.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

VYChildProcess::VYChildProcess(const QString &root, const QStringList &arguments)
    : VYChildProcess(QCoreApplication::applicationFilePath(), root, arguments)
{
}

VYChildProcess::VYChildProcess(const QString &program, const QString &root, const QStringList &arguments)
{
    // Starts from the parent's environment, so that search paths and the like still reach the
    // child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VY_TEST_ROOT"), root);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    m_process.waitForStarted(10000);
}

VYChildProcess::~VYChildProcess()
{
    kill();
}

int VYChildProcess::waitForExit(int timeoutMs)
{
    // The state is checked first because waitForFinished also returns false for a process that has
    // already ended.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return -1;
    if (m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void VYChildProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the end, so that the QProcess is not destroyed while its process still runs.
    m_process.waitForFinished(10000);
}

void vyApplyChildRoots()
{
    const QString root = qEnvironmentVariable("VY_TEST_ROOT");
    if (root.isEmpty())
        return;
    VYPlatformPaths::setApplicationDirOverride(root + QStringLiteral("/app"));
    VYPlatformPaths::setRoamingAppDataOverride(root + QStringLiteral("/appdata"));
    VYPlatformPaths::setConfigHomeOverride(root + QStringLiteral("/config"));
}
