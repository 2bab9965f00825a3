/*
 * Checks for a single argument, parses it and hands the result to a reporter that runs under the
 * Qt event loop; a bad argument is logged and ends the process with code 2.
 */
#include "VYExternalLog.h"
#include "VYExternalReporter.h"
#include "VYExternalStartArgument.h"

#include <QCoreApplication>
#include <QStringList>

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
    // Declared after log, so it is destroyed first and its log pointer stays valid.
    VYExternalReporter reporter(startArgument, &log);
    reporter.start();
    const int code = QCoreApplication::exec();
    log.write(QStringLiteral("ended"));
    return code;
}
