#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs this test executable again as a child in the given mode, with its folder
// roots below root (see vyApplyChildRoots). The child is killed when this object dies.
class VYChildProcess
{
public:
    VYChildProcess(const QString &root, const QStringList &arguments);
    // The same, through program: a copy of this test executable, or a command that runs it.
    VYChildProcess(const QString &program, const QString &root, const QStringList &arguments);
    ~VYChildProcess();

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    // Waits for the child to end; -1 when it did not end in time or crashed.
    int waitForExit(int timeoutMs = 20000);
    void kill();

private:
    QProcess m_process;
};

// In a child: points the folder roots at $VY_TEST_ROOT/{app,appdata,config}.
void vyApplyChildRoots();
