#include "Common/VYMd5.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Large enough that system calls cost little, small enough that the bytes just
// read are still in the processor's cache when they are hashed (larger buffers
// measured slower).
constexpr qint64 kReadBufferSize = 64 * 1024;

// 2^63: the first double that no qint64 holds.
constexpr double kQint64Bound = 9223372036854775808.0;

inline quint32 rotateLeft(quint32 value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// The steps of RFC 1321 with their round functions in forms that need fewer
// operations, written so that b, the value the previous step has just produced,
// enters last. G's two terms share no bit, so they may be added instead of or-ed.
#define VY_MD5_STEP_F(a, b, c, d, word, s, t) \
    a += (word) + (t);                        \
    a += (d) ^ ((b) & ((c) ^ (d)));           \
    a = rotateLeft(a, s) + b;
#define VY_MD5_STEP_G(a, b, c, d, word, s, t) \
    a += (word) + (t) + (~(d) & (c));         \
    a += (d) & (b);                           \
    a = rotateLeft(a, s) + b;
#define VY_MD5_STEP_H(a, b, c, d, word, s, t) \
    a += (word) + (t);                        \
    a += ((c) ^ (d)) ^ (b);                   \
    a = rotateLeft(a, s) + b;
#define VY_MD5_STEP_I(a, b, c, d, word, s, t) \
    a += (word) + (t);                        \
    a += (c) ^ ((b) | ~(d));                  \
    a = rotateLeft(a, s) + b;

void writeDigestText(const unsigned char *digest, char *output)
{
    static const char kHexDigits[] = "0123456789abcdef";
    for (int i = 0; i < VYMd5::kDigestSize; ++i) {
        output[2 * i] = kHexDigits[digest[i] >> 4];
        output[2 * i + 1] = kHexDigits[digest[i] & 0x0f];
    }
    output[2 * VYMd5::kDigestSize] = '\0';
}

QByteArray digestText(VYMd5 &context)
{
    char text[VYMd5::kDigestTextSize];
    context.finishText(text);
    return QByteArray(text, VYMd5::kDigestTextSize - 1);
}

bool stopAsked(const VYMd5::StopRequested &stopRequested)
{
    return stopRequested && stopRequested();
}

// Feeds up to count bytes from the file's current position; stops early at the
// end of the file, on a failed read or on a stop request (false then).
bool feedBytes(QFile &file, VYMd5 &context, char *buffer, qint64 count, const VYMd5::StopRequested &stopRequested)
{
    while (count > 0) {
        if (stopAsked(stopRequested))
            return false;
        const qint64 got = file.read(buffer, qMin(count, kReadBufferSize));
        if (got <= 0)
            return true;
        context.update(buffer, static_cast<std::size_t>(got));
        count -= got;
    }
    return true;
}

struct SampleLayout
{
    qint64 blockLength = 0;
    int blockCount = 0;
    qint64 blockDistance = 0;
};

// The sampling parameters come from the remote file list: a layout is formed only
// when every step stays finite, positive and within its integer type; otherwise
// no block is read.
bool computeSampleLayout(qint64 size, qint64 sampleBlockMaxSize, double sampleNum, SampleLayout *layout)
{
    if (!(sampleNum > 0.0) || !std::isfinite(sampleNum))
        return false;
    // The size is multiplied by the reciprocal: dividing it by sampleNum directly
    // can differ in the last bit and change the sampled span.
    const double reciprocal = 1.0 / sampleNum;
    const double span = static_cast<double>(size) * reciprocal;
    if (!(span < kQint64Bound))
        return false;
    const qint64 sampledSpan = static_cast<qint64>(span);

    const double length = static_cast<double>(sampledSpan) / sampleNum;
    qint64 blockLength = sampleBlockMaxSize;
    if (length < kQint64Bound) {
        blockLength = static_cast<qint64>(length);
        if (blockLength <= 0)
            blockLength = sampledSpan;
        if (blockLength > sampleBlockMaxSize)
            blockLength = sampleBlockMaxSize;
    }
    if (sampledSpan <= 0 || blockLength <= 0)
        return false;

    const double count = std::ceil(static_cast<double>(sampledSpan) / static_cast<double>(blockLength));
    if (count > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    layout->blockLength = blockLength;
    layout->blockCount = static_cast<int>(count);
    layout->blockDistance = size / layout->blockCount;
    return true;
}

// Blocks less than a page apart are cheaper to read through than to seek between:
// the system reads whole pages anyway, and many small blocks would otherwise cost two
// system calls each. Wider gaps are skipped by seeking, as before.
constexpr qint64 kCloseGap = 4096;
constexpr qint64 kSequentialChunkSize = 1024 * 1024;

bool blocksLieClose(const SampleLayout &layout)
{
    return layout.blockLength <= kSequentialChunkSize && layout.blockDistance - layout.blockLength <= kCloseGap;
}

// Reads the file from the first block's start in large sequential chunks and feeds
// each block's bytes in block order: the same bytes, so the same digest, as seeking
// to every block. Blocks may overlap (length above distance): a refill keeps the
// bytes from the current block's start on.
bool feedCloseBlocks(QFile &file, VYMd5 &context, const SampleLayout &layout, const VYMd5::StopRequested &stopRequested)
{
    // No larger than the sampled span needs: small files are the common case.
    const qint64 span = (layout.blockCount - 1) * layout.blockDistance + layout.blockLength;
    const qint64 capacity = qMin(span, kSequentialChunkSize + layout.blockLength);
    QByteArray buffer(static_cast<int>(capacity), Qt::Uninitialized);
    qint64 bufferStart = 0; // file offset of buffer[0]
    qint64 filled = 0;
    bool atEnd = false;
    for (int i = 0; i < layout.blockCount; ++i) {
        const qint64 blockStart = i * layout.blockDistance;
        const qint64 blockEnd = blockStart + layout.blockLength;
        if (blockEnd > bufferStart + filled && !atEnd) {
            if (stopAsked(stopRequested))
                return false;
            const qint64 keepFrom = blockStart - bufferStart;
            if (keepFrom >= filled) {
                // A gap past the bytes held: skip it.
                if (blockStart != bufferStart + filled && !file.seek(blockStart))
                    atEnd = true;
                filled = 0;
            } else {
                std::memmove(buffer.data(), buffer.data() + keepFrom, static_cast<std::size_t>(filled - keepFrom));
                filled -= keepFrom;
            }
            bufferStart = blockStart;
            while (!atEnd && bufferStart + filled < blockEnd) {
                const qint64 got = file.read(buffer.data() + filled, capacity - filled);
                if (got <= 0)
                    atEnd = true;
                else
                    filled += got;
            }
        }
        const qint64 end = qMin(blockEnd, bufferStart + filled);
        if (blockStart >= bufferStart && end > blockStart)
            context.update(buffer.data() + (blockStart - bufferStart), static_cast<std::size_t>(end - blockStart));
    }
    return true;
}
}

VYMd5::VYMd5()
{
    m_state[0] = 0x67452301u;
    m_state[1] = 0xefcdab89u;
    m_state[2] = 0x98badcfeu;
    m_state[3] = 0x10325476u;
    m_bitCount[0] = 0;
    m_bitCount[1] = 0;
}

void VYMd5::update(const void *data, std::size_t length)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    const quint32 lowBefore = m_bitCount[0];
    m_bitCount[0] += static_cast<quint32>(static_cast<quint64>(length) << 3);
    if (m_bitCount[0] < lowBefore)
        ++m_bitCount[1];
    m_bitCount[1] += static_cast<quint32>(static_cast<quint64>(length) >> 29);

    if (m_blockFill > 0) {
        const std::size_t take = qMin<std::size_t>(length, sizeof(m_block) - m_blockFill);
        std::memcpy(m_block + m_blockFill, bytes, take);
        m_blockFill += take;
        bytes += take;
        length -= take;
        if (m_blockFill < sizeof(m_block))
            return;
        transform(m_block);
        m_blockFill = 0;
    }
    for (; length >= sizeof(m_block); bytes += sizeof(m_block), length -= sizeof(m_block))
        transform(bytes);
    if (length > 0) {
        std::memcpy(m_block, bytes, length);
        m_blockFill = length;
    }
}

