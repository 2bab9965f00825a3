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

uchar byteAt(const QByteArray &bytes, int pos)
{
    return uchar(bytes.at(pos));
}
}

int VYJpegMarkers::countScans(const QByteArray &bytes, int limit)
{
    const int size = bytes.size();
    if (size < 2 || byteAt(bytes, 0) != kMarkerStart || byteAt(bytes, 1) != kSoi)
        return -1;
    int pos = 2;
    int scans = 0;
    for (;;) {
        if (pos >= size || byteAt(bytes, pos) != kMarkerStart)
            return -1;
        // Any number of 0xFF may fill the space before a marker's code.
        while (pos < size && byteAt(bytes, pos) == kMarkerStart)
            ++pos;
        if (pos >= size)
            return -1;
        const uchar code = byteAt(bytes, pos++);
        if (code == kEoi)
            return scans;
        if (code == kStuffed || code == kSoi)
            return -1;
        if (code == kTem || isRestart(code))
            continue;  // markers without a segment
        if (size - pos < 2)
            return -1;
        const int length = (byteAt(bytes, pos) << 8) | byteAt(bytes, pos + 1);
        if (length < 2 || length > size - pos)
            return -1;
        pos += length;
        if (code != kSos)
            continue;
        if (++scans > limit)
            return scans;
        pos = endOfEntropyData(bytes, pos);
        if (pos < 0)
            return -1;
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
        if (value != kStuffed && !isRestart(value))
            return code - 1;
        pos = code + 1;
    }
    return -1;
}
