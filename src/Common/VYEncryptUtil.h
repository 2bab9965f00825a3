#pragma once

#include <QByteArray>

class VYEncryptUtil
{
public:
    // Never a byte of UTF-8 text, and no UTF-8 byte scrambles to 0x00, 0x0A or 0x0D.
    static constexpr char kLogScrambleByte = char(0xF5);

    // out = every byte of in XORed with the log scramble byte; 0, or -1 for empty input.
    static int scrambleLogLine(QByteArray &out, const QByteArray &in);
};
