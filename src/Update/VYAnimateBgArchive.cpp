#include "Update/VYAnimateBgArchive.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Report/VYEventReport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {
enum class Step { Next, Stop };

// The archive as the reader takes it: the launcher's own file, read in blocks that
// each first ask for a stop request, a budget for the bytes the reader may take before
// it gives the first entry (it reads the whole central directory then, keeping a record
// of every entry), and the point below which it may no longer seek.
struct Source
{
    QFile file;
    QByteArray block;
    qint64 maxBytes = 0;
    VYPlatformOwnFile::StopRequested stopRequested;
    qint64 budget = -1; // -1: no bound
    qint64 seekFloor = -1; // -1: none
    qint64 lastSeekTarget = -1; // -1: none since it was last cleared
    bool stopped = false;
    bool overBudget = false;
    qint64 overlapAt = -1; // where an entry starts that lies in the data read before it
    qint64 bytesRead = 0;
};

la_ssize_t readBlock(struct archive *reader, void *data, const void **buffer)
{
    Source &source = *static_cast<Source *>(data);
    if (source.stopRequested && source.stopRequested()) {
        source.stopped = true;
        archive_set_error(reader, ECANCELED, "stopped");
        return -1;
    }
    const qint64 got = source.file.read(source.block.data(), source.block.size());
    if (got < 0) {
        archive_set_error(reader, EIO, "read failed");
        return -1;
    }
    if (source.budget >= 0 && (source.budget -= got) < 0) {
        source.overBudget = true;
        archive_set_error(reader, EFBIG, "central directory too large");
        return -1;
    }
    source.bytesRead += got;
    *buffer = source.block.constData();
    return la_ssize_t(got);
}

la_int64_t seekTo(struct archive *, void *data, la_int64_t offset, int whence)
{
    Source &source = *static_cast<Source *>(data);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = source.file.pos();
    else if (whence == SEEK_END)
        base = source.file.size();
    else if (whence != SEEK_SET)
        return ARCHIVE_FATAL;
    // A file that grew past its limit since it was opened is read no further.
    const qint64 target = base + offset;
    if (target < 0 || target > source.maxBytes)
        return ARCHIVE_FATAL;
    if (target < source.seekFloor) {
        source.overlapAt = target;
        return ARCHIVE_FATAL;
    }
    if (!source.file.seek(target))
        return ARCHIVE_FATAL;
    source.lastSeekTarget = target;
    return target;
}

// What one pass over the entries has found so far.
struct Pass
{
    struct archive *reader = nullptr;
    Source *source = nullptr;
    QString folder;
    VYAnimateBgArchive::Limits limits;
    VYAnimateBgArchive::Result result;
    QSet<qint64> taken; // frame numbers written, 0 for the slogan
    qint64 total = 0;
    // The last entry read: its name, where it starts, and whether it is a link.
    QString lastName;
    qint64 lastStart = 0;
    bool lastIsLink = false;
    QString firstSkipped;
    QByteArray buffer;
};

qint64 maxEntries(const VYAnimateBgArchive::Limits &limits)
{
    return limits.frameCount + 1 + VYAnimateBgArchive::kMaxOtherEntries;
}

qint64 directoryBudget(const VYAnimateBgArchive::Limits &limits)
{
    // A frame count no animation comes near (its callers bound it) must not overflow.
    const qint64 entries = qMin<qint64>(maxEntries(limits), qint64(1) << 32);
    return entries * VYAnimateBgArchive::kDirectoryBytesPerEntry + VYAnimateBgArchive::kDirectorySlackBytes;
}

// 0 for "slogan.png", n for "home_<n>.jpg", -1 for any other name.
qint64 entryNumber(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?:slogan\\.png|home_([1-9][0-9]{0,9})\\.jpg)\\z"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return -1;
    return match.capturedRef(1).isEmpty() ? 0 : match.capturedRef(1).toLongLong();
}

QString readerError(const Pass &pass)
{
    const char *text = archive_error_string(pass.reader);
    return QString::fromUtf8(text ? text : "unknown error");
}

Step refuse(Pass &pass, const QString &why)
{
    pass.result.refused = true;
    pass.result.problem = why;
    return Step::Stop;
}

Step failWrite(Pass &pass, const QString &target)
{
    pass.result.writeFailed = true;
    pass.result.problem = QStringLiteral("cannot write %1").arg(target);
    return Step::Stop;
}

Step stop(Pass &pass)
{
    pass.result.stopped = true;
    pass.result.problem = QStringLiteral("stopped");
    return Step::Stop;
}

