#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// Reads a downloaded picture without trusting it. Only formats whose decoding time the
// limits below bound are decoded: PNG and JPEG, told by the file's first bytes (never by
// its name), each decoded as that format alone. Anything else, a JPEG with more scans
// than a real picture has or whose markers cannot be followed, and a picture whose
// header declares more than the side limit (kMaxSide unless the caller names a smaller
// one) are refused before any pixel is decoded, reported once per file and run as bad
// server data. The others are decoded straight at the size they are shown.
class VYPictureReader
{
public:
    static constexpr int kMaxSide = 4096;
    // Each scan of a JPEG costs a pass over the whole picture. libjpeg's own progressive
    // scripts write 10 scans for a colour picture and 18 for four channels.
    static constexpr int kMaxJpegScans = 32;

    // What check() finds.
    enum Check {
        Decodable = 0,
        Undecodable,   // a PNG or JPEG whose header declares no size
        // Refusals:
        NotPngOrJpeg,  // another format, or no picture at all
        TooManyScans,  // a JPEG of more than kMaxJpegScans scans
        BrokenJpeg,    // a JPEG whose markers cannot be followed to its end
        TooLarge,      // declares more than the side limit
    };

    // The picture at path decoded at shownSize: exactly that size with
    // Qt::IgnoreAspectRatio, the largest size that fits it with Qt::KeepAspectRatio;
    // an empty shownSize keeps the picture's own size. The file is one of our own
    // pictures of at most maxBytes bytes (VYPlatformOwnFile). False and a null image
    // when the file is missing, is not such a file, is refused or does not decode;
    // refused then tells a refusal. Any thread (a picture within the limits still takes
    // up to a few hundred milliseconds).
    static bool read(const QString &path, qint64 maxBytes, const QSize &shownSize, Qt::AspectRatioMode mode,
                     QImage &image, bool *refused = nullptr);
    // The same for a picture that may declare at most maxSide pixels a side.
    static bool read(const QString &path, qint64 maxBytes, int maxSide, const QSize &shownSize,
                     Qt::AspectRatioMode mode, QImage &image, bool *refused = nullptr);

    // Readies reader, set on a device that holds bytes (a whole file) from their start,
    // to decode them in the format their first bytes tell, and sets declared to the size
    // the picture's header declares. Reads no pixel. One of Check.
    static int check(const QByteArray &bytes, int maxSide, QImageReader &reader, QSize &declared);
    static bool isRefusal(int check) { return check >= NotPngOrJpeg; }
    // What a refusal says in its report, e.g. "5000x20 is more than 4096 pixels a side".
    static QString refusalText(int check, const QSize &declared, int maxSide);
    // Decodes the picture that check() readied reader for; path names it to the decode
    // observer.
    static bool decode(QImageReader &reader, const QString &path, QImage &image);

    // The size a picture's header declares, read without decoding a pixel: reader is set
    // to the format the first bytes of its device tell. Invalid when they tell neither
    // PNG nor JPEG, or when the header declares no size.
    static QSize declaredSize(QImageReader &reader);
    static bool isWithinLimit(const QSize &declared, int maxSide = kMaxSide);

    // Test seam: called with the file's path on the decoding thread just before a
    // picture's pixels are decoded. Null removes it.
    using DecodeObserver = void (*)(const QString &path);
    static void setDecodeObserver(DecodeObserver observer);

private:
    // "png" or "jpeg" by the first bytes; empty for anything else.
    static QByteArray formatOf(const QByteArray &head);
    static void useFormat(QImageReader &reader, const QByteArray &format);
    // Reports the refusal of the file unless it was reported before in this run.
    static void reportRefusal(const QString &path, const QString &why);
};
