#include "Game/VYGameDownManager.h"

#include "Common/VYSingleton.h"

VYGameDownManager *VYGameDownManager::instance()
{
    return VYSingleton<VYGameDownManager>::instance();
}

// Placeholder until the download manager lands: nothing runs, nothing to stop.
void VYGameDownManager::stopDownload()
{
}
