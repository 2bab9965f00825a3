#pragma once

#include <QByteArray>

class VYEncryptUtil
{
public:
    static constexpr char kLogScrambleByte = char(0xA5);

    // out = every byte of in XORed with the log scramble byte; 0, or -1 for empty input.
    static int scrambleLogLine(QByteArray &out, const QByteArray &in);
};
