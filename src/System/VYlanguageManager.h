#pragma once

// Installs the interface translation.
class VYlanguageManager
{
public:
    static VYlanguageManager *instance();
    void installTranslator();

private:
    template <typename> friend class VYSingleton;
    VYlanguageManager() = default;
};
