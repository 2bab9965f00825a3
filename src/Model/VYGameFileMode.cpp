#include "Model/VYGameFileMode.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Game/VYGameFileListFilter.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

qint64 VYGameFileMode::toInt64(const QVariant &value)
{
    if (value.type() == QVariant::Double) {
        // Beyond this range the conversion to an integer is undefined.
        const double number = value.toDouble();
        if (!(number > -9.2e18 && number < 9.2e18))
            return 0;
    }
    return value.toLongLong();
}

void VYGameFileMode::fromMap(const QVariantMap &entry)
{
    if (entry.contains(QStringLiteral("dest")))
        dest = entry.value(QStringLiteral("dest")).toString();
    else
        VYEventReport::reportSelfErrorMessage("file data error, dest is null", -1);
    if (entry.contains(QStringLiteral("md5")))
        md5 = entry.value(QStringLiteral("md5")).toString();
    else
        VYEventReport::reportSelfErrorMessage("file data error, md5 is null", -1);
    if (entry.contains(QStringLiteral("size")))
        size = toInt64(entry.value(QStringLiteral("size")));
    else
        VYEventReport::reportSelfErrorMessage("file data error, size is null", -1);
    if (entry.contains(QStringLiteral("sampleHash")))
        sampleHash = entry.value(QStringLiteral("sampleHash")).toString();
    // Only another spelling of dest: the address never names a file the local path does not.
    const QString listed = entry.value(QLatin1String(VYGameFileListFilter::kListedDestKey)).toString();
    if (!dest.isEmpty() && !listed.isEmpty() && listed != dest
        && VYFileUtil::collapseSeparators(listed) == VYFileUtil::collapseSeparators(dest))
        listedDest = listed;
}

QString VYGameFileMode::getCdnUrl() const
{
    const QString base = VYGameFileDataManager::instance()->getDownloadBaseUrl();
    if (base.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("cdn path is null", -1);
        return QString();
    }
    if (dest.isEmpty())
        return QString();
    return cdnAddress(base, addressDest());
}

QString VYGameFileMode::cdnAddress(const QString &base, const QString &dest)
{
    QStringList pieces;
    for (const QString &piece : dest.split(QLatin1Char('/')))
        pieces << QString::fromLatin1(QUrl::toPercentEncoding(piece));
    const bool joined = base.endsWith(QLatin1Char('/')) || dest.startsWith(QLatin1Char('/'));
    return base + (joined ? QString() : QStringLiteral("/")) + pieces.join(QLatin1Char('/'));
}

// The cache copy's path, unless a folder on the way is a link: what lies behind it
// is not the download cache's.
bool VYGameFileMode::cacheCopyPath(QString *path) const
{
    if (VYGameFileHelper::getGameCacheFilePath(*path, dest) != 0)
        return false;
    const QString cacheDir = VYSystem::instance()->getGameDirectoryPath();
    if (VYFileUtil::passesThroughLink(cacheDir, VYFileUtil::collapseSeparators(dest))) {
        VY_LOG_W("cache copy behind a link:%s", qUtf8Printable(*path));
        return false;
    }
    return true;
}

bool VYGameFileMode::checkCacheFile()
{
    QString path;
    if (!cacheCopyPath(&path)) {
        doneSize = 0;
        return false;
    }
    const QFileInfo info(path);
    // A link in the copy's place is not a copy (what it points at is someone else's), nor
    // is a FIFO or a device: either goes, and the file is downloaded again.
    if (info.isSymLink() || (info.exists() && !info.isFile() && !info.isDir())) {
        deleteCacheFile();
        return false;
    }
    if (!info.exists()) {
        doneSize = 0;
        return false;
    }
    const qint64 cachedSize = VYGameFileHelper::getGameFileCacheSize(dest);
    if (VYGameFileHelper::checkFileMd5(path, size, md5)) {
        doneSize = size;
        VYGameFileDataManager::instance()->markCacheFileVerified(dest, md5);
        return true;
    }
    if (size == cachedSize) {
        const QByteArray message = dest.toUtf8() + " md5 is the diff but size same error";
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
    }
    return false;
}

bool VYGameFileMode::deleteCacheFile()
{
    QString path;
    if (!cacheCopyPath(&path))
        return false;
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;

    // Read from the entry, never by opening: a FIFO in the copy's place would not open.
    const qint64 fileSize = info.isSymLink() ? 0 : info.size();
    // A link in the copy's place goes itself, never what it points at.
    const bool removed = QFile::remove(path);
    if (!removed)
        VYFileUtil::deleteFile(path);
    doneSize = 0;
    VY_LOG_I("after check md5, remove cachedFile:%d,%s,size:%lld", removed ? 1 : 0, qUtf8Printable(path),
             static_cast<long long>(fileSize));
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}
