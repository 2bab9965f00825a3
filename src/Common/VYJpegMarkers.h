#pragma once

#include <QByteArray>

// Follows the marker segments of a JPEG held in memory as libjpeg reads them, without
// decoding it.
class VYJpegMarkers
{
public:
    struct Counts
    {
        int scans = 0;     // SOS markers
        int segments = 0;  // markers followed by a segment of their own, SOS included
    };

    // Walks the JPEG in bytes from its SOI, counting as a decoder meets them: bytes
    // between segments that start no marker are passed over (libjpeg warns and goes
    // on); the entropy-coded data after each scan's header is passed over up to the
    // next marker (a stuffed 0xFF 0x00 and the restart markers belong to it). The walk
    // ends at EOI, at the end of the data once a scan has begun (a decoder ends the
    // picture there), or one past either limit. False when the stream does not start
    // with SOI, holds a second SOI, has a segment of an impossible length, a scan before
    // any frame header, or ends (or reaches EOI) before its first scan.
    static bool walk(const QByteArray &bytes, int scanLimit, int segmentLimit, Counts &counts);

private:
    // The code of the next marker at or after pos, pos then just past it; -1 when the
    // data ends first.
    static int nextMarker(const QByteArray &bytes, int &pos);
    // The position of the 0xFF that starts the marker ending the entropy-coded data
    // that begins at pos; -1 when the data ends first.
    static int endOfEntropyData(const QByteArray &bytes, int pos);
};
