/*
 * Carries messages between processes through a byte ring in a mapped /dev/shm file. send() and
 * receive() first go through attach(), which returns the mapping this process already holds for
 * the name or else opens or creates the file, and then work on the ring between lockQueue() and
 * unlockQueue(). Head and tail are byte counts, reduced modulo the ring size only when bytes are
 * copied, so tail minus head is the fill level. The semaphore is posted after the unlock and only
 * tells a waiting reader to look again; whether there is a message is decided under the lock.
 */
#include "Platform/VYShmq.h"

#include "Platform/VYShmqLayout.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
const char kShmDir[] = "/dev/shm/";
const char kSegmentPrefix[] = "vyshmq.";
const char kNewSegmentPrefix[] = "vyshmq-new.";
using VYShmqLayout::kMagic;
using VYShmqLayout::kLayoutVersion;
constexpr quint64 kRingBytes = quint64(VYShmq::kRingBytes);
constexpr int kMaxFileNameBytes = 255;
constexpr int kAttachAttempts = 5;

using VYShmqLayout::RecordHeader;
using VYShmqLayout::kRecordCheck;
constexpr quint64 kRecordHeaderBytes = sizeof(RecordHeader);

constexpr size_t kRingOffset = VYShmqLayout::kRingOffset;
constexpr size_t kSegmentBytes = VYShmqLayout::kSegmentBytes;
using VYShmqLayout::SharedHeader;

// Both pointers lie in one mapping of kSegmentBytes; a null header means that there is no mapping.
struct Segment
{
    SharedHeader *header = nullptr;
    unsigned char *ring = nullptr;
};

// Mappings live as long as the process: the descriptors keep their flock, which
// marks the queues as in use. Never freed, so threads still polling at exit are safe.
struct Registry
{
    QMutex mutex;
    bool swept = false;
    // Keeps the temporary names of one process apart; advanced only with the mutex held.
    quint32 nextTempId = 0;
    QHash<QString, Segment> segments;
};

Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

bool isPlainNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '{'
           || c == '}' || c == '-' || c == '_';
}

// Escapes each byte outside the plain set as % and two hex digits, so "a b" gives "vyshmq.a%20b".
// A slash cannot get into the path, and since % is itself escaped (%25), two different byte
// sequences cannot end up as the same file name.
QByteArray segmentFileName(const QString &queueName)
{
    if (queueName.isEmpty())
        return QByteArray();
    QByteArray name(kSegmentPrefix);
    const QByteArray utf8 = queueName.toUtf8();
    for (const char c : utf8) {
        if (isPlainNameByte(c)) {
            name.append(c);
        } else {
            name.append('%');
            name.append(QByteArray::number(uchar(c), 16).rightJustified(2, '0'));
        }
    }
    // The limit covers the prefix too, which leaves 248 bytes for the escaped name. A longer name
    // is refused, not cut, because cut names could collide.
    return name.size() <= kMaxFileNameBytes ? name : QByteArray();
}

