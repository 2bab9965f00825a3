/*
 * Turns a remote file list into entries with one spelling per file and drops those that cannot be
 * used. filter passes a copy of each entry to refusal, which checks dest, md5 and size and then
 * rewrites the copy; filter itself drops repeated dests and sums what is left. The methods share
 * no state beyond the constants below, and the caller's list is replaced only after the whole of
 * it has been walked.
 */
#include "Game/VYGameFileListFilter.h"

#include "File/VYFileUtil.h"
#include "Model/VYGameFileMode.h"
#include "Report/VYEventReport.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace {
const QString kDestKey = QStringLiteral("dest");
const QString kMd5Key = QStringLiteral("md5");
const QString kSizeKey = QStringLiteral("size");
const QString kSampleHashKey = QStringLiteral("sampleHash");
const QString kListedDest = QLatin1String(VYGameFileListFilter::kListedDestKey);

void reportRefusal(const QString &message)
{
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

qint64 saturatingAdd(qint64 total, qint64 size)
{
    // Measuring the room first avoids the overflow that total + size could cause. With total 5
    // below the limit and size 8, room is 5, so the limit itself is returned. total must not be
    // negative, or the subtraction would overflow.
    const qint64 room = std::numeric_limits<qint64>::max() - total;
    return size > room ? std::numeric_limits<qint64>::max() : total + size;
}

// Replaces the text under key when its plain form differs.
void rewrite(QVariantMap &entry, const QString &key, const QString &plain, bool &rewritten)
{
    if (entry.value(key).toString() == plain)
        return;
    entry.insert(key, plain);
    rewritten = true;
}
}

VYGameFileListFilter::Result VYGameFileListFilter::filter(QVariantList &entries)
{
    Result result;
    QSet<QString> seen;
    QVariantList kept;
    kept.reserve(entries.size());
    for (const QVariant &value : qAsConst(entries)) {
        QVariantMap entry = value.toMap();
        QString message = refusal(entry, result.rewritten);
        // Read after refusal, which has put dest into its plain form by then. That is why
        // "/Data/a.pak" and "Data//a.pak" count as the same file here; of such a pair the first
        // accepted entry stays.
        const QString dest = entry.value(kDestKey).toString();
        if (message.isEmpty() && seen.contains(dest))
            message = QStringLiteral("file data error, dest is repeated:%1").arg(dest);
        if (!message.isEmpty()) {
            reportRefusal(message);
            ++result.refused;
            continue;
        }
        // Only accepted dests are remembered, so a refused entry does not block a later good one
        // with the same dest.
        seen.insert(dest);
        kept.append(entry);
    }
    entries = kept;
    result.totalSize = totalSize(entries);
    return result;
}

QVariantList VYGameFileListFilter::storedForm(const QVariantList &entries)
{
    QVariantList stored;
    stored.reserve(entries.size());
    for (const QVariant &value : entries) {
        QVariantMap entry = value.toMap();
        entry.remove(kListedDest);
        stored.append(entry);
    }
    return stored;
}

qint64 VYGameFileListFilter::totalSize(const QVariantList &entries)
{
    qint64 total = 0;
    for (const QVariant &entry : entries) {
        // Sizes of 0 or less add nothing, which also keeps total non-negative as saturatingAdd
        // needs it.
        const qint64 size = VYGameFileMode::toInt64(entry.toMap().value(kSizeKey));
        if (size > 0)
            total = saturatingAdd(total, size);
    }
    return total;
}

