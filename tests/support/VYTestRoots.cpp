/*
 * Creates the three folders under the temporary root, then hands their paths to VYPlatformPaths as
 * overrides.
 */
#include "support/VYTestRoots.h"

#include "Platform/VYPlatformPaths.h"

#include <QDir>

VYTestRoots::VYTestRoots()
{
    QDir().mkpath(applicationDir());
    QDir().mkpath(appDataDir());
    QDir().mkpath(configDir());
    VYPlatformPaths::setApplicationDirOverride(applicationDir());
    VYPlatformPaths::setRoamingAppDataOverride(appDataDir());
    VYPlatformPaths::setConfigHomeOverride(configDir());
}