// An absolute time on the monotonic clock, so changes to the wall clock do not matter. 250 ms
// after 5.9 s gives 1150000000 ns, which is carried over to 6 s and 150000000 ns.
timespec deadlineAfter(int ms)
{
    timespec at {};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += ms / 1000;
    at.tv_nsec += long(ms % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

// Must run before the segment has its public name: initialising the mutex or the semaphore again
// while peers use them would break their locking. Both are set up as shared between processes.
bool initHeader(SharedHeader *header)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0
              && pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0
              && pthread_mutex_init(&header->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    ok = ok && sem_init(&header->wakeups, 1, 0) == 0;
    header->head = 0;
    header->tail = 0;
    header->ringBytes = quint32(VYShmq::kRingBytes);
    header->version = kLayoutVersion;
    header->magic = kMagic;
    return ok;
}

bool hasExpectedLayout(const SharedHeader *header)
{
    return header->magic == kMagic && header->version == kLayoutVersion
           && header->ringBytes == quint32(VYShmq::kRingBytes);
}

Segment mapSegment(int fd)
{
    void *base = mmap(nullptr, kSegmentBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return Segment();
    Segment segment;
    segment.header = static_cast<SharedHeader *>(base);
    segment.ring = static_cast<unsigned char *>(base) + kRingOffset;
    return segment;
}

void unmapSegment(const Segment &segment)
{
    if (segment.header)
        munmap(segment.header, kSegmentBytes);
}

// Inode numbers are unique only within one device, so both values have to match.
bool sameFile(const struct stat &first, const struct stat &second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether path still names the file open as fd.
bool pathNamesDescriptor(const QByteArray &path, int fd)
{
    struct stat byDescriptor {};
    struct stat byPath {};
    return fstat(fd, &byDescriptor) == 0 && stat(path.constData(), &byPath) == 0
           && sameFile(byDescriptor, byPath);
}

// 0 on success, else an errno value; ENOENT when the queue does not exist yet and
// ESTALE when it was removed while we opened it.
int openExistingSegment(const QByteArray &path, Segment &out)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    // Waits while a sweeping process holds the exclusive lock. That process may unlink the file
    // meanwhile, which is why the name is compared with the descriptor only after the lock is
    // held.
    if (::flock(fd, LOCK_SH) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    struct stat info {};
    if (!pathNamesDescriptor(path, fd) || fstat(fd, &info) != 0) {
        ::close(fd);
        return ESTALE;
    }
    // Only our own segments, closed to everybody else, are used.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        ::close(fd);
        return EACCES;
    }
    // Checked before mapping, since touching mapped pages that lie wholly beyond the end of a file
    // raises SIGBUS.
    if (info.st_size != off_t(kSegmentBytes)) {
        ::close(fd);
        return EINVAL;
    }
    const Segment segment = mapSegment(fd);
    if (!segment.header || !hasExpectedLayout(segment.header)) {
        unmapSegment(segment);
        ::close(fd);
        return EINVAL;
    }
    // The descriptor stays open from here on: closing it would drop the shared lock, and another
    // process's sweep could then unlink a queue still in use.
    out = segment;
    return 0;
}

// Builds the segment under a temporary name and publishes it with link(), so that a
// queue visible under its name is always set up. EEXIST: another process was first.
int createSegment(const QByteArray &path, quint32 tempId, Segment &out)
{
    const QByteArray tempPath = QByteArray(kShmDir) + kNewSegmentPrefix + QByteArray::number(qint64(getpid()))
                                + '.' + QByteArray::number(tempId);
    const int fd = ::open(tempPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    Segment segment;
    int error = 0;
    // fchmod() sets the exact mode whatever the umask left. The shared lock is taken before the
    // file is published, so a sweep that finds it later leaves it alone.
    if (fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_SH) != 0 || ftruncate(fd, off_t(kSegmentBytes)) != 0)
        error = errno;
    if (error == 0) {
        segment = mapSegment(fd);
        if (!segment.header || !initHeader(segment.header))
            error = EIO;
    }
    // link() does not replace an existing name, so of several processes creating the same queue
    // just one succeeds. If a sweep removed the temporary file before it was locked, this fails
    // with ENOENT and attach() tries again.
    if (error == 0 && ::link(tempPath.constData(), path.constData()) != 0)
        error = errno;
    ::unlink(tempPath.constData());
    if (error != 0) {
        unmapSegment(segment);
        ::close(fd);
        return error;
    }
    out = segment;
    return 0;
}

bool startsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Removes every queue segment that no live process holds.
void removeAbandonedSegments()
{
    DIR *dir = opendir(kShmDir);
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (!startsWith(entry->d_name, kSegmentPrefix) && !startsWith(entry->d_name, kNewSegmentPrefix))
            continue;
        const QByteArray path = QByteArray(kShmDir) + entry->d_name;
        // O_NONBLOCK keeps the open from hanging on a FIFO that happens to carry a matching name.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Holding the exclusive lock, nobody else can remove this file, so the name
        // still names it when the check passes. Other users' queues are theirs.
        struct stat info {};
        // The exclusive lock is refused while any open descriptor holds the shared one. LOCK_NB
        // makes the sweep pass over such queues instead of waiting for their users to exit.
        if (fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && pathNamesDescriptor(path, fd))
            ::unlink(path.constData());
        ::close(fd);
    }
    closedir(dir);
}

int attach(const QString &queueName, Segment &out)
{
    Registry &state = registry();
    // Held until the return, so two threads asking for the same new name end up with one mapping
    // and one registry entry.
    QMutexLocker locker(&state.mutex);
    const auto known = state.segments.constFind(queueName);
    if (known != state.segments.constEnd()) {
        out = known.value();
        return VYShmqOk;
    }
    const QByteArray fileName = segmentFileName(queueName);
    if (fileName.isEmpty())
        return VYShmqBadArgument;
    // Runs at most once in a process, before it opens its first segment; an unusable name returns
    // above without using up the sweep.
    if (!state.swept) {
        state.swept = true;
        removeAbandonedSegments();
    }
    const QByteArray path = QByteArray(kShmDir) + fileName;
    for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
        int error = openExistingSegment(path, out);
        if (error == ENOENT)
            error = createSegment(path, state.nextTempId++, out);
        if (error == 0) {
            state.segments.insert(queueName, out);
            return VYShmqOk;
        }
        // These three mean that another process created or removed a file between two steps, so a
        // new attempt can succeed. Other errors would only repeat and end the loop at once.
        if (error != ENOENT && error != ESTALE && error != EEXIST)
            break;
    }
    return VYShmqUnavailable;
}

// The first comparison keeps the unsigned subtraction from wrapping. A difference equal to
// kRingBytes is valid: the ring is exactly full.
bool hasSanePositions(const SharedHeader *header)
{
    return header->tail >= header->head && header->tail - header->head <= kRingBytes;
}

// A peer that rewrote the header leaves a queue whose messages cannot be trusted: they
// are dropped and the header is set right again. A holder that died mid-call does not
// get here: messages are committed by the single store of the tail.
bool dropIfDamaged(SharedHeader *header)
{
    if (hasExpectedLayout(header) && hasSanePositions(header))
        return false;
    header->magic = kMagic;
    header->version = kLayoutVersion;
    header->ringBytes = quint32(kRingBytes);
    // Empties the queue without relying on either position: since offsets are taken modulo the
    // ring size, any tail value is a usable starting point.
    header->head = header->tail;
    return true;
}

void unlockQueue(SharedHeader *header)
{
    pthread_mutex_unlock(&header->mutex);
}

// Takes the queue's lock (held only on VYShmqOk). VYShmqCorrupt when the queue was
// damaged and has been emptied.
int lockQueue(SharedHeader *header)
{
    const timespec deadline = deadlineAfter(VYShmq::kLockWaitMs);
    // The clock has to be the one deadlineAfter() reads. EOWNERDEAD means that the lock is held
    // here although its last owner died; unlocking without pthread_mutex_consistent() would make
    // the mutex unusable for good.
    const int result = pthread_mutex_clocklock(&header->mutex, CLOCK_MONOTONIC, &deadline);
    if (result == EOWNERDEAD)
        pthread_mutex_consistent(&header->mutex);
    else if (result != 0)
        return result == ETIMEDOUT ? VYShmqBusy : VYShmqUnavailable;
    if (!dropIfDamaged(header))
        return VYShmqOk;
    unlockQueue(header);
    return VYShmqCorrupt;
}

// Copies in up to two pieces. With position 262140 and 16 bytes, 4 go to the end of the ring and
// 12 to its start. The caller has already checked that there is room.
void writeRing(const Segment &segment, quint64 position, const void *data, quint64 size)
{
    const quint64 offset = position % kRingBytes;
    const quint64 first = qMin(size, kRingBytes - offset);
    const auto *bytes = static_cast<const unsigned char *>(data);
    std::memcpy(segment.ring + offset, bytes, first);
    if (size > first)
        std::memcpy(segment.ring, bytes + first, size - first);
}

void readRing(const Segment &segment, quint64 position, void *data, quint64 size)
{
    const quint64 offset = position % kRingBytes;
    const quint64 first = qMin(size, kRingBytes - offset);
    auto *bytes = static_cast<unsigned char *>(data);
    std::memcpy(bytes, segment.ring + offset, first);
    if (size > first)
        std::memcpy(bytes + first, segment.ring, size - first);
}

// The sum is 64-bit and cannot overflow. With 20 bytes available a payload of 4 passes (16 + 4),
// while one of 5 does not.
bool isValidRecord(const RecordHeader &record, quint64 available)
{
    return record.check == (record.payloadBytes ^ kRecordCheck)
           && record.payloadBytes <= quint32(VYShmq::kMaxPayloadBytes)
           && kRecordHeaderBytes + record.payloadBytes <= available;
}

// Removes the oldest record and writes it to buffer in the receive layout. The buffer is written
// only once the record has passed its checks, so on any other result it is left untouched.
int takeMessage(const Segment &segment, void *buffer)
{
    SharedHeader *header = segment.header;
    const int locked = lockQueue(header);
    if (locked != VYShmqOk)
        return locked;
    const quint64 available = header->tail - header->head;
    if (available == 0) {
        unlockQueue(header);
        return VYShmqEmpty;
    }
    RecordHeader record {};
    if (available >= kRecordHeaderBytes)
        readRing(segment, header->head, &record, kRecordHeaderBytes);
    // With a bad length there is no telling where the next record starts, so everything queued is
    // dropped.
    if (available < kRecordHeaderBytes || !isValidRecord(record, available)) {
        header->head = header->tail;
        unlockQueue(header);
        return VYShmqCorrupt;
    }
    auto *out = static_cast<unsigned char *>(buffer);
    // Copied field by field because the ring's record starts with the length while the buffer
    // starts with the type. The length used is the local copy that was checked, so a peer changing
    // the ring now cannot enlarge the copy.
    std::memcpy(out, &record.type, 4);
    std::memcpy(out + 4, &record.param, 4);
    std::memcpy(out + 8, &record.payloadBytes, 4);
    readRing(segment, header->head + kRecordHeaderBytes, out + VYShmq::kBufferHeaderBytes, record.payloadBytes);
    header->head += kRecordHeaderBytes + record.payloadBytes;
    unlockQueue(header);
    return VYShmqOk;
}

void drainWakeups(SharedHeader *header)
{
    while (sem_trywait(&header->wakeups) == 0) {
    }
}

// False once the deadline has passed without a wake-up.
bool waitForWakeup(SharedHeader *header, const timespec &deadline)
{
    if (sem_clockwait(&header->wakeups, CLOCK_MONOTONIC, &deadline) == 0)
        return true;
    // A signal counts as a wake-up: the caller looks again and then waits on against the same
    // deadline.
    return errno == EINTR;
}

QString nameFromUtf16(const char16_t *queueName)
{
    return queueName ? QString::fromUtf16(queueName) : QString();
}
}

