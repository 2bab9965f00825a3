#include "File/VYFilePreference.h"

#include "Common/VYSingleton.h"

VYFilePreference *VYFilePreference::instance()
{
    return VYSingleton<VYFilePreference>::instance();
}

// Placeholder until the preference store lands: nothing is stored yet.
QString VYFilePreference::read(const QString &key)
{
    Q_UNUSED(key);
    return QString();
}
