/*
 * Routes exit() through a replaceable function pointer that is never null: it starts as
 * exitEventLoop, and a null replacement restores that.
 */
#include "System/VYAppExit.h"

#include <QCoreApplication>

namespace {
void exitEventLoop(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

VYAppExit::ExitFunction g_exitFunction = &exitEventLoop;
}

void VYAppExit::exit(int exitCode)
{
    g_exitFunction(exitCode);
}

void VYAppExit::setExitFunction(ExitFunction function)
{
    g_exitFunction = function ? function : &exitEventLoop;
}
