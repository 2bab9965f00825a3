/*
 * Scrambles log lines and preferences with a one-byte XOR and computes the HMAC-SHA256 that signs
 * request bodies. XOR with the same byte undoes itself, so xorBytes serves both directions;
 * preferences are also wrapped in Base64 to stay plain text.
 */
#include "Common/VYEncryptUtil.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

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

// out is cleared before in is read, so the two must be different arrays. As an example, "A" (0x41)
// becomes 0x7D and is stored as "fQ==".
int VYEncryptUtil::scramblePreference(QByteArray &out, const QByteArray &in)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    out = xorBytes(in, kPreferenceScrambleByte).toBase64(QByteArray::Base64Encoding);
    return 0;
}

// Only empty input is reported as a failure: text without a single Base64 character still returns
// 0, with out left empty.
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

QByteArray VYEncryptUtil::hmacSha256(const char *key, int keyLength, const char *data, int dataLength)
{
    if (keyLength < 0 || dataLength < 0 || (keyLength > 0 && !key) || (dataLength > 0 && !data))
        return QByteArray();
    // OpenSSL wants a key pointer even for an empty key, and data for empty data.
    static const unsigned char empty = 0;
    const unsigned char *keyBytes = keyLength > 0 ? reinterpret_cast<const unsigned char *>(key) : &empty;
    const unsigned char *dataBytes = dataLength > 0 ? reinterpret_cast<const unsigned char *>(data) : &empty;
    // The buffer has room for OpenSSL's largest digest; digestLength tells how much was filled, 32
    // bytes for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!HMAC(EVP_sha256(), keyBytes, keyLength, dataBytes, size_t(dataLength), digest, &digestLength))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(digestLength));
}
