/*
 * Puts a message handler in front of the present one: it adds each warning to an atomic counter
 * shared by all threads, then passes every message on. Resetting the counter leaves the handler in
 * place.
 */
#include "support/VYQtWarningCount.h"

#include <QAtomicInt>
#include <QtGlobal>

namespace {
QAtomicInt g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.fetchAndAddRelaxed(1);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
}

void VYQtWarningCount::install()
{
    // To be called once: a second call would store countWarnings as its own previous handler, and
    // each message would then recurse without end.
    g_previousHandler = qInstallMessageHandler(countWarnings);
}

void VYQtWarningCount::reset()
{
    g_warnings.storeRelaxed(0);
}

int VYQtWarningCount::count()
{
    return g_warnings.loadRelaxed();
}
