#include "support/VYTestZip.h"

#include <QHash>
#include <QMutex>

#include <array>

namespace {
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kDataDescriptor = 0x08074b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentralDirectory = 0x06054b50;
constexpr quint16 kVersion = 20;
constexpr quint16 kMadeByUnix = (3 << 8) | kVersion;
constexpr quint16 kFlagSizeAtEnd = 0x0008;
constexpr quint16 kDosDate = (1 << 5) | 1; // 1980-01-01
constexpr quint32 kRegularMode = 0100644;
constexpr quint32 kLinkMode = 0120777;
constexpr int kZeroPieceBytes = 1024 * 1024;

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

quint32 crcStep(quint32 crc, const char *bytes, qint64 size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(bytes[i])) & 0xff] ^ (crc >> 8);
    return crc;
}

// A raw deflate stream: qCompress's zlib stream without its size prefix, header and checksum.
QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray wrapped = qCompress(data, 9);
    return wrapped.mid(6, wrapped.size() - 10);
}

struct Body
{
    QByteArray bytes; // as written into the archive
    quint32 crc = 0;
    qint64 size = 0;  // inflated
};

// Deflated zero bodies, made once per size: making one takes that many bytes for a moment.
Body zeroBody(qint64 size, bool stored)
{
    static QMutex mutex;
    static QHash<qint64, Body> deflated;
    QMutexLocker locker(&mutex);
    if (!stored && deflated.contains(size))
        return deflated.value(size);
    const QByteArray piece(kZeroPieceBytes, '\0');
    Body body;
    body.size = size;
    quint32 crc = 0xffffffffu;
    for (qint64 done = 0; done < size; done += kZeroPieceBytes)
        crc = crcStep(crc, piece.constData(), qMin<qint64>(kZeroPieceBytes, size - done));
    body.crc = crc ^ 0xffffffffu;
    const QByteArray zeros(int(size), '\0');
    body.bytes = stored ? zeros : rawDeflate(zeros);
    if (!stored)
        deflated.insert(size, body);
    return body;
}

Body bodyOf(const VYTestZip::Entry &entry)
{
    if (entry.zeroBytes > 0)
        return zeroBody(entry.zeroBytes, entry.stored);
    Body body;
    body.size = entry.data.size();
    body.crc = crcStep(0xffffffffu, entry.data.constData(), entry.data.size()) ^ 0xffffffffu;
    body.bytes = entry.stored ? entry.data : rawDeflate(entry.data);
    return body;
}

// The fields that the local and the central header share, from "version needed" on.
void putCommonFields(QByteArray &out, const VYTestZip::Entry &entry, const Body &body, bool local)
{
    const bool blank = local && entry.sizeAtEnd;
    const quint32 crc = entry.wrongCrc ? ~body.crc : body.crc;
    const qint64 claimed = entry.claimedSize >= 0 ? entry.claimedSize : body.size;
    const QByteArray name = entry.name.toUtf8();
    put16(out, kVersion);
    put16(out, entry.sizeAtEnd ? kFlagSizeAtEnd : 0);
    put16(out, entry.stored ? 0 : 8);
    put16(out, 0);
    put16(out, kDosDate);
    put32(out, blank ? 0 : crc);
    put32(out, blank ? 0 : quint32(body.bytes.size()));
    put32(out, blank ? 0 : quint32(claimed));
    put16(out, quint32(name.size()));
    put16(out, 0);
}
}

VYTestZip::Entry VYTestZip::file(const QString &name, const QByteArray &data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

QList<VYTestZip::Entry> VYTestZip::animation(int frames, const QByteArray &tag, const QString &prefix)
{
    QList<Entry> entries{file(prefix + QStringLiteral("slogan.png"), "slogan" + tag)};
    for (int n = 1; n <= frames; ++n)
        entries.append(file(prefix + QStringLiteral("home_%1.jpg").arg(n), "frame " + QByteArray::number(n) + tag));
    return entries;
}

QByteArray VYTestZip::archive(const QList<Entry> &entries)
{
    QByteArray out;
    QByteArray central;
    for (const Entry &entry : entries) {
        const Body body = bodyOf(entry);
        const QByteArray name = entry.name.toUtf8();
        const quint32 offset = quint32(out.size());
        put32(out, kLocalHeader);
        putCommonFields(out, entry, body, true);
        out.append(name);
        out.append(body.bytes);
        if (entry.sizeAtEnd) {
            put32(out, kDataDescriptor);
            put32(out, entry.wrongCrc ? ~body.crc : body.crc);
            put32(out, quint32(body.bytes.size()));
            put32(out, quint32(entry.claimedSize >= 0 ? entry.claimedSize : body.size));
        }
        put32(central, kCentralHeader);
        put16(central, kMadeByUnix);
        putCommonFields(central, entry, body, false);
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, (entry.symLink ? kLinkMode : kRegularMode) << 16);
        put32(central, offset);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, kEndOfCentralDirectory);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}
