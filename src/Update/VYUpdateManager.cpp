#include "Update/VYUpdateManager.h"

#include "Common/VYSingleton.h"

#include <QTimer>

VYUpdateManager *VYUpdateManager::instance()
{
    return VYSingleton<VYUpdateManager>::instance();
}

VYUpdateManager::VYUpdateManager()
    : m_progressTimer(new QTimer(this))
{
}

int VYUpdateManager::addRemoteVersionData(const QString &) { return -1; }
void VYUpdateManager::handleCheckGrayDownload() {}
int VYUpdateManager::checkIsNeedGray() { return -1; }
int VYUpdateManager::getGrayInstallerJsonData(const QString &, QString &, bool &) { return -1; }
void VYUpdateManager::checkInstallerVersion() {}
void VYUpdateManager::checkIsNeedUpdateDefaultVersion() {}
QString VYUpdateManager::getSelectedVersion() const { return {}; }
QString VYUpdateManager::getInstallerCachePath() { return {}; }
bool VYUpdateManager::checkCachedInstallerMd5() { return false; }
qint64 VYUpdateManager::getSelectedInstallerSize() const { return 0; }
VYUpdateModel *VYUpdateManager::selectedRelease() { return bOption ? &m_optionalRelease : &m_defaultRelease; }
bool VYUpdateManager::isCrashInitOn() const { return crashInitSwitch == 1; }
bool VYUpdateManager::isAnimateBgOn() const { return animateBgSwitch == 1; }
void VYUpdateManager::startDownload() {}
void VYUpdateManager::startDownloadImpl(VYUpdateModel *) {}
void VYUpdateManager::cancelDownload() {}
void VYUpdateManager::release() {}
void VYUpdateManager::checkAnimateBgRes() {}
void VYUpdateManager::checkDownloadSpeed(qint64) {}
