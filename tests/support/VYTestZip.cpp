#include "support/VYTestZip.h"

#include <array>

namespace {
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kDataDescriptor = 0x08074b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentralDirectory = 0x06054b50;
constexpr quint16 kVersion = 20;
constexpr quint16 kVersionZip64 = 45;
constexpr quint16 kFlagSizeAtEnd = 0x0008;
constexpr quint16 kDosDate = (1 << 5) | 1; // 1980-01-01
constexpr quint32 kRegularMode = 0100644;
constexpr quint32 kLinkMode = 0120777;
constexpr quint16 kZip64ExtraId = 0x0001;
// A 32-bit size field at this value says: the size is in the zip64 extra field.
constexpr quint32 kSizeInZip64 = 0xffffffffu;
constexpr quint32 kCrcPolynomial = 0xedb88320u;
// A stored block's header after a byte boundary: its first byte (BFINAL, BTYPE 00 and the
// padding), then LEN and NLEN.
constexpr int kStoredBlockHeaderBytes = 5;
// Empty blocks with the fixed codes, which inflate to nothing: BFINAL, BTYPE 01 and the
// end-of-block code, 10 bits each. Four of them fill 5 bytes; the last block ends on its
// own byte.
const QByteArray kFourEmptyBlocks = QByteArray::fromHex("0208208000");
const QByteArray kLastEmptyBlock = QByteArray::fromHex("0300");

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void put64(QByteArray &out, quint64 value)
{
    put32(out, quint32(value & 0xffffffffu));
    put32(out, quint32(value >> 32));
}

quint32 crcOf(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// The CRC register as a vector over GF(2): a matrix (one column per bit) is a linear
// step of it, so the step for n zero bytes is a power of the one for a zero bit.
using Gf2Matrix = std::array<quint32, 32>;

quint32 gf2Times(const Gf2Matrix &matrix, quint32 vector)
{
    quint32 sum = 0;
    for (int column = 0; vector != 0; ++column, vector >>= 1) {
        if (vector & 1)
            sum ^= matrix[size_t(column)];
    }
    return sum;
}

Gf2Matrix gf2Square(const Gf2Matrix &matrix)
{
    Gf2Matrix square{};
    for (size_t column = 0; column < 32; ++column)
        square[column] = gf2Times(matrix, matrix[column]);
    return square;
}

// The CRC-32 of size zero bytes, in time logarithmic in size.
quint32 crcOfZeros(qint64 size)
{
    Gf2Matrix step{}; // one zero bit
    step[0] = kCrcPolynomial;
    for (size_t column = 1; column < 32; ++column)
        step[column] = quint32(1) << (column - 1);
    for (int bit = 0; bit < 3; ++bit)
        step = gf2Square(step); // one zero byte
    quint32 crc = 0xffffffffu;
    for (quint64 left = quint64(size); left != 0; left >>= 1) {
        if (left & 1)
            crc = gf2Times(step, crc);
        step = gf2Square(step);
    }
    return crc ^ 0xffffffffu;
}

// Bits in deflate's order: fields from their lowest bit, Huffman codes from their highest.
class BitWriter
{
public:
    void field(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void zeroBits(qint64 count)
    {
        while (count > 0 && m_filled != 0) {
            bit(0);
            --count;
        }
        m_bytes.append(int(count / 8), '\0');
        for (qint64 i = 0; i < count % 8; ++i)
            bit(0);
    }
    QByteArray finish()
    {
        if (m_filled != 0)
            m_bytes.append(char(m_pending));
        m_pending = 0;
        m_filled = 0;
        return m_bytes;
    }

private:
    void bit(quint32 value)
    {
        m_pending |= quint8(value << m_filled);
        if (++m_filled == 8) {
            m_bytes.append(char(m_pending));
            m_pending = 0;
            m_filled = 0;
        }
    }

    QByteArray m_bytes;
    quint8 m_pending = 0;
    int m_filled = 0;
};

// size (at least 1) zero bytes as one dynamic-Huffman deflate block: a literal zero,
// then copies of 258 bytes at distance 1 of two bits each (the format's best ratio,
// about 1:1032), the rest as literals. Its codes: literal/length 285 "0", literal 0
// "10", end of block "11"; the single distance 1 "0".
QByteArray deflatedZeros(qint64 size)
{
    constexpr int kLongestCopy = 258;
    BitWriter out;
    out.field(1, 1); // the last block
    out.field(2, 2); // dynamic Huffman codes
    out.field(285 + 1 - 257, 5); // literal/length codes 0 .. 285
    out.field(0, 5);             // one distance code
    // Lengths of the code-length codes, in the format's order: 18 -> 1 bit, 2 and 1 -> 2 bits.
    const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    out.field(int(sizeof order / sizeof *order) - 4, 4);
    for (const int symbol : order)
        out.field(symbol == 18 ? 1 : (symbol == 1 || symbol == 2) ? 2 : 0, 3);
    // The code lengths: 0 -> 2; 1..255 none; 256 -> 2; 257..284 none; 285 -> 1; distance 0 -> 1.
    const auto lengthTwo = [&out] { out.code(3, 2); };
    const auto lengthOne = [&out] { out.code(2, 2); };
    const auto zeroRun = [&out](int count) {
        out.code(0, 1);
        out.field(quint32(count - 11), 7);
    };
    lengthTwo();
    zeroRun(138);
    zeroRun(255 - 138);
    lengthTwo();
    zeroRun(284 - 256);
    lengthOne();
    lengthOne();
    // The data.
    out.code(2, 2);
    out.zeroBits(2 * ((size - 1) / kLongestCopy));
    for (qint64 n = 0; n < (size - 1) % kLongestCopy; ++n)
        out.code(2, 2);
    out.code(3, 2);
    return out.finish();
}

struct Body
{
    QByteArray bytes; // as written into the archive
    quint32 crc = 0;
    qint64 size = 0;  // inflated
};

// Empty blocks of about size bytes in all, ending on a byte boundary.
QByteArray emptyBlocks(qint64 size)
{
    return kFourEmptyBlocks.repeated(int(size / kFourEmptyBlocks.size()));
}

// A stored block that is not the last, holding the next length bytes.
QByteArray storedBlockHeader(int length)
{
    QByteArray header(1, '\0');
    put16(header, quint32(length));
    put16(header, quint32(~length & 0xffff));
    return header;
}

Body bodyOf(const VYTestZip::Entry &entry)
{
    Body body;
    if (entry.zeroBytes > 0) {
        body.size = entry.zeroBytes;
        body.crc = crcOfZeros(entry.zeroBytes);
        body.bytes = entry.stored ? QByteArray(int(entry.zeroBytes), '\0') : deflatedZeros(entry.zeroBytes);
    } else {
        body.size = entry.data.size();
        body.crc = crcOf(entry.data);
        if (entry.stored) {
            body.bytes = entry.data;
        } else {
            // A raw deflate stream: qCompress's zlib stream without its size prefix, header and checksum.
            const QByteArray wrapped = qCompress(entry.data, 9);
            body.bytes = wrapped.mid(6, wrapped.size() - 10);
        }
    }
    if (!entry.stored && entry.emptyBlockBytes > 0)
        body.bytes.prepend(emptyBlocks(entry.emptyBlockBytes));
    return body;
}

// What the headers of one entry say.
struct Claims
{
    quint32 crc = 0;
    qint64 compressed = 0;
    qint64 inflated = 0;
    bool zip64 = false; // a size does not fit 32 bits
};

Claims claimsOf(const VYTestZip::Entry &entry, const Body &body)
{
    Claims claims;
    claims.crc = entry.wrongCrc ? ~body.crc : body.crc;
    claims.compressed = body.bytes.size();
    claims.inflated = entry.claimedSize >= 0 ? entry.claimedSize : body.size;
    claims.zip64 = claims.inflated >= kSizeInZip64 || claims.compressed >= kSizeInZip64;
    return claims;
}

// The fields that the local and the central header share, from "version needed" on;
// extraBytes is the length of the extra field that follows the name.
void putCommonFields(QByteArray &out, const VYTestZip::Entry &entry, const Claims &claims, bool local,
                     int extraBytes)
{
    const bool blank = local && entry.sizeAtEnd;
    const QByteArray name = entry.name.toUtf8();
    put16(out, claims.zip64 ? kVersionZip64 : kVersion);
    put16(out, entry.sizeAtEnd ? kFlagSizeAtEnd : 0);
    put16(out, entry.stored ? 0 : 8);
    put16(out, 0);
    put16(out, kDosDate);
    put32(out, blank ? 0 : claims.crc);
    put32(out, blank ? 0 : claims.zip64 ? kSizeInZip64 : quint32(claims.compressed));
    put32(out, blank ? 0 : claims.zip64 ? kSizeInZip64 : quint32(claims.inflated));
    put16(out, quint32(name.size()));
    put16(out, quint32(extraBytes));
}

// The zip64 extra field: the sizes (zeros in a local header that gives them at the end,
// which then makes its data descriptor a zip64 one too).
QByteArray zip64Extra(const Claims &claims, bool blank)
{
    QByteArray extra;
    if (!claims.zip64)
        return extra;
    put16(extra, kZip64ExtraId);
    put16(extra, 16);
    put64(extra, blank ? 0 : quint64(claims.inflated));
    put64(extra, blank ? 0 : quint64(claims.compressed));
    return extra;
}

QByteArray localHeader(const VYTestZip::Entry &entry, const Claims &claims)
{
    const QByteArray extra = zip64Extra(claims, entry.sizeAtEnd);
    QByteArray header;
    put32(header, kLocalHeader);
    putCommonFields(header, entry, claims, true, extra.size());
    header.append(entry.name.toUtf8());
    header.append(extra);
    return header;
}

QByteArray dataDescriptor(const Claims &claims)
{
    QByteArray descriptor;
    put32(descriptor, kDataDescriptor);
    put32(descriptor, claims.crc);
    if (claims.zip64) {
        put64(descriptor, quint64(claims.compressed));
        put64(descriptor, quint64(claims.inflated));
    } else {
        put32(descriptor, quint32(claims.compressed));
        put32(descriptor, quint32(claims.inflated));
    }
    return descriptor;
}

QByteArray centralRecord(const VYTestZip::Entry &entry, const Claims &claims, quint32 localHeaderOffset)
{
    const QByteArray extra = zip64Extra(claims, false);
    QByteArray record;
    put32(record, kCentralHeader);
    put16(record, (3 << 8) | (claims.zip64 ? kVersionZip64 : kVersion)); // made by Unix
    putCommonFields(record, entry, claims, false, extra.size());
    put16(record, 0); // comment
    put16(record, 0); // disk
    put16(record, 0); // internal attributes
    put32(record, (entry.symLink ? kLinkMode : kRegularMode) << 16);
    put32(record, localHeaderOffset);
    record.append(entry.name.toUtf8());
    record.append(extra);
    return record;
}

// The central directory of entryCount records and its end record, after the entries.
void appendDirectory(QByteArray &out, const QByteArray &central, int entryCount)
{
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, kEndOfCentralDirectory);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entryCount));
    put16(out, quint32(entryCount));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
}
}

