#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QImageReader;

// Reads a downloaded picture without trusting it. Only formats whose decoding time the
// limits below bound are decoded: PNG and JPEG, told by the file's first bytes (never by
// its name), each decoded as that format alone. Anything else, a JPEG with more scans
// or marker segments than a real picture has or whose markers cannot be followed, and a
// picture whose header declares more than the side limit (kMaxSide unless the caller
// names a smaller one) are refused before even its header is read by a decoder,
// reported once per file and run as bad server data. The others are decoded straight
// at the size they are shown.
class VYPictureReader
{
public:
    static constexpr int kMaxSide = 4096;
    // Each scan of a JPEG costs a pass over the whole picture. libjpeg's own progressive
    // scripts write 10 scans for a colour picture and 18 for four channels.
    static constexpr int kMaxJpegScans = 32;
    // libjpeg keeps the comment and APP1/APP2 segments Qt asks for in a list it walks
    // for each new one: reading a header costs the square of their number. Real
    // pictures carry tens; a large colour profile or extended XMP a few hundred.
    static constexpr int kMaxJpegSegments = 1024;

    // What check() finds.
    enum Check {
        Decodable = 0,
        Undecodable,   // a PNG or JPEG whose header declares no size
        // Refusals:
        NotPngOrJpeg,  // another format, or no picture at all
        TooManyScans,  // a JPEG of more than kMaxJpegScans scans
        TooManySegments,  // a JPEG of more than kMaxJpegSegments marker segments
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
    // The same, decoded at the size shownSizeFor gives for the size the header declares.
    using ShownSizeFor = std::function<QSize(const QSize &declared)>;
    static bool read(const QString &path, qint64 maxBytes, const ShownSizeFor &shownSizeFor,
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

    static bool isWithinLimit(const QSize &declared, int maxSide = kMaxSide);

    // Test seam: called with the file's path on the decoding thread just before a
    // picture's pixels are decoded. Null removes it.
    using DecodeObserver = void (*)(const QString &path);
    static void setDecodeObserver(DecodeObserver observer);
    // Test seam: called on the checking thread as check() begins, before a decoder reads
    // the header. Null removes it.
    using CheckObserver = void (*)();
    static void setCheckObserver(CheckObserver observer);

private:
    static bool readAt(const QString &path, qint64 maxBytes, int maxSide, const ShownSizeFor &shownSizeFor,
                       Qt::AspectRatioMode mode, QImage &image, bool *refused);
    // One of Check for the marker segments of a JPEG.
    static int checkJpegMarkers(const QByteArray &bytes);
    // "png" or "jpeg" by the first bytes; empty for anything else.
    static QByteArray formatOf(const QByteArray &head);
    static void useFormat(QImageReader &reader, const QByteArray &format);
    // Reports the refusal of the file unless it was reported before in this run.
    static void reportRefusal(const QString &path, const QString &why);
};
