/*
 * Counts the scans and segments of an in-memory JPEG by hopping from marker to marker. walk drives
 * one position through the bytes: nextMarker finds a code and leaves the position after it, walk
 * skips the segment by its length field, and after a scan header endOfEntropyData moves on to the
 * marker that ends the scan's data. No state outlives a call; results go into the caller's Counts.
 */
#include "Common/VYJpegMarkers.h"

namespace {
constexpr uchar kMarkerStart = 0xFF;
constexpr uchar kStuffed = 0x00;
constexpr uchar kTem = 0x01;
constexpr uchar kSoi = 0xD8;
constexpr uchar kEoi = 0xD9;
constexpr uchar kSos = 0xDA;

bool isRestart(uchar code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// SOF0 to SOF15; 0xC4 (DHT), 0xC8 (JPG) and 0xCC (DAC) share the range.
bool isFrameHeader(uchar code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

uchar byteAt(const QByteArray &bytes, int pos)
{
    return uchar(bytes.at(pos));
}
}

bool VYJpegMarkers::walk(const QByteArray &bytes, int scanLimit, int segmentLimit, Counts &counts)
{
    counts = Counts();
    const int size = bytes.size();
    if (size < 2 || byteAt(bytes, 0) != kMarkerStart || byteAt(bytes, 1) != kSoi)
        return false;
    int pos = 2;
    bool framed = false;
    for (;;) {
        const int code = nextMarker(bytes, pos);
        // A decoder ends the picture where the data ends: a scan begun is shown.
        if (code < 0 || code == kEoi)
            return counts.scans > 0;
        if (code == kSoi)
            return false;
        if (code == kTem || isRestart(uchar(code)))
            continue;  // markers without a segment
        // Past a limit the walk still returns true, with that count one above the limit, so the
        // caller has to compare the counts.
        if (++counts.segments > segmentLimit)
            return true;
        if (size - pos < 2)
            return counts.scans > 0;
        // Big-endian, and it includes its own two bytes: 0x00 0x0C gives 12, so pos moves over the
        // field and ten bytes of payload.
        const int length = (byteAt(bytes, pos) << 8) | byteAt(bytes, pos + 1);
        if (length < 2)
            return false;
        if (length > size - pos)
            return counts.scans > 0;
        pos += length;
        framed = framed || isFrameHeader(uchar(code));
        if (code != kSos)
            continue;
        if (!framed)
            return false;
        if (++counts.scans > scanLimit)
            return true;
        pos = endOfEntropyData(bytes, pos);
        if (pos < 0)
            return true;
    }
}

int VYJpegMarkers::nextMarker(const QByteArray &bytes, int &pos)
{
    const int size = bytes.size();
    for (;;) {
        pos = bytes.indexOf(char(kMarkerStart), pos);
        if (pos < 0) {
            pos = size;
            return -1;
        }
        // Any number of 0xFF may fill the space before a marker's code.
        while (pos < size && byteAt(bytes, pos) == kMarkerStart)
            ++pos;
        if (pos >= size)
            return -1;
        const uchar code = byteAt(bytes, pos++);
        if (code != kStuffed)
            return code;
    }
}

int VYJpegMarkers::endOfEntropyData(const QByteArray &bytes, int pos)
{
    const int size = bytes.size();
    while ((pos = bytes.indexOf(char(kMarkerStart), pos)) >= 0) {
        int code = pos + 1;
        while (code < size && byteAt(bytes, code) == kMarkerStart)
            ++code;
        if (code >= size)
            return -1;
        const uchar value = byteAt(bytes, code);
        // For 0xFF 0xFF 0xD9 found at pos, code is pos + 2 and the result pos + 1, the last 0xFF,
        // from which nextMarker reads 0xD9 again.
        if (value != kStuffed && !isRestart(value))
            return code - 1;
        pos = code + 1;
    }
    return -1;
}
