#pragma once

#include <QString>

// The scrambled preference store "vy_game_temp.bin".
class VYFilePreference
{
public:
    static VYFilePreference *instance();
    QString read(const QString &key);

private:
    template <typename> friend class VYSingleton;
    VYFilePreference() = default;
};
