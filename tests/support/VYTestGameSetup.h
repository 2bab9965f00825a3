#pragma once

#include <QByteArray>
#include <QString>

class VYTestRoots;

// Small pieces that tests of the game panel share.

// Points the launcher's CDN hosts (the game configuration, the launcher index, the
// news document) at a local server by writing "VYLauncher.ini" into the test's application folder. Call it
// before the launcher's identity is first read.
bool vyPointLauncherHostsAt(const VYTestRoots &roots, const QString &origin);
// A free-space source for VYPlatformFile::setFreeSpaceSource: 1 TiB everywhere.
qint64 vyPlentyOfSpace(const QString &path);
// A language source for VYGameFileDataManager::setSystemLanguageSource: "en".
QString vyEnglishOnly();
// The stored preference, empty when it is not stored.
QString vyPreference(const char *key);
// The file's bytes, empty when it cannot be read.
QByteArray vyReadFile(const QString &path);
