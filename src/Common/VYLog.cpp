/*
 * Formats log lines on the calling thread and hands them through a mutex-guarded queue to a single
 * writer thread, which scrambles them and appends them to a file. The file is chosen by day, hour
 * and remaining room, and chosen again at intervals or when it is full; day folders that are too
 * old go when the writer starts. Two running counts, lines queued and lines taken through a batch,
 * let flush wait for a given point. At application exit stopWriter flushes, asks the writer to end
 * and waits for it.
 */
#include "Common/VYLog.h"

#include "Common/VYEncryptUtil.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformFile.h"
#include "System/VYAppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Read by every logging thread without the queue mutex, hence atomic.
std::atomic<VYLog::LineSink> g_lineSink{nullptr};

const char *levelLetter(int level)
{
    switch (level) {
    case VYLogDebug: return "D";
    case VYLogInfo: return "I";
    case VYLogWarning: return "W";
    case VYLogError: return "E";
    default: return nullptr;
    }
}

const char *afterLast(const char *text, char separator)
{
    const char *found = std::strrchr(text, separator);
    return found ? found + 1 : nullptr;
}

const char *shortFileName(const char *path)
{
    if (!path)
        return "";
    // The backslash is tried first, so a path with both separators is cut at its last backslash:
    // "a/b\c.cpp" gives "c.cpp", but "a\b/c.cpp" gives "b/c.cpp".
    if (const char *name = afterLast(path, '\\'))
        return name;
    if (const char *name = afterLast(path, '/'))
        return name;
    return path;
}

// Raw bytes that are not UTF-8 (a damaged file's text) become replacement characters:
// bytes such as 0xFF would otherwise scramble to a line feed and split the line.
QByteArray asUtf8(const QByteArray &text)
{
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(text).toUtf8();
    }
    return text;
}

const char *shortFunctionName(const char *function)
{
    if (!function)
        return "";
    const char *name = afterLast(function, ':');
    return name ? name : function;
}

}

VYLog::VYLog() = default;

VYLog *VYLog::instance()
{
    return VYSingleton<VYLog>::instance([](VYLog *log) {
        {
            // Set before the thread starts, so that a flush made right away waits for the writer
            // instead of taking it for ended.
            QMutexLocker locker(&log->m_queueMutex);
            log->m_writerRunning = true;
        }
        // The writer uses Qt's file and time classes: it ends with the application object,
        // before static destruction (the launcher itself never gets there).
        qAddPostRoutine(&VYLog::stopWriter);
        log->start(QThread::InheritPriority);
    });
}

void VYLog::setLineSink(LineSink sink)
{
    g_lineSink.store(sink, std::memory_order_release);
}

void VYLog::write(int level, const char *file, int line, const char *function, const char *format, ...)
{
    const char *letter = levelLetter(level);
    if (!letter || !format)
        return;
    {
        // A full queue is noticed before the cost of formatting; the lock is not held while
        // formatting, so the size is tested again before the push.
        QMutexLocker locker(&m_queueMutex);
        if (m_queue.size() > size_t(kMaxQueuedLines))
            return;
    }

    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    // The result is the length the whole message needs. A longer message is cut to 4095 bytes and
    // still logged; only a negative result, a formatting error, drops the line.
    const int messageLength = std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (messageLength < 0)
        return;

    const QByteArray time = VYPlatformClock::currentDateTime()
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))
                                .toUtf8();
    char text[4096];
    const int length = std::snprintf(text, sizeof text, "[DURODUDO][%s][%s][%s:%d][%s] %s", time.constData(),
                                     letter, shortFileName(file), line, shortFunctionName(function), message);
    if (length < 0)
        return;
    // length may exceed the buffer for the same reason: for 5000, the 4095 bytes really stored are
    // taken.
    QByteArray record = asUtf8(QByteArray(text, qMin(length, int(sizeof text) - 1)));
    // Replacement characters take three bytes each, so repairing damaged text can lengthen it past
    // the limit.
    if (record.size() > kMaxLineBytes)
        record.truncate(kMaxLineBytes);
    // Runs on the logging thread with the mutex free, so a sink may call pendingLineCount; one
    // that logs would be entered again through write.
    if (LineSink sink = g_lineSink.load(std::memory_order_acquire))
        sink(level, record);
    record.append('\n');

    QMutexLocker locker(&m_queueMutex);
    if (m_queue.size() > size_t(kMaxQueuedLines))
        return;
    m_queue.push_back(std::move(record));
    // Raised under the same lock as the push, so the number always matches the lines queued so
    // far.
    ++m_queuedSequence;
}

