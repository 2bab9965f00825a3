#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <deque>

// Levels of VYLog::write (VYLogLevel).
enum VYLogLevel { VYLogDebug = 0, VYLogInfo = 1, VYLogWarning = 2, VYLogError = 3 };

// The process-wide log: any thread queues a formatted line; one writer thread takes
// the queue every 50 ms and appends the lines, scrambled, to the hour's log file.
class VYLog : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxLineBytes = 4094;            // text before the line feed
    static constexpr int kMaxQueuedLines = 10000;         // more waiting: drop the line
    static constexpr qint64 kMaxFileBytes = 10485760;     // 10 MiB per file
    static constexpr int kFileSuffixCount = 5;            // "", "_1" ... "_4"
    static constexpr int kKeptDays = 7;                   // today and the six days before
    static constexpr int kFlushTimeoutMs = 2000;          // what flush() waits at most by default

    // Writer timing; tests may shorten them before the first line is logged.
    static inline int s_loopIntervalMs = 50;
    static inline quint32 s_recomputeIntervalMs = 900000;

    static VYLog *instance();

    void write(int level, const char *file, int line, const char *function, const char *format, ...)
        Q_ATTRIBUTE_FORMAT_PRINTF(6, 7);

    // The file the writer should use now; empty when it cannot be formed.
    QString calculateLogFileName();

    // Waits until every line queued before the call is written, at most timeoutMs.
    // False when the writer is not running or the time ran out.
    bool flush(int timeoutMs = kFlushTimeoutMs);

    int pendingLineCount();
    QString currentFileName();

    // Test seam: receives every queued line (without its line feed) as it is queued.
    using LineSink = void (*)(int level, const QByteArray &line);
    static void setLineSink(LineSink sink);

protected:
    void run() override;

private:
    template <typename> friend class VYSingleton;
    VYLog();

    static void stopWriter();
    void deleteExpiredDayFolders();
    // True when the file is full, or is not a regular file that takes lines: the name is
    // worked out again then.
    bool writeBatch(std::deque<QByteArray> &batch);
    void setCurrentFileName(const QString &name);

    QString m_currentFileName;
    std::deque<QByteArray> m_queue;
    QMutex m_queueMutex;
    QWaitCondition m_writerWake;
    QWaitCondition m_batchWritten;
    quint64 m_queuedSequence = 0;
    quint64 m_writtenSequence = 0;
    bool m_writerRunning = false;
    bool m_stopRequested = false;
};

#define VY_LOG(level, ...) VYLog::instance()->write((level), __FILE__, __LINE__, __func__, __VA_ARGS__)
#define VY_LOG_I(...) VY_LOG(VYLogInfo, __VA_ARGS__)
#define VY_LOG_W(...) VY_LOG(VYLogWarning, __VA_ARGS__)
#define VY_LOG_E(...) VY_LOG(VYLogError, __VA_ARGS__)
