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

#include <memory>

namespace {
enum class Step { Next, Stop };

// What one pass over the entries has found so far.
struct Pass
{
    struct archive *reader = nullptr;
    QString folder;
    VYAnimateBgArchive::Limits limits;
    VYAnimateBgArchive::Result result;
    QSet<qint64> taken; // frame numbers written, 0 for the slogan
    qint64 total = 0;
    QString firstSkipped;
    QByteArray buffer;
};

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
        const la_ssize_t n = archive_read_data(pass.reader, pass.buffer.data(), size_t(pass.buffer.size()));
        if (n == 0)
            break;
        if (n < 0)
            return refuse(pass, QStringLiteral("%1 is damaged: %2").arg(name, readerError(pass)));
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
    const qint64 maxEntries = pass.limits.frameCount + 1 + VYAnimateBgArchive::kMaxOtherEntries;
    if (++pass.result.entryCount > maxEntries)
        return refuse(pass, QStringLiteral("more than %1 entries").arg(maxEntries));
    const char *rawName = archive_entry_pathname(entry);
    const QString name = QString::fromUtf8(rawName ? rawName : "");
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

void readEntries(Pass &pass)
{
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int status = archive_read_next_header(pass.reader, &entry);
        if (status == ARCHIVE_EOF)
            return;
        // A warning (a name in another character set) still gives the entry.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            refuse(pass, QStringLiteral("damaged archive: %1").arg(readerError(pass)));
            return;
        }
        if (readEntry(pass, entry) == Step::Stop)
            return;
    }
}
}

bool VYAnimateBgArchive::isAllowedEntryName(const QString &name, qint64 frameCount)
{
    const qint64 number = entryNumber(name);
    return number >= 0 && number <= frameCount;
}

VYAnimateBgArchive::Result VYAnimateBgArchive::unpack(const QString &archivePath, const QString &folderPath,
                                                      const Limits &limits)
{
    // The streaming reader keeps one entry in memory at a time, however many the archive holds.
    const std::unique_ptr<struct archive, int (*)(struct archive *)> reader(archive_read_new(), archive_read_free);
    Pass pass;
    pass.reader = reader.get();
    pass.folder = folderPath;
    pass.limits = limits;
    pass.buffer.resize(kReadBufferBytes);
    int status = ARCHIVE_FATAL;
    if (reader) {
        archive_read_support_format_zip_streamable(reader.get());
        status = archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), kReadBufferBytes);
    }
    pass.result.opened = status == ARCHIVE_OK;
    if (pass.result.opened)
        readEntries(pass);
    else
        pass.result.problem = reader ? readerError(pass) : QStringLiteral("no memory for a reader");
    const Result &result = pass.result;
    VY_LOG_I("status:%d,readable:%d,fileCount:%d,bExtractAll:%d", status, result.opened ? 1 : 0, result.entryCount,
             result.isWhole() ? 1 : 0);
    if (result.skipped > 0) {
        const QString message = QStringLiteral("animateBg zip entries skipped:%1,first:%2,archive:%3")
                                    .arg(result.skipped)
                                    .arg(pass.firstSkipped, archivePath);
        VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
    }
    return result;
}
