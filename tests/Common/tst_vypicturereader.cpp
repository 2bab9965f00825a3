/*
 * Runs VYPictureReader::read over sound, damaged, oversized and deliberately slow pictures and
 * checks the image, the refusal flag and the report sent. Test data is built in memory and written
 * to a new file for each picture, since a refusal is reported once per file. A VYTrackCapture is
 * created before the read and asked afterwards for the events of kServerError. Where a refusal
 * must come before any decoding, a VYDecodeCount has to stay at zero.
 */
#include "Common/VYPictureReader.h"
#include "support/VYDecodeCount.h"
#include "support/VYHangWatchdog.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

namespace {
// Four times the larger limit below, so the tests meet the limits on sides, scans and segments and
// not the one on bytes.
constexpr qint64 kAnyBytes = 64 * 1024 * 1024;
// The byte limits of a strip icon and of any other picture.
constexpr int kIconBytes = 4 * 1024 * 1024;
constexpr int kPictureBytes = 16 * 1024 * 1024;
// The event id under which the tests look up the reports of refused pictures.
constexpr int kServerError = 90002;
// Empty segments: comments, APP1 (Exif, XMP), APP2 (colour profiles), APP13.
const QByteArray kComments("\xFE", 1);
const QByteArray kApp1("\xE1", 1);
// Each byte is the code that follows 0xFF in a JPEG marker. The explicit length says how many
// codes the array holds.
const QByteArray kMixed("\xFE\xE1\xE2\xED", 4);

QByteArray pngOf(const QSize &size)
{
    return vyPngBytes(size, qRgb(10, 120, 200));
}

// Each channel follows its own pattern, so a wrong scan, row or channel changes the picture where
// a flat colour could hide it. Pixel (40, 10) gets red 280 % 256 = 24, green 30 and blue 40 ^ 10 =
// 34.
QImage drawnPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x ^ y) % 256));
    }
    return picture;
}

// The buffer writes straight into bytes, so the array is filled once save() returns. It stays
// empty if the encoder writes nothing.
QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// The header segment of code (0xE0 APP0, 0xC0 the frame header, ...); its length is 0
// when the JPEG has none.
VYJpegSegment segmentOf(const QByteArray &jpeg, uchar code)
{
    // The first match wins, which matters for codes that can occur more than once, such as the
    // quantization tables (0xDB).
    for (const VYJpegSegment &segment : vyJpegHeaderSegments(jpeg)) {
        if (segment.code == code)
            return segment;
    }
    return {};
}

// The array is taken by value, so the caller's JPEG stays whole. A missing segment gives an empty
// array instead of an unchanged JPEG that would pass for a modified one.
QByteArray withoutSegment(QByteArray jpeg, uchar code)
{
    const VYJpegSegment segment = segmentOf(jpeg, code);
    return segment.length == 0 ? QByteArray() : jpeg.remove(segment.start, segment.length);
}

QByteArray withByteAfterSegment(QByteArray jpeg, uchar code, char byte)
{
    const VYJpegSegment segment = segmentOf(jpeg, code);
    // The byte lands where the next marker would start: after a segment at offset 2 with length 18
    // it goes to offset 20 and pushes the rest back by one.
    return segment.length == 0 ? QByteArray() : jpeg.insert(segment.start + segment.length, byte);
}
}

class TstVYPictureReader : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    // Raised before each use, so no two pictures of a run share a path. With a reused path, an
    // earlier refusal could keep a later one from being reported.
    int m_fileNumber = 0;

    // Returns an empty path if the file could not be written. The name ends in ".png" whatever the
    // bytes are, so the suffix cannot tell the reader the format.
    QString writePicture(const QByteArray &bytes)
    {
        const QString path = m_roots.root() + QStringLiteral("/picture%1.png").arg(++m_fileNumber);
        return vyWriteTestFile(path, bytes) ? path : QString();
    }

