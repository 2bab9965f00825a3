/*
 * Builds pictures in memory that cost a decoder far more than their size suggests, or whose
 * markers are awkward to scan. The PNG and GIF are put together by hand from checksummed chunks
 * and packed LZW codes. The decodable JPEGs are written by Qt first and then get scans repeated or
 * empty segments inserted into the finished bytes. Asked for fewer scans, segments or bytes than
 * the written file already has, those functions return an empty array.
 */
#include "support/VYPictureBomb.h"

#include <QBuffer>
#include <QImageWriter>
#include <QList>
#include <QtEndian>

quint32 vyPngCrc32(const QByteArray &typeAndData)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typeAndData) {
        crc ^= static_cast<unsigned char>(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    // The CRC covers type and data but the length counts the data alone: IEND has length 0 and
    // still a CRC over its four letters.
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(vyPngCrc32(typed));
}
}

// A row takes one filter byte and side bits rounded up to bytes: side 20000 gives 2501 bytes a
// row, about 50 MB of zeros, which are held in memory here before deflate shrinks them.
QByteArray vyPictureBombPng(int side)
{
    // Width, height, bit depth 1, grey, deflate, adaptive filters, no interlace.
    const QByteArray header = bigEndian(quint32(side)) + bigEndian(quint32(side)) + QByteArray("\x01\x00\x00\x00\x00", 5);
    // Each row: filter byte 0, then side bits of black.
    const QByteArray rows(qsizetype(side) * (1 + (side + 7) / 8), '\0');
    // qCompress puts the length in front of the zlib stream the PNG holds.
    const QByteArray stream = qCompress(rows, 6).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", stream) + chunk("IEND", QByteArray());
}

namespace {
QByteArray littleEndian16(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(quint16(value), bytes.data());
    return bytes;
}

// LZW codes packed as a GIF packs them: least significant bit first.
class GifCodeWriter
{
public:
    void put(int code, int width)
    {
        // New codes go above the bits still waiting, at most 7, so a 12-bit code fits easily.
        // Codes 4, 0 and 6 at 3 bits make 0x184: 0x84 goes out and one bit waits.
        m_pending |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out += char(m_pending & 0xFF);
            m_pending >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // The last partial byte is filled up with zero bits. The output is not cleared, so a
        // writer serves for one stream.
        if (m_bits > 0)
            m_out += char(m_pending & 0xFF);
        m_pending = 0;
        m_bits = 0;
        return m_out;
    }
    int size() const { return m_out.size(); }

private:
    QByteArray m_out;
    quint32 m_pending = 0;
    int m_bits = 0;
};

// The SOS segments of a JPEG, each with its entropy-coded data: from each SOS marker
// to the next SOS or to EOI.
QList<QByteArray> scansOf(const QByteArray &jpeg)
{
    QList<int> starts;
    // A plain byte search works within the entropy-coded data because a 0xFF there is followed by
    // a stuffed zero. Tables between two scans stay with the earlier one.
    for (int at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        starts << at;
    const int end = jpeg.lastIndexOf("\xFF\xD9");
    QList<QByteArray> scans;
    for (int i = 0; i < starts.size(); ++i)
        scans << jpeg.mid(starts[i], (i + 1 < starts.size() ? starts[i + 1] : end) - starts[i]);
    return scans;
}
}

QByteArray vyPictureBombGif(int side, int bytes)
{
    // Two colours: codes start 3 bits wide, 4 is the clear code and 5 the end.
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    constexpr int kLongest = 4095;
    QByteArray gif("GIF89a");
    gif += littleEndian16(side) + littleEndian16(side);
    gif += QByteArray("\x80\x00\x00", 3);               // a global table of two colours
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += QByteArray("\x2c", 1) + littleEndian16(0) + littleEndian16(0) + littleEndian16(side)
        + littleEndian16(side) + QByteArray(1, '\0');
    gif += char(2);  // the LZW minimum code size
    GifCodeWriter codes;
    int width = 3;
    codes.put(kClear, width);
    codes.put(0, width);
    // Each code is the one the reader adds next: the string before it and its first pixel.
    for (int next = kEnd + 1; next <= kLongest; ++next) {
        codes.put(next, width);
        // The width grows as soon as the next code needs another bit, in step with the reader's
        // table: 7 still goes out in 3 bits, 8 in 4. From 2048 on it stays at 12, the most GIF
        // allows.
        if (next + 1 == (1 << width) && width < 12)
            ++width;
    }
    // Code 6 stands for two pixels, 7 for three, and so on to 4091 for code 4095. Without another
    // clear code the table stays full, so each repeat costs 12 bits and yields all 4091. Only
    // packed codes count towards bytes; headers and block lengths come on top.
    while (codes.size() < bytes)
        codes.put(kLongest, 12);
    codes.put(kEnd, 12);
    const QByteArray data = codes.finish();
    // A data block states its length in one byte, hence at most 255: 600 bytes go out as 255, 255
    // and 90. The zero block after the loop ends the data, before the trailer.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif += char(block.size()) + block;
    }
    gif += QByteArray("\x00\x3b", 2);
    return gif;
}

