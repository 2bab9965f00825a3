#pragma once

#include "Common/VYMd5.h"

#include <QObject>
#include <QString>

// Operations on game files that several parts share: the comparison of dotted
// versions, the MD5 check of a file, and the path and size of a file in the
// download cache. Stateless: the operations may run on any thread and may be
// called with or without the instance.
class VYGameFileHelper : public QObject
{
    Q_OBJECT
public:
    static VYGameFileHelper *instance();

    // 0 equal, 1 src is newer, 2 dst is newer; -1 when either is empty or a part
    // is not an unsigned 32-bit decimal number. With unequal part counts the
    // version with more parts is the newer one, whatever the numbers.
    static int compareVersion(const QString &src, const QString &dst);
    // True when path is a regular file of at most maxBytes bytes whose MD5 text equals
    // md5 exactly (lowercase digits); false also on a stop request.
    static bool checkFileMd5(const QString &path, qint64 maxBytes, const QString &md5,
                             const VYMd5::StopRequested &stopRequested = {});
    // Size of dest's copy in the download cache; 0 when it is missing or unreadable.
    static qint64 getGameFileCacheSize(const QString &dest);
    // Size of the regular file at path, found without blocking; 0 when it is missing,
    // unreadable or not a regular file (a FIFO, a device).
    static qint64 regularFileSize(const QString &path);
    // 0 with path set to dest's place in the download cache; -1 with path empty
    // when dest is empty or unsafe, or the cache folder is unknown.
    static int getGameCacheFilePath(QString &path, const QString &dest);

private:
    template <typename> friend class VYSingleton;
    VYGameFileHelper() = default;
};
