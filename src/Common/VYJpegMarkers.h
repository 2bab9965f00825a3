#pragma once

#include <QByteArray>

// Follows the marker segments of a JPEG held in memory, without decoding it.
class VYJpegMarkers
{
public:
    // The scans (SOS markers) of the JPEG in bytes, from its SOI up to its EOI, counted
    // as a decoder meets them: the entropy-coded data after each scan's header is passed
    // over up to the next marker (a stuffed 0xFF 0x00 and the restart markers belong to
    // the data). Counting stops one past limit. -1 when the stream does not start with
    // SOI, a segment's length is impossible, a byte stands where a marker should, or
    // the data ends before EOI.
    static int countScans(const QByteArray &bytes, int limit);

private:
    // The position of the 0xFF that starts the marker ending the entropy-coded data
    // that begins at pos; -1 when the data ends first.
    static int endOfEntropyData(const QByteArray &bytes, int pos);
};
