#pragma once

#include <QObject>

// Installs the interface translation: the English catalogue embedded under
// ":/vy/lanague/". GUI thread only.
class VYlanguageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kEnglishCatalogue = ":/vy/lanague/lanague_en.qm";

    static VYlanguageManager *instance();

    // Replaces the installed catalogue; true when the application accepted the
    // translator. A catalogue that fails to load is installed empty all the same.
    bool installTranslator();

private:
    template <typename> friend class VYSingleton;
    VYlanguageManager();
};
