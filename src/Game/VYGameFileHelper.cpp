/*
 * Compares dotted version texts, checks a file's MD5 and finds the path and size of a cached game
 * file. A cached size is found in two steps: getGameCacheFilePath joins dest to the game folder,
 * then regularFileSize opens the result and asks for its size. Nothing is kept between calls, so
 * no order of calls is needed.
 */
#include "Game/VYGameFileHelper.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QFile>
#include <QStringList>
#include <limits>

VYGameFileHelper *VYGameFileHelper::instance()
{
    return VYSingleton<VYGameFileHelper>::instance();
}

int VYGameFileHelper::compareVersion(const QString &src, const QString &dst)
{
    if (src.isEmpty() || dst.isEmpty())
        return -1;
    const QStringList srcParts = src.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList dstParts = dst.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    VY_LOG_I("src:%s,size=%d,dst:%s,size=%d", qUtf8Printable(src), srcParts.size(), qUtf8Printable(dst),
             dstParts.size());

    if (srcParts.size() != dstParts.size())
        return srcParts.size() > dstParts.size() ? 1 : 2;
    // Parts are compared as numbers from the left and the first difference decides: "1.10.0"
    // against "1.9.3" gives 1, since 10 > 9. Empty parts survive the split, so "1..2" against
    // "1.0.2" ends with -1 at the middle part.
    for (int i = 0; i < srcParts.size(); ++i) {
        bool srcOk = false;
        bool dstOk = false;
        const uint srcValue = srcParts.at(i).toUInt(&srcOk, 10);
        const uint dstValue = dstParts.at(i).toUInt(&dstOk, 10);
        if (!srcOk || !dstOk)
            return -1;
        if (srcValue > dstValue)
            return 1;
        if (dstValue > srcValue)
            return 2;
    }
    return 0;
}

bool VYGameFileHelper::checkFileMd5(const QString &path, qint64 maxBytes, const QString &md5,
                                    const VYMd5::StopRequested &stopRequested)
{
    if (path.isEmpty() || md5.isEmpty())
        return false;
    char computed[VYMd5::kDigestTextSize];
    if (VYMd5::fileMd5(path, maxBytes, computed, stopRequested) != 0)
        return false;
    // The comparison is case-sensitive, which fits the lower-case md5 that VYGameFileListFilter
    // gives the entries it accepts.
    if (md5 != QLatin1String(computed)) {
        VY_LOG_I("%s != %s", qUtf8Printable(md5), computed);
        return false;
    }
    return true;
}

int VYGameFileHelper::getGameCacheFilePath(QString &path, const QString &dest)
{
    path.clear();
    if (dest.isEmpty())
        return -1;
    const QString folder = VYSystem::instance()->getGameDirectoryPath();
    if (folder.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("game cache path is null", -1);
        return -1;
    }
    if (!VYFileUtil::joinRemote(folder, dest, &path)) {
        VY_LOG_W("unsafe file path:%s", qUtf8Printable(dest));
        // Cleared once more, so that a refused join leaves the caller no partial path.
        path.clear();
        return -1;
    }
    return 0;
}

qint64 VYGameFileHelper::getGameFileCacheSize(const QString &dest)
{
    QString path;
    if (getGameCacheFilePath(path, dest) != 0)
        return 0;
    return regularFileSize(path);
}

qint64 VYGameFileHelper::regularFileSize(const QString &path)
{
    QFile file;
    const int status = VYPlatformOwnFile::open(file, path, std::numeric_limits<qint64>::max());
    if (status != VYPlatformOwnFile::Ok) {
        VY_LOG_I("open file error:%s", qUtf8Printable(path));
        // An empty file also gives 0, so the result alone does not tell it from a failed open.
        return 0;
    }
    return file.size();
}