// All checks come before the first change, so an entry that fails one of them leaves here as it
// came.
QString VYGameFileListFilter::refusal(QVariantMap &entry, bool &rewritten)
{
    const QVariant dest = entry.value(kDestKey);
    const QVariant md5 = entry.value(kMd5Key);
    // The type is tested instead of converting: a missing key or a number is refused here, while
    // toString would turn a number into a usable-looking path.
    if (dest.type() != QVariant::String)
        return QStringLiteral("file data error, dest is null");
    if (md5.type() != QVariant::String)
        return QStringLiteral("file data error, md5 is null:%1").arg(dest.toString());
    QString message = destRefusal(dest.toString());
    if (!message.isEmpty())
        return message;
    const QString plainDest = VYFileUtil::collapseSeparators(dest.toString());
    if (!isDigestText(md5.toString()))
        return QStringLiteral("file data error, md5 is unvalid:%1,%2").arg(plainDest, md5.toString());
    // A missing size is an empty file, as the list has always meant it.
    if (entry.contains(kSizeKey)) {
        message = sizeRefusal(plainDest, entry.value(kSizeKey));
        if (!message.isEmpty())
            return message;
    }
    // The list's own value goes first, so that a kListedDestKey found later always holds the
    // spelling replaced just below.
    if (entry.remove(kListedDest) > 0)
        rewritten = true;
    if (plainDest != dest.toString())
        entry.insert(kListedDest, dest.toString());
    rewrite(entry, kDestKey, plainDest, rewritten);
    rewrite(entry, kMd5Key, md5.toString().toLower(), rewritten);
    // Optional: a sampleHash that is missing or not text is left alone and does not refuse the
    // entry.
    if (entry.value(kSampleHashKey).type() == QVariant::String)
        rewrite(entry, kSampleHashKey, entry.value(kSampleHashKey).toString().toLower(), rewritten);
    return QString();
}

QString VYGameFileListFilter::destRefusal(const QString &dest)
{
    if (!VYFileUtil::isSafeRemotePath(dest))
        return QStringLiteral("file data error, dest is unsafe:%1").arg(dest);
    const QString plain = VYFileUtil::collapseSeparators(dest);
    // The limits count UTF-8 bytes, not characters: a name of 100 characters that take three bytes
    // each has 300 bytes and is refused, although it looks short.
    bool tooLong = plain.toUtf8().size() > kMaxPathBytes;
    for (const QStringRef &name : plain.splitRef(QLatin1Char('/'))) {
        if (name.toUtf8().size() > kMaxNameBytes)
            tooLong = true;
    }
    if (tooLong)
        return QStringLiteral("file data error, dest is too long:%1").arg(plain.left(kMaxNameBytes));
    return QString();
}

// The size of an accepted entry is a whole number of bytes from 0 to kMaxFileSize.
QString VYGameFileListFilter::sizeRefusal(const QString &dest, const QVariant &size)
{
    bool whole = false;
    double bytes = 0;
    if (size.type() == QVariant::Double) {
        bytes = size.toDouble();
        // A fraction such as 1.5 fails because floor gives 1. The isfinite test is needed since
        // infinity equals its own floor.
        whole = std::isfinite(bytes) && std::floor(bytes) == bytes;
    } else {
        qlonglong number = size.toLongLong(&whole);
        // The limit of 2^50 is exact in a double, so the range check below is exact for values
        // near it; larger integers may be rounded but stay above it.
        bytes = double(number);
    }
    if (whole && bytes >= 0 && bytes <= double(kMaxFileSize))
        return QString();
    return QStringLiteral("file data error, size is unvalid:%1,%2").arg(dest, size.toString());
}

bool VYGameFileListFilter::isDigestText(const QString &md5)
{
    if (md5.size() != 32)
        return false;
    for (const QChar c : md5) {
        // Only ASCII digits and letters pass, in either case; refusal lowers the text afterwards.
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

QString VYGameFileListFilter::plainPrefix(const QString &prefix)
{
    const QString plain = VYFileUtil::collapseSeparators(prefix);
    if (plain.isEmpty())
        return QString();
    // The separator is put back after collapsing: "/Data/" becomes "Data/", which does not match
    // "DataOld/a.pak", while "/Data" becomes "Data", which as a plain prefix does.
    return prefix.endsWith(QLatin1Char('/')) ? plain + QLatin1Char('/') : plain;
}
