#include "Common/VYPictureReader.h"

#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QSet>

#include <atomic>

namespace {
QMutex g_reportedMutex;
QSet<QString> g_reportedPaths;
std::atomic<VYPictureReader::DecodeObserver> g_decodeObserver{nullptr};

QSize decodedSize(const QSize &declared, const QSize &shownSize, Qt::AspectRatioMode mode)
{
    // A very long, thin picture still keeps one pixel across.
    return declared.scaled(shownSize, mode).expandedTo(QSize(1, 1));
}
}

bool VYPictureReader::read(const QString &path, qint64 maxBytes, const QSize &shownSize, Qt::AspectRatioMode mode,
                           QImage &image, bool *tooLarge)
{
    return read(path, maxBytes, kMaxSide, shownSize, mode, image, tooLarge);
}

bool VYPictureReader::read(const QString &path, qint64 maxBytes, int maxSide, const QSize &shownSize,
                           Qt::AspectRatioMode mode, QImage &image, bool *tooLarge)
{
    image = QImage();
    if (tooLarge)
        *tooLarge = false;
    QFile file;
    if (VYPlatformOwnFile::open(file, path, maxBytes) != VYPlatformOwnFile::Ok)
        return false;
    QImageReader reader(&file);
    // The header's claim decides before any pixel is decoded: a small file can name a huge picture.
    const QSize declared = declaredSize(reader);
    if (!declared.isValid())
        return false;
    if (!isWithinLimit(declared, maxSide)) {
        if (tooLarge)
            *tooLarge = true;
        reportTooLarge(path, declared, maxSide);
        return false;
    }
    if (!shownSize.isEmpty())
        reader.setScaledSize(decodedSize(declared, shownSize, mode));
    if (const DecodeObserver observer = g_decodeObserver.load())
        observer(path);
    return reader.read(&image) && !image.isNull();
}

QPixmap VYPictureReader::readPixmap(const QString &path, qint64 maxBytes, const QSize &shownSize,
                                    Qt::AspectRatioMode mode)
{
    QImage image;
    if (!read(path, maxBytes, shownSize, mode, image))
        return QPixmap();
    return QPixmap::fromImage(image);
}

QSize VYPictureReader::declaredSize(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

bool VYPictureReader::isWithinLimit(const QSize &declared, int maxSide)
{
    return declared.width() <= maxSide && declared.height() <= maxSide;
}

void VYPictureReader::setDecodeObserver(DecodeObserver observer)
{
    g_decodeObserver.store(observer);
}

void VYPictureReader::reportTooLarge(const QString &path, const QSize &declared, int maxSide)
{
    {
        QMutexLocker locker(&g_reportedMutex);
        if (g_reportedPaths.contains(path))
            return;
        g_reportedPaths.insert(path);
    }
    const QString message = QStringLiteral("picture refused, %1x%2 is more than %3 pixels a side: %4")
                                .arg(declared.width())
                                .arg(declared.height())
                                .arg(maxSide)
                                .arg(QFileInfo(path).fileName());
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}
