#pragma once

#include <QByteArray>

// The CRC-32 that closes a PNG chunk, over its type and data.
quint32 vyPngCrc32(const QByteArray &typeAndData);

// A real PNG of side x side black pixels (one bit each), a few tens of KiB however
// large it claims to be: decoded whole it would take side * side * 4 bytes as a pixmap.
QByteArray vyPictureBombPng(int side);
