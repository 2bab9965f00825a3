#pragma once

#include <QFont>
#include <QObject>
#include <QString>

// Applies the launcher's own font files (in the "font" folder beside the executable)
// to widget fonts. A file is registered on first use and its family remembered, so a
// later request for the same file only sets the family. Only static operations.
class VYFontManager
{
    Q_GADGET
public:
    VYFontManager() = delete;

    // Sets the pixel size when above 0, then the family the file provides; a file that
    // cannot be loaded leaves the family as it was.
    static void setFont(QFont &font, const QString &fontFileName, int pixelSize);
    // 0 and the family of the registered file, or -1 (family empty).
    static int loadFont(QString &family, const QString &fontFileName);
    // 0 and the remembered family of the file, or -1 (family empty).
    static int getCachedFamily(QString &family, const QString &fontFileName);
    // Remembers the family of the file unless the file already has one; 0, or -1 for
    // an empty family or file name.
    static int cacheFamily(const QString &family, const QString &fontFileName);
};
