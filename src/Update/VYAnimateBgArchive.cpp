#include "Update/VYAnimateBgArchive.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Report/VYEventReport.h"

#include <QRegularExpression>
#include <QtGui/private/qzipreader_p.h>

bool VYAnimateBgArchive::isAllowedEntryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A(slogan\\.png|home_[1-9][0-9]{0,8}\\.jpg)\\z"));
    return pattern.match(name).hasMatch();
}

VYAnimateBgArchive::Result VYAnimateBgArchive::unpack(const QString &archivePath, const QString &folderPath,
                                                      qint64 maxEntryBytes, qint64 maxTotalBytes)
{
    Result result;
    QZipReader reader(archivePath, QIODevice::ReadOnly);
    const QZipReader::Status status = reader.status();
    const bool readable = reader.isReadable();
    result.opened = status == QZipReader::NoError && readable;
    QString firstSkipped;
    if (result.opened) {
        const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
        result.entryCount = entries.size();
        qint64 total = 0;
        for (const QZipReader::FileInfo &entry : entries) {
            QString target;
            bool take = entry.isFile && !entry.isSymLink && !entry.isDir && isAllowedEntryName(entry.filePath)
                && entry.size >= 0 && entry.size <= maxEntryBytes && total + entry.size <= maxTotalBytes
                && VYFileUtil::joinChecked(folderPath, entry.filePath, &target);
            QByteArray data;
            if (take) {
                data = reader.fileData(entry.filePath);
                // The header's size is the limit that was checked: an entry that
                // inflates to anything else is not trusted.
                take = data.size() == entry.size;
            }
            if (!take) {
                if (result.skipped++ == 0)
                    firstSkipped = entry.filePath;
                continue;
            }
            total += entry.size;
            if (VYFileUtil::writeFileAtomically(target, data))
                ++result.written;
            else
                result.writeFailed = true;
        }
    }
    reader.close();
    VY_LOG_I("status:%d,readable:%d,fileCount:%d,bExtractAll:%d", int(status), readable ? 1 : 0, result.entryCount,
             result.opened && !result.writeFailed ? 1 : 0);
    if (result.skipped > 0) {
        const QString message = QStringLiteral("animateBg zip entries skipped:%1,first:%2,archive:%3")
                                    .arg(result.skipped)
                                    .arg(firstSkipped, archivePath);
        VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
    }
    return result;
}
