#pragma once

#include "Platform/VYPlatformOwnFile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>

class QIODevice;

// The MD5 digest of RFC 1321, and the digests the launcher keeps of its files:
// the MD5 of a text, of a whole file, and the sampled hash (the MD5 of evenly
// spaced blocks of a large file). Digest texts are 32 lowercase hexadecimal
// digits; the operations that fill a caller's buffer end it with a zero byte,
// so that buffer holds at least kDigestTextSize bytes.
class VYMd5
{
public:
    static constexpr int kDigestSize = 16;
    static constexpr int kDigestTextSize = 33;

    using StopRequested = VYPlatformOwnFile::StopRequested;

    static void stringMd5(const char *text, char *output);
    // 0 with the digest text in output; -1 (output untouched) for an empty path, a file
    // that is not a regular file of at most maxBytes bytes (its listed size), a failed
    // read, or a stop request, asked between blocks.
    static int fileMd5(const QString &path, qint64 maxBytes, char *output, const StopRequested &stopRequested = {});
    // The same for what an open device holds from its current position to its end.
    static int deviceMd5(QIODevice &device, qint64 maxBytes, char *output, const StopRequested &stopRequested = {});
    // Files up to sampleBlockMaxSize bytes are hashed whole, larger ones from about
    // sampleNum blocks. Empty when the file is not a regular file of at most maxBytes
    // bytes, or on a stop request.
    static QByteArray sampleFileHash(const QString &path, qint64 maxBytes, qint64 sampleBlockMaxSize, double sampleNum,
                                     const StopRequested &stopRequested = {});

    // One context per digest.
    VYMd5();
    void update(const void *data, std::size_t length);
    void finish(unsigned char digest[kDigestSize]);
    // Finishes and writes the zero-terminated digest text.
    void finishText(char *output);

private:
    void transform(const unsigned char *block);

    quint32 m_state[4];
    quint32 m_bitCount[2]; // length of the message in bits, low word first
    unsigned char m_block[64];
    std::size_t m_blockFill = 0;
};
