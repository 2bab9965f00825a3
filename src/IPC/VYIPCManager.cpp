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

void VYIPCManager::sendExternalMsg(int type, int param, const QByteArray &payload)
{
    Q_UNUSED(type);
    Q_UNUSED(param);
    Q_UNUSED(payload);
}
