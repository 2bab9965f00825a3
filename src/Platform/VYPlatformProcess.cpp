#include "Platform/VYPlatformProcess.h"

#include <cstdio>
#include <unistd.h>

void VYPlatformProcess::exitNow(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}