QByteArray vyProgressiveJpeg(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    // A picture that cannot be written gives an empty array, not a partial file.
    return writer.write(picture) ? bytes : QByteArray();
}

QByteArray vyManyScanJpeg(int side, int scans)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 200));
    const QByteArray jpeg = vyProgressiveJpeg(picture);
    const QList<QByteArray> written = scansOf(jpeg);
    if (written.isEmpty() || written.size() > scans)
        return QByteArray();
    const int end = jpeg.lastIndexOf("\xFF\xD9");
    // The copies go in front of EOI: with 10 scans written and 100 wanted, the last one is added
    // 90 times.
    return jpeg.left(end) + written.last().repeated(scans - written.size()) + jpeg.mid(end);
}

namespace {
QByteArray baselineJpeg(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(qRgb(200, 90, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(picture);
    return bytes;
}

QByteArray withEmptySegments(const QByteArray &jpeg, int count, const QByteArray &codes)
{
    QByteArray round;
    for (const char code : codes)
        round += QByteArray("\xFF", 1) + code + QByteArray("\x00\x02", 2);
    // Each segment is 4 bytes, its length of 2 covering only the length field. Seven segments from
    // three codes are two full rounds and the first 4 bytes of a third.
    const QByteArray segments = round.repeated(count / codes.size()) + round.left(count % codes.size() * 4);
    // SOI must stay the first two bytes, so the segments go right behind it.
    return jpeg.left(2) + segments + jpeg.mid(2);
}
}

QList<VYJpegSegment> vyJpegHeaderSegments(const QByteArray &jpeg)
{
    QList<VYJpegSegment> segments;
    for (int at = 2; at + 4 <= jpeg.size(); at += segments.last().length) {
        // The stored length counts itself but not the marker, so 2 is added: a field of 16 means
        // 18 bytes, and a segment at 2 is followed by one at 20. The sum is at least 2, so the
        // loop moves on.
        segments.append({uchar(jpeg.at(at + 1)), at, 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2)});
        // The scan's header is the last one listed, since the data behind it has no length to step
        // over.
        if (segments.last().code == 0xDA)
            return segments;
    }
    // Reaching the end without a scan gives no segments at all, which vyJpegWithSegments takes as
    // a failure.
    return {};
}

QByteArray vyJpegWithSegments(int side, int segments, const QByteArray &codes)
{
    const QByteArray jpeg = baselineJpeg(side);
    const int own = vyJpegHeaderSegments(jpeg).size();
    if (own == 0 || own > segments || codes.isEmpty())
        return QByteArray();
    return withEmptySegments(jpeg, segments - own, codes);
}

QByteArray vyJpegSegmentFlood(int bytes, const QByteArray &codes)
{
    const QByteArray jpeg = baselineJpeg(64);
    if (codes.isEmpty() || jpeg.size() > bytes)
        return QByteArray();
    // The division rounds down, so the result may be up to 3 bytes short of the size asked for.
    return withEmptySegments(jpeg, (bytes - jpeg.size()) / 4, codes);
}

QByteArray vyJpegMarkerMaze(int scans)
{
    const char commentText[] = "\xFF\xDA\x00\x08 and \xFF\xD9 are comment text";
    // The size is passed because the text holds a zero byte, where a plain C string would end.
    const QByteArray comment(commentText, sizeof(commentText) - 1);
    QByteArray jpeg("\xFF\xD8");
    // mid(2) keeps the low two of four bytes, as a segment length has 16 bits; the 2 added is the
    // length field itself.
    jpeg += QByteArray("\xFF\xFE", 2) + bigEndian(quint32(comment.size() + 2)).mid(2) + comment;
    // A frame header of one 8x8 component, progressive.
    jpeg += QByteArray("\xFF\xFF\xFF\xC2\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15);
    const QByteArray scanHeader("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // Holds two stuffed 0xFF bytes and the restart markers D0 and D7, the second behind a fill
    // byte; none of them ends the scan.
    const QByteArray scanData("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD7\xFF\x00", 12);
    for (int i = 0; i < scans; ++i)
        jpeg += scanHeader + scanData + QByteArray("\xFF\xFF", 2);
    return jpeg + QByteArray("\xFF\xD9", 2);
}