void VYMd5::finish(unsigned char digest[kDigestSize])
{
    unsigned char lengthBytes[8];
    qToLittleEndian(m_bitCount[0], lengthBytes);
    qToLittleEndian(m_bitCount[1], lengthBytes + 4);

    // A one bit, then zero bits up to 56 bytes modulo 64, then the length.
    static const unsigned char kPadding[64] = {0x80};
    const std::size_t padLength = m_blockFill < 56 ? 56 - m_blockFill : 120 - m_blockFill;
    update(kPadding, padLength);
    update(lengthBytes, sizeof(lengthBytes));

    for (int i = 0; i < 4; ++i)
        qToLittleEndian(m_state[i], digest + 4 * i);
}

void VYMd5::finishText(char *output)
{
    unsigned char digest[kDigestSize];
    finish(digest);
    writeDigestText(digest, output);
}

void VYMd5::transform(const unsigned char *block)
{
    quint32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = qFromLittleEndian<quint32>(block + 4 * i);

    quint32 a = m_state[0];
    quint32 b = m_state[1];
    quint32 c = m_state[2];
    quint32 d = m_state[3];

    VY_MD5_STEP_F(a, b, c, d, x[0], 7, 0xd76aa478u)
    VY_MD5_STEP_F(d, a, b, c, x[1], 12, 0xe8c7b756u)
    VY_MD5_STEP_F(c, d, a, b, x[2], 17, 0x242070dbu)
    VY_MD5_STEP_F(b, c, d, a, x[3], 22, 0xc1bdceeeu)
    VY_MD5_STEP_F(a, b, c, d, x[4], 7, 0xf57c0fafu)
    VY_MD5_STEP_F(d, a, b, c, x[5], 12, 0x4787c62au)
    VY_MD5_STEP_F(c, d, a, b, x[6], 17, 0xa8304613u)
    VY_MD5_STEP_F(b, c, d, a, x[7], 22, 0xfd469501u)
    VY_MD5_STEP_F(a, b, c, d, x[8], 7, 0x698098d8u)
    VY_MD5_STEP_F(d, a, b, c, x[9], 12, 0x8b44f7afu)
    VY_MD5_STEP_F(c, d, a, b, x[10], 17, 0xffff5bb1u)
    VY_MD5_STEP_F(b, c, d, a, x[11], 22, 0x895cd7beu)
    VY_MD5_STEP_F(a, b, c, d, x[12], 7, 0x6b901122u)
    VY_MD5_STEP_F(d, a, b, c, x[13], 12, 0xfd987193u)
    VY_MD5_STEP_F(c, d, a, b, x[14], 17, 0xa679438eu)
    VY_MD5_STEP_F(b, c, d, a, x[15], 22, 0x49b40821u)

    VY_MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562u)
    VY_MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340u)
    VY_MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51u)
    VY_MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aau)
    VY_MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105du)
    VY_MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453u)
    VY_MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681u)
    VY_MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8u)
    VY_MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6u)
    VY_MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6u)
    VY_MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87u)
    VY_MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14edu)
    VY_MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905u)
    VY_MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8u)
    VY_MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9u)
    VY_MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8au)

    VY_MD5_STEP_H(a, b, c, d, x[5], 4, 0xfffa3942u)
    VY_MD5_STEP_H(d, a, b, c, x[8], 11, 0x8771f681u)
    VY_MD5_STEP_H(c, d, a, b, x[11], 16, 0x6d9d6122u)
    VY_MD5_STEP_H(b, c, d, a, x[14], 23, 0xfde5380cu)
    VY_MD5_STEP_H(a, b, c, d, x[1], 4, 0xa4beea44u)
    VY_MD5_STEP_H(d, a, b, c, x[4], 11, 0x4bdecfa9u)
    VY_MD5_STEP_H(c, d, a, b, x[7], 16, 0xf6bb4b60u)
    VY_MD5_STEP_H(b, c, d, a, x[10], 23, 0xbebfbc70u)
    VY_MD5_STEP_H(a, b, c, d, x[13], 4, 0x289b7ec6u)
    VY_MD5_STEP_H(d, a, b, c, x[0], 11, 0xeaa127fau)
    VY_MD5_STEP_H(c, d, a, b, x[3], 16, 0xd4ef3085u)
    VY_MD5_STEP_H(b, c, d, a, x[6], 23, 0x04881d05u)
    VY_MD5_STEP_H(a, b, c, d, x[9], 4, 0xd9d4d039u)
    VY_MD5_STEP_H(d, a, b, c, x[12], 11, 0xe6db99e5u)
    VY_MD5_STEP_H(c, d, a, b, x[15], 16, 0x1fa27cf8u)
    VY_MD5_STEP_H(b, c, d, a, x[2], 23, 0xc4ac5665u)

    VY_MD5_STEP_I(a, b, c, d, x[0], 6, 0xf4292244u)
    VY_MD5_STEP_I(d, a, b, c, x[7], 10, 0x432aff97u)
    VY_MD5_STEP_I(c, d, a, b, x[14], 15, 0xab9423a7u)
    VY_MD5_STEP_I(b, c, d, a, x[5], 21, 0xfc93a039u)
    VY_MD5_STEP_I(a, b, c, d, x[12], 6, 0x655b59c3u)
    VY_MD5_STEP_I(d, a, b, c, x[3], 10, 0x8f0ccc92u)
    VY_MD5_STEP_I(c, d, a, b, x[10], 15, 0xffeff47du)
    VY_MD5_STEP_I(b, c, d, a, x[1], 21, 0x85845dd1u)
    VY_MD5_STEP_I(a, b, c, d, x[8], 6, 0x6fa87e4fu)
    VY_MD5_STEP_I(d, a, b, c, x[15], 10, 0xfe2ce6e0u)
    VY_MD5_STEP_I(c, d, a, b, x[6], 15, 0xa3014314u)
    VY_MD5_STEP_I(b, c, d, a, x[13], 21, 0x4e0811a1u)
    VY_MD5_STEP_I(a, b, c, d, x[4], 6, 0xf7537e82u)
    VY_MD5_STEP_I(d, a, b, c, x[11], 10, 0xbd3af235u)
    VY_MD5_STEP_I(c, d, a, b, x[2], 15, 0x2ad7d2bbu)
    VY_MD5_STEP_I(b, c, d, a, x[9], 21, 0xeb86d391u)

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void VYMd5::stringMd5(const char *text, char *output)
{
    VYMd5 context;
    context.update(text, std::strlen(text));
    context.finishText(output);
}

