#include "VYExternalLog.h"
#include "VYExternalReporter.h"
#include "VYExternalStartArgument.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
// Tests shorten how long the companion outlives its launcher's last heartbeat.
int idleExitMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VY_EXTERNAL_IDLE_EXIT_MS", &ok);
    return ok && value > 0 ? value : VYExternalReporter::kDefaultIdleExitMs;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    VYExternalLog log(QCoreApplication::applicationDirPath() + QStringLiteral("/VYInstallExternal.log"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        log.write(QStringLiteral("expected one start argument, got %1").arg(arguments.size() - 1));
        return 2;
    }
    VYExternalStartArgument startArgument;
    QString reason;
    if (!VYExternalStartArgument::parse(arguments.at(1), startArgument, reason)) {
        log.write(QStringLiteral("unusable start argument: %1").arg(reason));
        return 2;
    }
    VYExternalReporter reporter(startArgument, idleExitMs(), &log);
    reporter.start();
    const int code = QCoreApplication::exec();
    log.write(QStringLiteral("ended"));
    return code;
}
