#include "Game/VYGameFileManager.h"

#include "Common/VYSingleton.h"

VYGameFileManager *VYGameFileManager::instance()
{
    return VYSingleton<VYGameFileManager>::instance();
}

// Placeholders until the game state lands: no install folder, nothing to download.
QString VYGameFileManager::getInstallDirectory()
{
    return QString();
}

qint64 VYGameFileManager::getTotalSize()
{
    return 0;
}

qint64 VYGameFileManager::getLocalSize()
{
    return 0;
}
