/*
 * Turns a picture file into a QImage at the size it is shown. The three public read() overloads
 * end in readAt(), which loads the whole file, has check() judge the bytes, asks the caller's
 * function for a shown size, and then lets decode() make the pixels. check() must run before
 * decode(), since it fixes the reader's format and fills in the declared size. The observers and
 * the set of reported paths are shared by all threads, through atomics and a mutex.
 */
#include "Common/VYPictureReader.h"

#include "Common/VYJpegMarkers.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QSet>

#include <atomic>

namespace {
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");
// SOI and the start of the marker that follows it.
const QByteArray kJpegStart("\xFF\xD8\xFF");
// Names in the form QImageReader::setFormat() takes; check() also compares with kJpeg to know
// whether there are markers to count.
const QByteArray kPng("png");
const QByteArray kJpeg("jpeg");

QMutex g_reportedMutex;
// Guarded by g_reportedMutex. Nothing is taken out, so a path once reported stays quiet until the
// process ends.
QSet<QString> g_reportedPaths;
std::atomic<VYPictureReader::DecodeObserver> g_decodeObserver{nullptr};
std::atomic<VYPictureReader::CheckObserver> g_checkObserver{nullptr};

// 4000x1000 shown in 200x200 with Qt::KeepAspectRatio gives 200x50. 4096x1 shown in 100x100 scales
// to 100x0, which expandedTo() lifts to 100x1.
QSize decodedSize(const QSize &declared, const QSize &shownSize, Qt::AspectRatioMode mode)
{
    // A very long, thin picture still keeps one pixel across.
    return declared.scaled(shownSize, mode).expandedTo(QSize(1, 1));
}
}

bool VYPictureReader::read(const QString &path, qint64 maxBytes, const QSize &shownSize, Qt::AspectRatioMode mode,
                           QImage &image, bool *refused)
{
    return read(path, maxBytes, kMaxSide, shownSize, mode, image, refused);
}

bool VYPictureReader::read(const QString &path, qint64 maxBytes, int maxSide, const QSize &shownSize,
                           Qt::AspectRatioMode mode, QImage &image, bool *refused)
{
    return readAt(path, maxBytes, maxSide, [&shownSize](const QSize &) { return shownSize; }, mode, image, refused);
}

bool VYPictureReader::read(const QString &path, qint64 maxBytes, const ShownSizeFor &shownSizeFor,
                           Qt::AspectRatioMode mode, QImage &image, bool *refused)
{
    return readAt(path, maxBytes, kMaxSide, shownSizeFor, mode, image, refused);
}

bool VYPictureReader::readAt(const QString &path, qint64 maxBytes, int maxSide, const ShownSizeFor &shownSizeFor,
                             Qt::AspectRatioMode mode, QImage &image, bool *refused)
{
    // Cleared first, so that the early returns below leave a null image.
    image = QImage();
    if (refused)
        *refused = false;
    QByteArray bytes;
    if (VYPlatformOwnFile::read(path, maxBytes, bytes) != VYPlatformOwnFile::Ok)
        return false;
    // The reader draws on buffer, and buffer on bytes, so both must outlive decode(). The bytes
    // checked are thus the bytes decoded, even if the file changes meanwhile.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize declared;
    const int checked = check(bytes, maxSide, reader, declared);
    if (isRefusal(checked)) {
        if (refused)
            *refused = true;
        reportRefusal(path, refusalText(checked, declared, maxSide));
        return false;
    }
    // Undecodable ends here: a plain failure, with refused left false and no report.
    if (checked != Decodable)
        return false;
    // The scaled size acts on the coming read, so it has to be set before decode().
    const QSize shownSize = shownSizeFor(declared);
    if (!shownSize.isEmpty())
        reader.setScaledSize(decodedSize(declared, shownSize, mode));
    return decode(reader, path, image);
}

