/*
 * Turns a digest and an image address into one file path below the image folder. cachePath refuses
 * a bad digest or an unknown folder, while an unusable suffix only falls back to "png".
 */
#include "File/VYIconCacheName.h"

#include "File/VYFileUtil.h"
#include "System/VYSystem.h"

#include <QUrl>

namespace {
constexpr int kMd5TextLength = 32;
constexpr int kMaxExtensionLength = 5;

// Compares ASCII ranges because QChar's own letter test also accepts letters of other scripts.
bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
}

QString VYIconCacheName::normalisedMd5(const QString &md5)
{
    if (md5.size() != kMd5TextLength)
        return QString();
    for (const QChar c : md5) {
        if (!isHexDigit(c))
            return QString();
    }
    // One digest written in either case then gives the same file name.
    return md5.toLower();
}

QString VYIconCacheName::plainExtensionOf(const QString &url)
{
    // Taking the path first drops the query: "/a.b/icon.PNG?v=1.2" gives the name "icon.PNG" and
    // the suffix "PNG", its case kept. Without a "/", lastIndexOf gives -1 and the name starts at
    // 0.
    const QString path = QUrl(url, QUrl::TolerantMode).path();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString extension = name.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > kMaxExtensionLength)
        return QString();
    for (const QChar c : extension) {
        if (!isAsciiLetterOrDigit(c))
            return QString();
    }
    return extension;
}

QString VYIconCacheName::extensionOf(const QString &url)
{
    const QString extension = plainExtensionOf(url);
    return extension.isEmpty() ? QStringLiteral("png") : extension;
}

bool VYIconCacheName::cachePath(const QString &md5, const QString &url, QString *path)
{
    path->clear();
    const QString name = normalisedMd5(md5);
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    if (name.isEmpty() || folder.isEmpty())
        return false;
    if (VYFileUtil::joinChecked(folder, name + QLatin1Char('.') + extensionOf(url), path))
        return true;
    path->clear();
    return false;
}
