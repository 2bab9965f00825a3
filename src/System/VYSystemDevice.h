#pragma once

#include <QString>

// Facts about the machine for the tracking records.
class VYSystemDevice
{
public:
    static VYSystemDevice *instance();
    QString getDiskSerialNumber();

private:
    template <typename> friend class VYSingleton;
    VYSystemDevice() = default;
};
