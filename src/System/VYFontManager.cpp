/*
 * Turns a font file name into a family name and sets that on a QFont. setFont() looks in the
 * family map first, and only on a miss does loadFont() register the file with Qt and cacheFamily()
 * remember the result. One mutex covers that whole sequence.
 */
#include "System/VYFontManager.h"

#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QMap>
#include <QMutex>
#include <QStringList>

namespace {
// Guards the family map and the registration of a new file.
QBasicMutex g_fontMutex;
// File name -> family; entries are added once and never removed.
QMap<QString, QString> &familyMap()
{
    // Allocated once and never deleted, so the map stays usable while other static objects are
    // destroyed at exit.
    static QMap<QString, QString> *const map = new QMap<QString, QString>;
    return *map;
}
}

void VYFontManager::setFont(QFont &font, const QString &fontFileName, int pixelSize)
{
    // Done before the name is checked, so the size applies even when no family can be set.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    if (fontFileName.isEmpty()) {
        const QByteArray message = fontFileName.toUtf8() + ", font name is null";
        VYEventReport::reportSelfErrorMessage(message.constData(), -1);
        return;
    }
    // Held from the lookup to the insert, so two threads that ask for the same new file cannot
    // both register it. The mutex is not recursive: nothing called below may come back into
    // setFont().
    QMutexLocker locker(&g_fontMutex);
    QString family;
    if (getCachedFamily(family, fontFileName) == 0) {
        font.setFamily(family);
        return;
    }
    // A failed load is not remembered, so the next request for the file tries again.
    if (loadFont(family, fontFileName) == 0) {
        cacheFamily(family, fontFileName);
        font.setFamily(family);
    }
}

int VYFontManager::loadFont(QString &family, const QString &fontFileName)
{
    family.clear();
    if (fontFileName.isEmpty())
        return -1;
    const QString applicationDir = VYSystem::instance()->getApplicationDirPath();
    if (applicationDir.isEmpty())
        return -1;
    const QString path = QStringLiteral("%1/font/%2").arg(applicationDir, fontFileName);
    if (!QFileInfo::exists(path)) {
        const QByteArray message = fontFileName.toUtf8() + ", font not exist";
        VYEventReport::reportSelfErrorMessage(message.constData(), -1);
        return -1;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id == -1)
        return -1;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return -1;
    // A font file can provide several families; only the first is used.
    family = families.first();
    return family.isEmpty() ? -1 : 0;
}

int VYFontManager::getCachedFamily(QString &family, const QString &fontFileName)
{
    family.clear();
    if (fontFileName.isEmpty())
        return -1;
    family = familyMap().value(fontFileName);
    return family.isEmpty() ? -1 : 0;
}

int VYFontManager::cacheFamily(const QString &family, const QString &fontFileName)
{
    if (family.isEmpty() || fontFileName.isEmpty())
        return -1;
    QMap<QString, QString> &map = familyMap();
    if (!map.contains(fontFileName))
        map.insert(fontFileName, family);
    return 0;
}