// Leaves out lines the writer has already taken but may still be writing.
int VYLog::pendingLineCount()
{
    QMutexLocker locker(&m_queueMutex);
    return int(m_queue.size());
}

QString VYLog::currentFileName()
{
    QMutexLocker locker(&m_queueMutex);
    return m_currentFileName;
}

void VYLog::setCurrentFileName(const QString &name)
{
    QMutexLocker locker(&m_queueMutex);
    m_currentFileName = name;
}

bool VYLog::flush(int timeoutMs)
{
    // The writer would be waiting for itself.
    if (QThread::currentThread() == this)
        return false;
    QMutexLocker locker(&m_queueMutex);
    // Fixed once, so lines queued later by other threads do not prolong the wait: with 10 queued
    // and 7 written, it ends when the written count reaches 10.
    const quint64 target = m_queuedSequence;
    QDeadlineTimer deadline(timeoutMs);
    while (m_writerRunning && m_writtenSequence < target) {
        m_writerWake.wakeAll();
        if (!m_batchWritten.wait(&m_queueMutex, deadline))
            break;
    }
    return m_writtenSequence >= target;
}

void VYLog::stopWriter()
{
    VYLog *log = instance();
    log->flush();
    {
        QMutexLocker locker(&log->m_queueMutex);
        log->m_stopRequested = true;
        log->m_writerWake.wakeAll();
    }
    log->wait(2000);
}

void VYLog::run()
{
    deleteExpiredDayFolders();
    const QString firstName = calculateLogFileName();
    // Without a first name the writer ends for good. Clearing the flag and waking the waiters lets
    // flush return false at once instead of sitting out its timeout.
    if (firstName.isEmpty()) {
        QMutexLocker locker(&m_queueMutex);
        m_writerRunning = false;
        m_batchWritten.wakeAll();
        return;
    }
    setCurrentFileName(firstName);
    quint32 lastRecompute = VYPlatformClock::tickCount();

    std::deque<QByteArray> batch;
    for (;;) {
        quint64 takenSequence = 0;
        {
            // Swapping with the emptied batch keeps the lock short, and the sequence read under
            // the same lock covers exactly the lines taken. File work then runs without blocking
            // the logging threads.
            QMutexLocker locker(&m_queueMutex);
            batch.swap(m_queue);
            takenSequence = m_queuedSequence;
        }
        bool fileFull = false;
        if (!batch.empty()) {
            fileFull = writeBatch(batch);
            batch.clear();
        }
        {
            QMutexLocker locker(&m_queueMutex);
            m_writtenSequence = takenSequence;
            m_batchWritten.wakeAll();
        }

        bool recompute = false;
        const quint32 now = VYPlatformClock::tickCount();
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFF00 to 0x00000100 gives
        // 512 ms. With the default interval, a new hour's file may start about 15 minutes late.
        if (quint32(now - lastRecompute) > s_recomputeIntervalMs) {
            recompute = true;
            lastRecompute = now;
        }
        if (recompute || fileFull) {
            // Must run without m_queueMutex, because its error paths log and write locks that
            // mutex. On an empty result the previous name stays in use.
            const QString name = calculateLogFileName();
            if (!name.isEmpty())
                setCurrentFileName(name);
        }

        QMutexLocker locker(&m_queueMutex);
        if (m_stopRequested) {
            m_writerRunning = false;
            m_batchWritten.wakeAll();
            return;
        }
        // Tested under the lock, so lines queued during the file work are taken without a pause.
        // The timeout is needed because write does not wake the writer; only flush and stopWriter
        // do.
        if (m_queue.empty())
            m_writerWake.wait(&m_queueMutex, QDeadlineTimer(s_loopIntervalMs));
    }
}