private slots:
    // A picture is decoded at the size it is shown; one that declares more than the
    // limit (4096 pixels a side unless the caller names a smaller one) is refused before
    // any pixel is decoded, whatever its file size. Only PNG and JPEG are decoded, told
    // by their first bytes (every file here is named ".png"); a JPEG's scans are counted
    // from its markers first.
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shownSize");
        // Stored as an int and cast back to Qt::AspectRatioMode in read().
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("maxSide");  // 0: the reader's own limit
        // An invalid size means that read() must return false and leave no image.
        QTest::addColumn<QSize>("decodedSize");
        // Also empty for pictures that fail to decode without being refused, so failure and
        // refusal are checked separately.
        QTest::addColumn<QString>("report");  // the refusal's "more than ..." part, or empty
        const int keep = Qt::KeepAspectRatio;
        // 56 x 28 is halved to fit 28 x 28, which gives 28 x 14.
        QTest::newRow("icon keeps its aspect") << pngOf(QSize(56, 28)) << QSize(28, 28) << keep << 0 << QSize(28, 14)
                                               << "";
        QTest::newRow("small icon grows to the icon") << pngOf(QSize(14, 14)) << QSize(28, 28) << keep << 0
                                                      << QSize(28, 28) << "";
        // The height scales to 28 / 4096, far below one pixel, and must be kept at 1, since an
        // image of height 0 would be null.
        QTest::newRow("thin picture keeps a pixel") << pngOf(QSize(4096, 1)) << QSize(28, 28) << keep << 0
                                                    << QSize(28, 1) << "";
        QTest::newRow("banner stretched") << pngOf(QSize(100, 100)) << QSize(454, 240)
                                          << int(Qt::IgnoreAspectRatio) << 0 << QSize(454, 240) << "";
        QTest::newRow("no shown size keeps its own") << pngOf(QSize(30, 20)) << QSize() << keep << 0 << QSize(30, 20)
                                                     << "";
        QTest::newRow("4096 a side is the most") << vyPictureBombPng(4096) << QSize(128, 128) << keep << 0
                                                 << QSize(128, 128) << "";
        // One side past the limit is enough, however few pixels the picture has: this one holds
        // 4097.
        QTest::newRow("4097 high refused") << pngOf(QSize(1, 4097)) << QSize(28, 28) << keep << 0 << QSize()
                                           << "more than 4096 pixels a side";
        QTest::newRow("16384 square in a small file refused") << vyPictureBombPng(16384) << QSize(28, 28) << keep << 0
                                                              << QSize() << "more than 4096 pixels a side";
        // A limit other than 0 selects the overload that takes maxSide. A side equal to the limit
        // still loads, as with 4096 above.
        QTest::newRow("at a smaller limit") << vyPictureBombPng(1024) << QSize(128, 128) << keep << 1024
                                            << QSize(128, 128) << "";
        QTest::newRow("past a smaller limit refused") << pngOf(QSize(1025, 1)) << QSize(28, 28) << keep << 1024
                                                      << QSize() << "more than 1024 pixels a side";
        QTest::newRow("baseline JPEG") << encoded(drawnPicture(QSize(64, 32)), "JPG") << QSize(28, 28) << keep << 0
                                       << QSize(28, 14) << "";
        QTest::newRow("progressive JPEG") << vyProgressiveJpeg(drawnPicture(QSize(300, 200))) << QSize(30, 30) << keep
                                          << 0 << QSize(30, 20) << "";
        QTest::newRow("JPEG of the most scans") << vyManyScanJpeg(64, VYPictureReader::kMaxJpegScans) << QSize(28, 28)
                                                << keep << 0 << QSize(28, 28) << "";
        QTest::newRow("JPEG of a scan more refused")
            << vyManyScanJpeg(64, VYPictureReader::kMaxJpegScans + 1) << QSize(28, 28) << keep << 0 << QSize()
            << "a JPEG of more than 32 scans";
        // No picture: it does not decode, but it is not refused for its scans either.
        QTest::newRow("markers of the most scans") << vyJpegMarkerMaze(VYPictureReader::kMaxJpegScans)
                                                   << QSize(28, 28) << keep << 0 << QSize() << "";
        QTest::newRow("markers of a scan more refused")
            << vyJpegMarkerMaze(VYPictureReader::kMaxJpegScans + 1) << QSize(28, 28) << keep << 0 << QSize()
            << "a JPEG of more than 32 scans";
        // The bound is inclusive: this many segments still decode, and the next row adds one more.
        QTest::newRow("JPEG of the most marker segments")
            << vyJpegWithSegments(64, VYPictureReader::kMaxJpegSegments, kMixed) << QSize(28, 28) << keep << 0
            << QSize(28, 28) << "";
        QTest::newRow("JPEG of a marker segment more refused")
            << vyJpegWithSegments(64, VYPictureReader::kMaxJpegSegments + 1, kMixed) << QSize(28, 28) << keep << 0
            << QSize() << "a JPEG of more than 1024 marker segments";
        const QByteArray baseline = encoded(drawnPicture(QSize(64, 64)), "JPG");
        // FF DA starts a scan. Keeping 6 bytes from there leaves the marker, its two length bytes
        // and two bytes of the scan header, so the data ends before any scan data.
        QTest::newRow("JPEG that ends before its first scan refused")
            << baseline.left(baseline.indexOf("\xFF\xDA") + 6) << QSize(28, 28) << keep << 0 << QSize()
            << "a JPEG whose markers cannot be followed";
        // 0xC0 is the baseline frame header, which holds the picture's size. The remaining markers
        // are intact, so its absence alone must cause the refusal.
        QTest::newRow("JPEG without a frame header refused")
            << withoutSegment(baseline, 0xC0) << QSize(28, 28) << keep << 0 << QSize()
            << "a JPEG whose markers cannot be followed";
        // FF D8 opens the file, FF FE 00 04 "ab" is a comment whose length counts its own two
        // bytes, "!" is the stray byte and FF D9 ends it: 11 bytes. The length is given because of
        // the zero byte. The literal is split because "ab" would otherwise be read as further hex
        // digits of \x04.
        QTest::newRow("JPEG of a comment and a stray byte, no scan, refused")
            << QByteArray("\xFF\xD8\xFF\xFE\x00\x04" "ab!\xFF\xD9", 11) << QSize(28, 28) << keep << 0 << QSize()
            << "a JPEG whose markers cannot be followed";
        QTest::newRow("GIF refused") << vyPictureBombGif(16, 1024) << QSize(28, 28) << keep << 0 << QSize()
                                     << "not a PNG or JPEG";
        // Qt can decode BMP, so this shows that the format itself is refused and not just data
        // that fails to decode.
        QTest::newRow("BMP refused") << encoded(drawnPicture(QSize(16, 16)), "BMP") << QSize(28, 28) << keep << 0
                                     << QSize() << "not a PNG or JPEG";
        QTest::newRow("not a picture refused") << QByteArray("<html>404</html>") << QSize(28, 28) << keep << 0
                                               << QSize() << "not a PNG or JPEG";
        QTest::newRow("empty file refused") << QByteArray() << QSize(28, 28) << keep << 0 << QSize()
                                            << "not a PNG or JPEG";
        // 20 bytes hold the signature, the chunk length, "IHDR" and the width, but no height. The
        // first bytes say PNG, so it is not refused, yet it cannot be decoded.
        QTest::newRow("PNG cut in its header") << pngOf(QSize(64, 64)).left(20) << QSize(28, 28) << keep << 0
                                               << QSize() << "";
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shownSize);
        QFETCH(int, mode);
        QFETCH(int, maxSide);
        QFETCH(QSize, decodedSize);
        QFETCH(QString, report);
        const QString path = writePicture(bytes);
        QVERIFY(!path.isEmpty());
        VYTrackCapture tracks;
        VYDecodeCount decodes;
        // Starts as a valid image, so the null check after a failed read passes only if read()
        // cleared it.
        QImage image(1, 1, QImage::Format_RGB32);
        const bool loads = decodedSize.isValid();
        // Starts as the opposite of the expected value, so read() has to set it in both cases.
        bool refused = !report.isEmpty();
        if (maxSide == 0) {
            QCOMPARE(VYPictureReader::read(path, kAnyBytes, shownSize, Qt::AspectRatioMode(mode), image, &refused),
                     loads);
        } else {
            QCOMPARE(VYPictureReader::read(path, kAnyBytes, maxSide, shownSize, Qt::AspectRatioMode(mode), image,
                                           &refused),
                     loads);
        }
        QCOMPARE(image.isNull(), !loads);
        if (loads)
            QCOMPARE(image.size(), decodedSize);
        QCOMPARE(refused, !report.isEmpty());
        const QList<QJsonObject> sent = tracks.events(kServerError);
        // A refusal sends exactly one event. A picture that loads, or merely fails to decode,
        // sends none.
        QCOMPARE(sent.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty()) {
            QVERIFY2(sent[0].value("msg").toString().contains(report), qPrintable(sent[0].value("msg").toString()));
            QVERIFY(sent[0].value("msg").toString().endsWith(QFileInfo(path).fileName()));
            // Holds for refused pictures only: the decision must come from the header or the
            // markers.
            QCOMPARE(decodes.decodes(), 0);
        }
    }

    // JPEGs a little damaged, as real ones are, are decoded as libjpeg decodes them (it
    // warns and goes on): the data ending inside or after a scan ends the picture, and
    // bytes between segments that start no marker are passed over.
    void damagedJpegsDecodeAsLibjpegDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QImage picture = drawnPicture(QSize(300, 200));
        const QByteArray progressive = vyProgressiveJpeg(picture);
        // Makes sure that the two bytes chopped off in the next row are the end marker and nothing
        // else.
        QVERIFY(progressive.endsWith("\xFF\xD9"));
        QTest::newRow("progressive JPEG without its EOI") << progressive.chopped(2);
        QTest::newRow("progressive JPEG cut in a scan") << progressive.left(progressive.size() * 3 / 4);
        // Removes the two bytes of the end marker and the last 38 bytes before it, so the final
        // part of the picture has no data.
        QTest::newRow("baseline JPEG cut in its scan") << encoded(picture, "JPG").chopped(40);
        QTest::newRow("stray zero after APP0") << withByteAfterSegment(progressive, 0xE0, '\0');
        // The byte goes in after the first quantization table. It is not 0xFF, so it cannot be
        // taken for the start of a marker.
        QTest::newRow("stray bytes between tables") << withByteAfterSegment(encoded(picture, "JPG"), 0xDB, 'x');
    }

    void damagedJpegsDecodeAsLibjpegDoes()
    {
        QFETCH(QByteArray, bytes);
        // The segment helpers return an empty array when the segment is missing, so a row that was
        // never damaged as intended fails here.
        QVERIFY(!bytes.isEmpty());
        QBuffer buffer(&bytes);
        QImageReader plain(&buffer);
        // Qt's own reader sets the expected picture, including whatever it puts in place of the
        // lost data.
        const QImage expected = plain.read();
        QVERIFY(!expected.isNull());

        const QString path = writePicture(bytes);
        VYTrackCapture tracks;
        QImage image;
        bool refused = true;
        // Without a shown size nothing is scaled, so the two images can be compared pixel by
        // pixel.
        QVERIFY(VYPictureReader::read(path, kAnyBytes, QSize(), Qt::KeepAspectRatio, image, &refused));
        QVERIFY(!refused);
        QCOMPARE(image, expected);
        QCOMPARE(tracks.events(kServerError).size(), 0);
    }

    // Pictures that would take Qt's decoders minutes within every size limit are
    // refused at once: a GIF of LZW codes that repeat the longest string (16 and 1024
    // pixels a side alike), a JPEG of thousands of small scans over 4096 x 4096 pixels,
    // a JPEG of a million empty segments.
    void slowPicturesRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("report");
        QTest::newRow("GIF of 16 x 16") << vyPictureBombGif(16, 1024 * 1024) << "not a PNG or JPEG";
        QTest::newRow("GIF of 1024 x 1024") << vyPictureBombGif(1024, 1024 * 1024) << "not a PNG or JPEG";
        // 4096 pixels a side is still allowed, so the number of scans has to be what refuses this
        // picture.
        QTest::newRow("JPEG of 2000 scans") << vyManyScanJpeg(4096, 2000) << "a JPEG of more than 32 scans";
        // libjpeg walks the list of kept segments for each new one.
        const QString segments = QStringLiteral("a JPEG of more than 1024 marker segments");
        // An empty segment takes 4 bytes (FF, the code and a length of 2), so 4 MiB has room for
        // about a million and 16 MiB for about four million.
        QTest::newRow("comments at the icon limit") << vyJpegSegmentFlood(kIconBytes, kComments) << segments;
        QTest::newRow("APP1 at the icon limit") << vyJpegSegmentFlood(kIconBytes, kApp1) << segments;
        QTest::newRow("mixed at the icon limit") << vyJpegSegmentFlood(kIconBytes, kMixed) << segments;
        QTest::newRow("comments at the picture limit") << vyJpegSegmentFlood(kPictureBytes, kComments) << segments;
        QTest::newRow("APP1 at the picture limit") << vyJpegSegmentFlood(kPictureBytes, kApp1) << segments;
        QTest::newRow("mixed at the picture limit") << vyJpegSegmentFlood(kPictureBytes, kMixed) << segments;
    }

    void slowPicturesRefusedAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, report);
        QVERIFY(!bytes.isEmpty());
        const QString path = writePicture(bytes);
        VYTrackCapture tracks;
        VYDecodeCount decodes;
        QImage image;
        // Starts false, so the check after the read shows that read() reported the refusal through
        // this flag.
        bool refused = false;
        {
            // Far above the few milliseconds a refusal takes, far below a decode.
            const VYHangWatchdog watchdog(QTest::currentDataTag(), 5000);
            // The inner braces end the watchdog's life right after the read, so the checks that
            // follow are not timed.
            QVERIFY(!VYPictureReader::read(path, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image, &refused));
        }
        QVERIFY(refused);
        QCOMPARE(decodes.decodes(), 0);
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), 1);
        // The whole message is compared, so its wording and the file name at its end are fixed
        // here.
        QCOMPARE(sent[0].value("msg").toString(),
                 QStringLiteral("picture refused, %1: %2").arg(report, QFileInfo(path).fileName()));
    }

    // However often a refused picture is read, it is reported once; another is reported
    // too, whatever refused it.
    void refusalReportedOncePerFile()
    {
        const QByteArray bomb = vyPictureBombPng(16384);
        const QString first = writePicture(bomb);
        // The same bytes under another name: the report is kept apart by file and not by content.
        const QString second = writePicture(bomb);
        const QString gif = writePicture(vyPictureBombGif(16, 1024));
        VYTrackCapture tracks;
        QImage image;
        // Alternating two files over three rounds shows that more than the last refused file is
        // remembered. With the read after the loop, 7 reads give 3 reports.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!VYPictureReader::read(first, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image));
            QVERIFY(!VYPictureReader::read(gif, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image));
        }
        QVERIFY(!VYPictureReader::read(second, kAnyBytes, QSize(28, 28), Qt::KeepAspectRatio, image));
        const QList<QJsonObject> sent = tracks.events(kServerError);
        QCOMPARE(sent.size(), 3);
        // The reports arrive in the order of first refusal: first, gif, second. For a picture that
        // is too large, the message gives its declared size.
        QCOMPARE(sent[0].value("msg").toString(),
                 QStringLiteral("picture refused, 16384x16384 is more than 4096 pixels a side: ")
                     + QFileInfo(first).fileName());
        QCOMPARE(sent[1].value("msg").toString(),
                 QStringLiteral("picture refused, not a PNG or JPEG: ") + QFileInfo(gif).fileName());
        QVERIFY(sent[2].value("msg").toString().endsWith(QFileInfo(second).fileName()));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TstVYPictureReader)
#include "tst_vypicturereader.moc"
