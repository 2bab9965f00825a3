#pragma once

#include <QString>

// Names the cached file of a strip image from the MD5 a remote document gives it.
// The MD5 is taken only as 32 hexadecimal digits (then lower-cased), so it can
// never name a path; the extension is the suffix of the address's path when it is
// letters and digits only, at most five, else "png"; the result goes through the
// checked join under the image folder.
class VYIconCacheName
{
public:
    // True and the cache path, or false and an empty path (MD5 or folder unusable).
    static bool cachePath(const QString &md5, const QString &url, QString *path);
    // The lower-cased MD5 when it is 32 hexadecimal digits, else an empty text.
    static QString normalisedMd5(const QString &md5);
    // "png" unless the address's path ends in a plain suffix of at most five characters.
    // The suffix of the address's path when it is plain (letters and digits, at most
    // five); empty otherwise: a query, a dot in the host or in a folder never counts.
    static QString plainExtensionOf(const QString &url);
    static QString extensionOf(const QString &url);
};