bool VYLog::writeBatch(std::deque<QByteArray> &batch)
{
    const QString name = currentFileName();
    if (name.isEmpty())
        return false;
    QFile file;
    // A FIFO or a link in the log file's place is not written through (a FIFO would hold
    // the writer for ever); the next name is worked out then.
    if (!VYPlatformFile::openForAppendNoFollow(file, name, nullptr))
        return true;

    QByteArray bytes;
    for (const QByteArray &record : batch) {
        // Leaves out the line feed that write appended; it is added again unscrambled, so that
        // records stay separated in the file.
        const int textLength = record.size() - 1;
        if (textLength > 0) {
            QByteArray scrambled;
            // If scrambling fails, the line is stored as plain text rather than lost.
            if (VYEncryptUtil::scrambleLogLine(scrambled, record.left(textLength)) == 0)
                bytes.append(scrambled);
            else
                bytes.append(record.constData(), textLength);
        }
        bytes.append('\n');
    }
    file.write(bytes);
    // Checked only after the whole batch is in, so a file can end somewhat above the limit.
    const bool full = file.size() >= kMaxFileBytes;
    file.close();
    return full;
}

QString VYLog::calculateLogFileName()
{
    const QString cachePath = VYAppInfo::instance()->getCachePathWithGameIdAppId();
    if (cachePath.isEmpty()) {
        VY_LOG_E("cachePathWithGameIdAppId is empty");
        return QString();
    }
    const QDateTime now = VYPlatformClock::currentDateTime();
    const QString logFolder = cachePath + QStringLiteral("/log");
    const QString dayFolder = logFolder + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd"));
    if (!VYFileUtil::ensureFolder(logFolder) || !VYFileUtil::ensureFolder(dayFolder)) {
        VY_LOG_E("error of path");
        return QString();
    }
    const QString base = QStringLiteral("%1/%2_%3").arg(dayFolder, QStringLiteral("vy_tavi"),
                                                       now.toString(QStringLiteral("yyyy-MM-dd-hh")));
    QString name;
    // Takes the first name that is free or has room: with the plain name and "_1" full, "_2" is
    // used.
    for (int i = 0; i < kFileSuffixCount && name.isEmpty(); ++i) {
        const QString suffix = i == 0 ? QString() : QStringLiteral("_%1").arg(i);
        const QString candidate = QStringLiteral("%1%2.log").arg(base, suffix);
        const QFileInfo info(candidate);
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too.
        const bool nothingThere = !info.exists() && !info.isSymLink();
        const bool roomInFile = info.isFile() && !info.isSymLink() && info.size() < kMaxFileBytes;
        if (nothingThere || roomInFile)
            name = candidate;
    }
    if (name.isEmpty()) {
        // Emptied by removal: whatever holds the name goes, and the next write makes it anew.
        name = QStringLiteral("%1_%2.log").arg(base).arg(kFileSuffixCount - 1);
        VYPlatformFile::deleteFile(name, nullptr);
    }
    if (name.size() >= 1024)
        return QString();
    return name;
}

void VYLog::deleteExpiredDayFolders()
{
    const QString cachePath = VYAppInfo::instance()->getCachePathWithGameIdAppId();
    if (cachePath.isEmpty())
        return;
    QDir logFolder(cachePath + QStringLiteral("/log"));
    // A link is never followed: what it points at is not ours to expire.
    if (!logFolder.exists() || QFileInfo(logFolder.path()).isSymLink())
        return;
    QSet<QString> keptDays;
    const QDate today = VYPlatformClock::currentDateTime().date();
    for (int day = 0; day < kKeptDays; ++day)
        keptDays.insert(today.addDays(-day).toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList folders = logFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        // Names are compared as text: any folder here not named after a kept day is removed with
        // its contents, so nothing else may be stored beside the day folders.
        if (!keptDays.contains(folder))
            VYFileUtil::removeDirTree(logFolder.filePath(folder));
    }
}
