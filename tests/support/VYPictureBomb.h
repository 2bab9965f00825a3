#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The CRC-32 that closes a PNG chunk, over its type and data.
quint32 vyPngCrc32(const QByteArray &typeAndData);

// A real PNG of side x side black pixels (one bit each), a few tens of KiB however
// large it claims to be: decoded whole it would take side * side * 4 bytes as a pixmap.
QByteArray vyPictureBombPng(int side);

// A real GIF of side x side pixels, bytes long, that takes Qt's GIF reader minutes to
// decode (about 30 s a MiB): after a clear code, each LZW code names the string added
// last, one longer each time, up to the longest the table holds, which every later
// code repeats; the reader goes on decoding long past the frame's last pixel.
QByteArray vyPictureBombGif(int side, int bytes);

// A real progressive JPEG of the picture, as libjpeg's own script writes it: 10 scans
// for a colour picture.
QByteArray vyProgressiveJpeg(const QImage &picture);

// A progressive JPEG of side x side pixels of one colour whose last scan is repeated
// until it has scans scans. It decodes (libjpeg warns of the repeated refinement) and
// each scan costs a pass over the whole picture, a few tens of ms at 4096 a side.
QByteArray vyManyScanJpeg(int side, int scans);

// No picture, but the marker structure of a JPEG with scans scans, laid out to catch
// a counter that miscounts: a comment holding the bytes of SOS and EOI markers, 0xFF
// fill bytes before markers, and scan data holding stuffed bytes (0xFF 0x00) and
// restart markers.
QByteArray vyJpegMarkerMaze(int scans);

// The marker segments of a JPEG as Qt writes it, each as its start and its length with
// the marker, from the first after SOI up to the first scan's header.
struct VYJpegSegment
{
    uchar code = 0;
    int start = 0;
    int length = 0;
};
QList<VYJpegSegment> vyJpegHeaderSegments(const QByteArray &jpeg);

// A real baseline JPEG of side x side pixels whose header carries empty marker segments
// (the codes in turn: 0xFE a comment, 0xE1 APP1, ...) after its SOI, as many as make
// segments segments in all, its own and its scan's included.
QByteArray vyJpegWithSegments(int side, int segments, const QByteArray &codes);
// The same picture of 64 x 64 pixels, with as many empty segments as fit in bytes
// bytes: libjpeg takes the square of their number to read its header.
QByteArray vyJpegSegmentFlood(int bytes, const QByteArray &codes);
