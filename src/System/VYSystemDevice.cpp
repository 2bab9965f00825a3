#include "System/VYSystemDevice.h"

#include "Common/VYSingleton.h"

VYSystemDevice *VYSystemDevice::instance()
{
    return VYSingleton<VYSystemDevice>::instance();
}

// Placeholder until the device facts land: the serial is unknown.
QString VYSystemDevice::getDiskSerialNumber()
{
    return QString();
}