int VYMd5::fileMd5(const QString &path, qint64 maxBytes, char *output, const StopRequested &stopRequested)
{
    QFile file;
    if (VYPlatformOwnFile::open(file, path, maxBytes) != VYPlatformOwnFile::Ok)
        return -1;
    return deviceMd5(file, maxBytes, output, stopRequested);
}

int VYMd5::deviceMd5(QIODevice &device, qint64 maxBytes, char *output, const StopRequested &stopRequested)
{
    VYMd5 context;
    const int status = VYPlatformOwnFile::readBlocks(
        device, maxBytes, kReadBufferSize,
        [&context](const char *data, qint64 size) {
            context.update(data, static_cast<std::size_t>(size));
            return true;
        },
        stopRequested);
    if (status != VYPlatformOwnFile::Ok)
        return -1;
    context.finishText(output);
    return 0;
}

QByteArray VYMd5::sampleFileHash(const QString &path, qint64 maxBytes, qint64 sampleBlockMaxSize, double sampleNum,
                                 const StopRequested &stopRequested)
{
    QFile file;
    if (VYPlatformOwnFile::open(file, path, maxBytes) != VYPlatformOwnFile::Ok)
        return QByteArray();
    // Never more than the size the open found, which the limit held.
    const qint64 size = file.size();
    char buffer[kReadBufferSize];
    VYMd5 context;
    if (size <= sampleBlockMaxSize) {
        if (!feedBytes(file, context, buffer, size, stopRequested))
            return QByteArray();
        return digestText(context);
    }
    SampleLayout layout;
    if (!computeSampleLayout(size, sampleBlockMaxSize, sampleNum, &layout))
        return digestText(context);
    if (blocksLieClose(layout)) {
        if (!feedCloseBlocks(file, context, layout, stopRequested))
            return QByteArray();
        return digestText(context);
    }
    for (int i = 0; i < layout.blockCount; ++i) {
        if (file.seek(i * layout.blockDistance) && !feedBytes(file, context, buffer, layout.blockLength, stopRequested))
            return QByteArray();
    }
    return digestText(context);
}