VYTestZip::Entry VYTestZip::file(const QString &name, const QByteArray &data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

QList<VYTestZip::Entry> VYTestZip::animation(int frames, const QByteArray &tag, const QString &prefix)
{
    QList<Entry> entries{file(prefix + QStringLiteral("slogan.png"), "slogan" + tag)};
    for (int n = 1; n <= frames; ++n)
        entries.append(file(prefix + QStringLiteral("home_%1.jpg").arg(n), "frame " + QByteArray::number(n) + tag));
    return entries;
}

QByteArray VYTestZip::archive(const QList<Entry> &entries)
{
    QByteArray out;
    QByteArray central;
    for (const Entry &entry : entries) {
        const Body body = bodyOf(entry);
        const Claims claims = claimsOf(entry, body);
        central.append(centralRecord(entry, claims, quint32(out.size())));
        out.append(localHeader(entry, claims));
        out.append(body.bytes);
        if (entry.sizeAtEnd)
            out.append(dataDescriptor(claims));
    }
    appendDirectory(out, central, entries.size());
    return out;
}

QByteArray VYTestZip::overlapping(const QList<Entry> &entries, qint64 emptyBlockBytes)
{
    const QByteArray region = emptyBlocks(emptyBlockBytes) + kLastEmptyBlock;
    // From the last entry back: each one inflates to the local headers after it.
    QList<QByteArray> headers;
    QList<Claims> claims;
    QByteArray quoted;
    qint64 bodyBytes = region.size();
    for (int n = entries.size() - 1; n >= 0; --n) {
        Claims entryClaims;
        entryClaims.crc = crcOf(quoted);
        entryClaims.compressed = bodyBytes;
        entryClaims.inflated = quoted.size();
        const QByteArray header = localHeader(entries.at(n), entryClaims);
        headers.prepend(header);
        claims.prepend(entryClaims);
        quoted.prepend(header);
        bodyBytes += kStoredBlockHeaderBytes + header.size();
    }
    QByteArray out;
    QByteArray central;
    for (int n = 0; n < entries.size(); ++n) {
        central.append(centralRecord(entries.at(n), claims.at(n), quint32(out.size())));
        out.append(headers.at(n));
        if (n + 1 < entries.size())
            out.append(storedBlockHeader(headers.at(n + 1).size()));
    }
    out.append(region);
    appendDirectory(out, central, entries.size());
    return out;
}