int VYPictureReader::check(const QByteArray &bytes, int maxSide, QImageReader &reader, QSize &declared)
{
    // Loaded once into a local, so that clearing the observer on another thread cannot null it
    // between the test and the call.
    if (const CheckObserver observer = g_checkObserver.load())
        observer();
    declared = QSize();
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return NotPngOrJpeg;
    // The segments and scans are counted before the decoder sees a byte: it would pay
    // for each.
    if (format == kJpeg) {
        const int markers = checkJpegMarkers(bytes);
        if (markers != Decodable)
            return markers;
    }
    // The format must be fixed before size() is asked, because that call already sets a decoder to
    // work on the header.
    useFormat(reader, format);
    // The header's claim decides before any pixel is decoded: a small file can name a huge picture.
    declared = reader.size();
    if (!declared.isValid())
        return Undecodable;
    return isWithinLimit(declared, maxSide) ? Decodable : TooLarge;
}

int VYPictureReader::checkJpegMarkers(const QByteArray &bytes)
{
    VYJpegMarkers::Counts counts;
    if (!VYJpegMarkers::walk(bytes, kMaxJpegScans, kMaxJpegSegments, counts))
        return BrokenJpeg;
    // The limits themselves still pass: 32 scans decode, 33 are refused. A file over both limits
    // is named for its segments.
    if (counts.segments > kMaxJpegSegments)
        return TooManySegments;
    if (counts.scans > kMaxJpegScans)
        return TooManyScans;
    return Decodable;
}

QString VYPictureReader::refusalText(int check, const QSize &declared, int maxSide)
{
    switch (check) {
    case NotPngOrJpeg:
        return QStringLiteral("not a PNG or JPEG");
    case TooManyScans:
        return QStringLiteral("a JPEG of more than %1 scans").arg(kMaxJpegScans);
    case TooManySegments:
        return QStringLiteral("a JPEG of more than %1 marker segments").arg(kMaxJpegSegments);
    case BrokenJpeg:
        return QStringLiteral("a JPEG whose markers cannot be followed");
    case TooLarge:
        return QStringLiteral("%1x%2 is more than %3 pixels a side")
            .arg(declared.width())
            .arg(declared.height())
            .arg(maxSide);
    // Decodable and Undecodable are no refusals and have no text.
    default:
        return QString();
    }
}

bool VYPictureReader::decode(QImageReader &reader, const QString &path, QImage &image)
{
    if (const DecodeObserver observer = g_decodeObserver.load())
        observer(path);
    // A failed read can leave part of a picture behind.
    if (reader.read(&image) && !image.isNull())
        return true;
    image = QImage();
    return false;
}

bool VYPictureReader::isWithinLimit(const QSize &declared, int maxSide)
{
    // Both sides count and the limit is inclusive: 4096x4096 passes at the default, 4097x1 does
    // not.
    return declared.width() <= maxSide && declared.height() <= maxSide;
}

void VYPictureReader::setDecodeObserver(DecodeObserver observer)
{
    g_decodeObserver.store(observer);
}

void VYPictureReader::setCheckObserver(CheckObserver observer)
{
    g_checkObserver.store(observer);
}

QByteArray VYPictureReader::formatOf(const QByteArray &head)
{
    // Bytes shorter than a signature match neither, so an empty file ends as NotPngOrJpeg.
    if (head.startsWith(kPngSignature))
        return kPng;
    if (head.startsWith(kJpegStart))
        return kJpeg;
    return QByteArray();
}

// The reader asks no other decoder, whatever the content or the file's name.
void VYPictureReader::useFormat(QImageReader &reader, const QByteArray &format)
{
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(format);
}

void VYPictureReader::reportRefusal(const QString &path, const QString &why)
{
    {
        // The path is entered before the report is sent, so two threads refusing the same file
        // send one report. The lock ends with this block and is not held while reporting.
        QMutexLocker locker(&g_reportedMutex);
        if (g_reportedPaths.contains(path))
            return;
        g_reportedPaths.insert(path);
    }
    const QString message = QStringLiteral("picture refused, %1: %2").arg(why, QFileInfo(path).fileName());
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}
