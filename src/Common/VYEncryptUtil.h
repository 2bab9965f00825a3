#pragma once

#include <QByteArray>

class VYEncryptUtil
{
public:
    // Never a byte of UTF-8 text, and no UTF-8 byte scrambles to 0x00, 0x0A or 0x0D.
    static constexpr char kLogScrambleByte = char(0xF5);
    // Used only for the preference file. The scrambling hides the preferences from a
    // casual reader; it is not a protection and the file holds nothing secret.
    static constexpr char kPreferenceScrambleByte = char(0x3C);

    // out = every byte of in XORed with the log scramble byte; 0, or -1 for empty input.
    static int scrambleLogLine(QByteArray &out, const QByteArray &in);

    // out = standard Base64 (with padding) of every byte of in XORed with the
    // preference scramble byte; out is cleared first; -1 for null or empty input.
    static int scramblePreference(QByteArray &out, const QByteArray &in);
    // The reverse: characters outside the Base64 alphabet are skipped; out is cleared
    // first; -1 for null or empty input.
    static int unscramblePreference(QByteArray &out, const QByteArray &in);

    // The 32-byte HMAC-SHA256 of the data keyed with key; empty when a length is
    // negative or the digest cannot be computed.
    static QByteArray hmacSha256(const char *key, int keyLength, const char *data, int dataLength);

private:
    static QByteArray xorBytes(const QByteArray &in, char key);
};
