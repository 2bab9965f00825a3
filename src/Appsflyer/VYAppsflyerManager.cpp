#include "Appsflyer/VYAppsflyerManager.h"

#include "Common/VYSingleton.h"

VYAppsflyerManager *VYAppsflyerManager::instance()
{
    return VYSingleton<VYAppsflyerManager>::instance();
}

// Placeholders until the attribution client lands: nothing is sent.
void VYAppsflyerManager::init()
{
}

void VYAppsflyerManager::trackEvent(const QString &eventName, const QString &eventValue)
{
    Q_UNUSED(eventName);
    Q_UNUSED(eventValue);
}
