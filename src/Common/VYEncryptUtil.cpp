#include "Common/VYEncryptUtil.h"

QByteArray VYEncryptUtil::xorBytes(const QByteArray &in, char key)
{
    QByteArray scrambled(in.size(), Qt::Uninitialized);
    const char *source = in.constData();
    char *target = scrambled.data();
    for (int i = 0; i < in.size(); ++i)
        target[i] = char(source[i] ^ key);
    return scrambled;
}

int VYEncryptUtil::scrambleLogLine(QByteArray &out, const QByteArray &in)
{
    if (in.isEmpty())
        return -1;
    out = xorBytes(in, kLogScrambleByte);
    return 0;
}

int VYEncryptUtil::scramblePreference(QByteArray &out, const QByteArray &in)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    out = xorBytes(in, kPreferenceScrambleByte).toBase64(QByteArray::Base64Encoding);
    return 0;
}

int VYEncryptUtil::unscramblePreference(QByteArray &out, const QByteArray &in)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    // The lenient decoder skips every character outside the alphabet.
    const QByteArray decoded = QByteArray::fromBase64(in, QByteArray::Base64Encoding);
    out = xorBytes(decoded, kPreferenceScrambleByte);
    return 0;
}