int VY_SHMQ_Send(const char16_t *queueName, int type, int param, const void *data, int size)
{
    return VYShmq::send(nameFromUtf16(queueName), type, param, data, size);
}

int VY_SHMQ_Receive(void *buffer, int waitMs, const char16_t *queueName)
{
    return VYShmq::receive(buffer, waitMs, nameFromUtf16(queueName));
}

int VYShmq::send(const QString &queueName, int type, int param, const void *data, int size)
{
    if (size < 0 || (size > 0 && !data))
        return VYShmqBadArgument;
    if (size > kMaxPayloadBytes)
        return VYShmqTooLarge;
    Segment segment;
    int result = attach(queueName, segment);
    if (result != VYShmqOk)
        return result;
    SharedHeader *header = segment.header;
    result = lockQueue(header);
    if (result != VYShmqOk)
        return result;
    // A 100-byte payload takes 116 bytes of the ring; an empty one still takes 16 for its header.
    const quint64 needed = kRecordHeaderBytes + quint64(size);
    if (needed > kRingBytes - (header->tail - header->head)) {
        unlockQueue(header);
        return VYShmqFull;
    }
    const RecordHeader record {quint32(size), type, param, quint32(size) ^ kRecordCheck};
    writeRing(segment, header->tail, &record, kRecordHeaderBytes);
    if (size > 0)
        writeRing(segment, header->tail + kRecordHeaderBytes, data, quint64(size));
    header->tail += needed;   // the message becomes visible only here
    unlockQueue(header);
    // Posted after the unlock, so the woken reader does not run straight into the sender's lock.
    sem_post(&header->wakeups);
    return VYShmqOk;
}

