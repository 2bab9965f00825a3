#pragma once

#include "Platform/VYShmq.h"

#include <pthread.h>
#include <semaphore.h>
#include <cstddef>

// The shared header at the start of every queue segment. Any process of the same user
// can write it, so the queue trusts none of it: the ring size is our constant, and the
// positions are checked under the lock before each use.
namespace VYShmqLayout {

constexpr quint32 kMagic = 0x56595351;   // "VYSQ"
constexpr quint32 kLayoutVersion = 1;

struct SharedHeader
{
    quint32 magic;
    quint32 version;
    quint32 ringBytes;   // written for peers to see; never read back as a size
    quint32 reserved;
    pthread_mutex_t mutex;
    sem_t wakeups;   // a hint for waiting readers, not a message count
    quint64 head;    // ring bytes taken by readers so far
    quint64 tail;    // ring bytes of complete messages written so far
};

// The header of each message in the ring, followed by its payload. The ring is as
// writable as the shared header: a reader checks every record before it copies one.
struct RecordHeader
{
    quint32 payloadBytes;
    qint32 type;
    qint32 param;
    quint32 check;   // payloadBytes ^ kRecordCheck: catches a damaged ring
};
constexpr quint32 kRecordCheck = 0x5a3c96e1;

constexpr size_t kRingOffset = (sizeof(SharedHeader) + 63) & ~size_t(63);
constexpr size_t kSegmentBytes = kRingOffset + size_t(VYShmq::kRingBytes);

}
