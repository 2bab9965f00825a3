#pragma once

#include <QString>

class VYPlatformProcess
{
public:
    // Ends the process at once with code: standard streams are flushed, nothing
    // else is torn down, so threads that still run cannot trip over it.
    [[noreturn]] static void exitNow(int code);
};