int VYShmq::receive(void *buffer, int waitMs, const QString &queueName)
{
    if (!buffer)
        return VYShmqBadArgument;
    Segment segment;
    const int attached = attach(queueName, segment);
    if (attached != VYShmqOk)
        return attached;
    // A negative wait becomes 0, which means one look without waiting; 60000 becomes 1000. The
    // deadline is fixed once, so repeated wake-ups do not extend it.
    const int boundedWaitMs = qBound(0, waitMs, kMaxWaitMs);
    const timespec deadline = deadlineAfter(boundedWaitMs);
    for (;;) {
        // Drained before looking, not after: a message committed after the look still has its post
        // to come, which ends the wait below. The other order could throw that post away and leave
        // the reader asleep beside a message.
        drainWakeups(segment.header);
        const int result = takeMessage(segment, buffer);
        if (result != VYShmqEmpty || boundedWaitMs == 0)
            return result;
        // One last look, because a sender may have committed its message but not yet posted when
        // the deadline passed.
        if (!waitForWakeup(segment.header, deadline))
            return takeMessage(segment, buffer);
    }
}

QString VYShmq::segmentPath(const QString &queueName)
{
    const QByteArray fileName = segmentFileName(queueName);
    return fileName.isEmpty() ? QString() : QString::fromUtf8(QByteArray(kShmDir) + fileName);
}

bool VYShmq::holdLockForTest(const QString &queueName)
{
    // The calling thread remains the owner. While it lives, other threads and processes get
    // VYShmqBusy after kLockWaitMs; once it has ended, the next caller takes the lock over through
    // EOWNERDEAD.
    Segment segment;
    return attach(queueName, segment) == VYShmqOk && lockQueue(segment.header) == VYShmqOk;
}
