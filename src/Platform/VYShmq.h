#pragma once

#include <QString>
#include <QtGlobal>

// Results of the queue calls: 0 is success, anything else a failure code.
enum VYShmqResult {
    VYShmqOk = 0,
    VYShmqBadArgument = 1,   // empty or unusable queue name, bad size, no buffer
    VYShmqTooLarge = 2,      // the payload does not fit the receive buffer
    VYShmqUnavailable = 3,   // the shared segment cannot be opened or created
    VYShmqFull = 4,          // no room left: the message is not queued
    VYShmqEmpty = 5,         // nothing to read
    VYShmqCorrupt = 6,       // the queue held damaged data; it was emptied
    VYShmqBusy = 7           // a live peer kept the queue locked too long
};

// The queue library's two entry points. Queue names are zero-terminated UTF-16 texts.
int VY_SHMQ_Send(const char16_t *queueName, int type, int param, const void *data, int size);
int VY_SHMQ_Receive(void *buffer, int waitMs, const char16_t *queueName);

// Named cross-process message queue over shared memory.
//
// Each queue is a segment in /dev/shm (mode 0600) holding a byte ring guarded by a
// process-shared robust mutex, so a peer that dies inside the queue cannot wedge it:
// the next caller takes the lock over, and because a message becomes visible only by
// the final store of the ring's tail, a half-written message is simply not there.
// A process-shared semaphore wakes a waiting reader.
//
// Any process of the user can write the shared header, so none of it is trusted: the
// ring size is our constant, and head and tail are checked under the lock before each
// use; a damaged queue is emptied and the call returns VYShmqCorrupt. A segment that
// another user owns, or that others may open, is not used (VYShmqUnavailable).
//
// Whoever first uses a name creates the segment (built under a temporary name and
// published by link(), so nobody ever sees it half set up). Every process that uses a
// queue holds a shared flock on it until it exits; the first call of a process
// removes every segment that no live process holds, so queues vanish with their last
// user as named shared memory does elsewhere.
//
// Receive buffer layout: bytes 0-3 message type, 4-7 parameter, 8-11 payload length
// (32-bit integers in machine order), then the payload.
class VYShmq
{
public:
    static constexpr int kReceiveBufferBytes = 10784;
    static constexpr int kBufferHeaderBytes = 12;
    static constexpr int kMaxPayloadBytes = kReceiveBufferBytes - kBufferHeaderBytes;
    static constexpr int kRingBytes = 256 * 1024;
    static constexpr int kMaxWaitMs = 1000;
    // How long a send or receive waits for a peer's lock before giving up.
    static constexpr int kLockWaitMs = 100;

    // Queues one message; never waits for a reader.
    static int send(const QString &queueName, int type, int param, const void *data, int size);
    // Takes the oldest message into buffer (kReceiveBufferBytes long). When the queue
    // is empty, waits up to waitMs (0 to kMaxWaitMs) for one.
    static int receive(void *buffer, int waitMs, const QString &queueName);

    // The segment's file, empty when the name cannot form one.
    static QString segmentPath(const QString &queueName);

    // Test seam: takes the queue's lock and never gives it back, like a peer that
    // dies in the middle of a call.
    static bool holdLockForTest(const QString &queueName);
};
