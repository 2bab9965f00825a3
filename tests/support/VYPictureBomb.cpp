#include "support/VYPictureBomb.h"

#include <QtEndian>

quint32 vyPngCrc32(const QByteArray &typeAndData)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typeAndData) {
        crc ^= static_cast<unsigned char>(byte);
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
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(vyPngCrc32(typed));
}
}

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
