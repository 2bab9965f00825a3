#include "IPC/VYIPCManager.h"

#include "Common/VYSingleton.h"

VYIPCManager *VYIPCManager::instance()
{
    return VYSingleton<VYIPCManager>::instance();
}

// Placeholder until the companion link lands: no companion is started.
void VYIPCManager::initExternalProcess()
{
}
