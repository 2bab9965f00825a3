#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QImageReader;

// Reads a downloaded picture without trusting it: the size its header declares is
// read before any pixel is decoded, a picture larger than the limit on either side
// (kMaxSide unless the caller names a smaller one) is refused (reported once per file
// and run as bad server data), and the others are decoded straight at the size they
// are shown.
class VYPictureReader
{
public:
    static constexpr int kMaxSide = 4096;

    // The picture at path decoded at shownSize: exactly that size with
    // Qt::IgnoreAspectRatio, the largest size that fits it with Qt::KeepAspectRatio;
    // an empty shownSize keeps the picture's own size. The file is one of our own
    // pictures of at most maxBytes bytes (VYPlatformOwnFile). False and a null image
    // when the file is missing, is not such a file, is refused or does not decode;
    // tooLarge then tells a refusal for its declared size. Any thread.
    static bool read(const QString &path, qint64 maxBytes, const QSize &shownSize, Qt::AspectRatioMode mode,
                     QImage &image, bool *tooLarge = nullptr);
    // The same for a picture that may declare at most maxSide pixels a side.
    static bool read(const QString &path, qint64 maxBytes, int maxSide, const QSize &shownSize,
                     Qt::AspectRatioMode mode, QImage &image, bool *tooLarge = nullptr);
    // The same as a pixmap, null when refused. GUI thread.
    static QPixmap readPixmap(const QString &path, qint64 maxBytes, const QSize &shownSize,
                              Qt::AspectRatioMode mode);
    // The size the picture's header declares, read without decoding a pixel; invalid
    // when it declares none.
    static QSize declaredSize(QImageReader &reader);
    static bool isWithinLimit(const QSize &declared, int maxSide = kMaxSide);

    // Test seam: called with the file's path on the decoding thread just before a
    // picture's pixels are decoded. Null removes it.
    using DecodeObserver = void (*)(const QString &path);
    static void setDecodeObserver(DecodeObserver observer);

private:
    // Reports the refusal of the file unless it was reported before in this run.
    static void reportTooLarge(const QString &path, const QSize &declared, int maxSide);
};