// A failure the reader reported: a stop request or the directory's budget, when the
// source ended the read, else damaged data.
Step failRead(Pass &pass, const QString &what)
{
    if (pass.source->stopped)
        return stop(pass);
    if (pass.source->overBudget)
        return refuse(pass, QStringLiteral("a central directory past %1 bytes, more than %2 entries take")
                                .arg(directoryBudget(pass.limits))
                                .arg(maxEntries(pass.limits)));
    return refuse(pass, QStringLiteral("%1: %2").arg(what, readerError(pass)));
}

Step refuseOverlap(Pass &pass)
{
    return refuse(pass, QStringLiteral("entries overlap: the one after %1 starts at byte %2, inside the data read "
                                       "up to byte %3")
                            .arg(pass.lastName)
                            .arg(pass.source->overlapAt)
                            .arg(pass.source->seekFloor));
}

Step refuseTotal(Pass &pass)
{
    return refuse(pass, QStringLiteral("the entries pass the limit of %1 bytes in all").arg(pass.limits.maxTotalBytes));
}

void skip(Pass &pass, const QString &name)
{
    if (pass.result.skipped++ == 0)
        pass.firstSkipped = name;
}

// The entry's frame number (0: the slogan) when it is taken, else -1.
qint64 takenNumber(const Pass &pass, struct archive_entry *entry, const QString &name)
{
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return -1;
    const qint64 number = entryNumber(name);
    if (number < 0 || number > pass.limits.frameCount || pass.taken.contains(number))
        return -1;
    return number;
}

// Inflates the entry the reader stands on into its file, block by block.
Step writeEntry(Pass &pass, const QString &name, qint64 claimed)
{
    QString target;
    if (!VYFileUtil::prepareRealFilePath(pass.folder, name, &target))
        return failWrite(pass, name);
    QSaveFile file(target);
    // Unbuffered: a short write (full disk) is seen at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failWrite(pass, target);
    qint64 size = 0;
    for (;;) {
        // A block of the archive can inflate to a thousand blocks of the entry.
        if (pass.source->stopRequested && pass.source->stopRequested())
            return stop(pass);
        const la_ssize_t n = archive_read_data(pass.reader, pass.buffer.data(), size_t(pass.buffer.size()));
        if (n == 0)
            break;
        if (n < 0)
            return failRead(pass, QStringLiteral("%1 is damaged").arg(name));
        size += n;
        if (claimed >= 0 && size > claimed)
            return refuse(pass,
                          QStringLiteral("%1 inflates past the %2 bytes its header claims").arg(name).arg(claimed));
        if (size > pass.limits.maxEntryBytes)
            return refuse(pass, QStringLiteral("%1 passes the limit of %2 bytes per entry")
                                    .arg(name)
                                    .arg(pass.limits.maxEntryBytes));
        if (pass.total + size > pass.limits.maxTotalBytes)
            return refuseTotal(pass);
        if (file.write(pass.buffer.constData(), n) != n)
            return failWrite(pass, target);
    }
    if (claimed >= 0 && size != claimed)
        return refuse(pass, QStringLiteral("%1 holds %2 of the %3 bytes its header claims")
                                .arg(name)
                                .arg(size)
                                .arg(claimed));
    if (!file.commit())
        return failWrite(pass, target);
    pass.total += size;
    return Step::Next;
}

Step readEntry(Pass &pass, struct archive_entry *entry)
{
    if (++pass.result.entryCount > maxEntries(pass.limits))
        return refuse(pass, QStringLiteral("more than %1 entries").arg(maxEntries(pass.limits)));
    const char *rawName = archive_entry_pathname(entry);
    const QString name = QString::fromUtf8(rawName ? rawName : "");
    pass.lastName = name;
    const qint64 number = takenNumber(pass, entry, name);
    if (number < 0) {
        skip(pass, name);
        return Step::Next;
    }
    const qint64 claimed = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (claimed > pass.limits.maxEntryBytes)
        return refuse(pass, QStringLiteral("%1 claims %2 bytes, past the limit per entry").arg(name).arg(claimed));
    if (claimed >= 0 && pass.total + claimed > pass.limits.maxTotalBytes)
        return refuseTotal(pass);
    const Step step = writeEntry(pass, name, claimed);
    if (step == Step::Stop)
        return step;
    pass.taken.insert(number);
    ++pass.result.written;
    // The slogan and every frame are there: nothing else is wanted.
    return pass.taken.size() > pass.limits.frameCount ? Step::Stop : Step::Next;
}

// How far the entries have been read: where the reader stands after the last one. With
// a deflated link's header the reader inflates the link's data, then passes over it once
// more: after a link, only half the way from its start is sure to lie within it.
qint64 readUpTo(const Pass &pass)
{
    const qint64 position = archive_filter_bytes(pass.reader, 0);
    return pass.lastIsLink ? pass.lastStart + (position - pass.lastStart) / 2 : position;
}

void readEntries(Pass &pass)
{
    // The first header brings the whole central directory in: its bytes are bounded.
    pass.source->budget = directoryBudget(pass.limits);
    for (;;) {
        // The reader goes through the entries in the order of their offsets, and seeks
        // back only to an entry that starts inside what it has read: entries whose data
        // overlap, which would have the same bytes inflated once for each.
        if (pass.result.entryCount > 0)
            pass.source->seekFloor = readUpTo(pass);
        const qint64 before = archive_filter_bytes(pass.reader, 0);
        pass.source->lastSeekTarget = -1;
        struct archive_entry *entry = nullptr;
        const int status = archive_read_next_header(pass.reader, &entry);
        pass.source->budget = -1;
        // The reader may go on from where it stood when its seek is refused.
        if (pass.source->overlapAt >= 0) {
            refuseOverlap(pass);
            return;
        }
        if (status == ARCHIVE_EOF)
            return;
        // A warning (a name in another character set) still gives the entry.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            failRead(pass, QStringLiteral("damaged archive"));
            return;
        }
        // The reader seeks to the entry, or reads on to it.
        pass.lastStart = pass.source->lastSeekTarget >= 0 ? pass.source->lastSeekTarget : before;
        pass.lastIsLink = archive_entry_filetype(entry) == AE_IFLNK;
        if (readEntry(pass, entry) == Step::Stop)
            return;
    }
}

// Opens the reader on the source; false with the problem in the result.
bool openReader(Pass &pass, const QString &archivePath)
{
    const int status = VYPlatformOwnFile::open(pass.source->file, archivePath, pass.limits.maxArchiveBytes);
    if (status != VYPlatformOwnFile::Ok) {
        pass.result.problem = QStringLiteral("the archive is %1").arg(QLatin1String(VYPlatformOwnFile::statusText(status)));
        return false;
    }
    // The seekable reader takes the entries from the central directory.
    archive_read_support_format_zip_seekable(pass.reader);
    archive_read_set_callback_data(pass.reader, pass.source);
    archive_read_set_read_callback(pass.reader, readBlock);
    archive_read_set_seek_callback(pass.reader, seekTo);
    if (archive_read_open1(pass.reader) == ARCHIVE_OK)
        return true;
    if (pass.source->stopped)
        stop(pass);
    else
        pass.result.problem = readerError(pass);
    return false;
}
}

bool VYAnimateBgArchive::isAllowedEntryName(const QString &name, qint64 frameCount)
{
    const qint64 number = entryNumber(name);
    return number >= 0 && number <= frameCount;
}

VYAnimateBgArchive::Result VYAnimateBgArchive::unpack(const QString &archivePath, const QString &folderPath,
                                                      const Limits &limits,
                                                      const VYPlatformOwnFile::StopRequested &stopRequested)
{
    Source source;
    const std::unique_ptr<struct archive, int (*)(struct archive *)> reader(archive_read_new(), archive_read_free);
    source.block.resize(kReadBufferBytes);
    source.maxBytes = limits.maxArchiveBytes;
    source.stopRequested = stopRequested;
    Pass pass;
    pass.reader = reader.get();
    pass.source = &source;
    pass.folder = folderPath;
    pass.limits = limits;
    pass.buffer.resize(kReadBufferBytes);
    if (!reader)
        pass.result.problem = QStringLiteral("no memory for a reader");
    else
        pass.result.opened = openReader(pass, archivePath);
    if (pass.result.opened)
        readEntries(pass);
    pass.result.bytesRead = source.bytesRead;
    const Result &result = pass.result;
    VY_LOG_I("status:%d,readable:%d,fileCount:%d,bExtractAll:%d", result.opened ? ARCHIVE_OK : ARCHIVE_FATAL,
             result.opened ? 1 : 0, result.entryCount, result.isWhole() ? 1 : 0);
    VY_LOG_I("animateBg archive bytes read:%lld,problem:%s", static_cast<long long>(result.bytesRead),
             qUtf8Printable(result.problem));
    if (result.skipped > 0) {
        const QString message = QStringLiteral("animateBg zip entries skipped:%1,first:%2,archive:%3")
                                    .arg(result.skipped)
                                    .arg(pass.firstSkipped, archivePath);
        VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
    }
    return result;
}
