/*
 * Hands pictures from one pool thread to the caller of take() through a deque of slots guarded by
 * a mutex. request() appends a slot and starts a job that knows it only by its serial. The job
 * copies the path out, prepares the picture unlocked, then looks the slot up again to store the
 * result. If take() or clear() removed the slot meanwhile, the lookup fails and the picture is
 * dropped.
 */
#include "Widget/Home/VYAnimateFrameQueue.h"

#include <QMutex>

#include <deque>

namespace {
struct Slot
{
    // Names the slot across the unlocked part of a job; the index cannot, since a looping
    // animation asks for the same index again.
    quint64 serial = 0;
    int index = 0;
    QString path;
    bool ready = false;
    QImage picture;
};
}

struct VYAnimateFrameQueue::State
{
    QMutex mutex;
    quint64 lastSerial = 0;
    std::deque<Slot> frames;

    // Call with the mutex held; the pointer is good only until it is released, as another thread
    // may then remove the slot.
    Slot *find(quint64 serial)
    {
        for (Slot &slot : frames) {
            if (slot.serial == serial)
                return &slot;
        }
        return nullptr;
    }
};

VYAnimateFrameQueue::VYAnimateFrameQueue(Prepare prepare, Prepared prepared)
    : m_prepare(std::move(prepare))
    , m_prepared(std::move(prepared))
    , m_state(std::make_shared<State>())
{
    // One worker, kept: starting a thread per frame would cost more than the frame.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

VYAnimateFrameQueue::~VYAnimateFrameQueue()
{
    // Jobs not yet started find no slot and return at once, so the wait covers at most the one in
    // progress. Without the wait, that job could call prepared after the queue's owner is gone.
    clear();
    m_worker.waitForDone();
}

void VYAnimateFrameQueue::request(int index, const QString &path)
{
    quint64 serial = 0;
    {
        QMutexLocker locker(&m_state->mutex);
        serial = ++m_state->lastSerial;
        Slot slot;
        slot.serial = serial;
        slot.index = index;
        slot.path = path;
        m_state->frames.push_back(std::move(slot));
    }
    std::shared_ptr<State> state = m_state;
    const Prepare prepare = m_prepare;
    const Prepared prepared = m_prepared;
    m_worker.start([state, prepare, prepared, serial] {
        QString path;
        {
            QMutexLocker locker(&state->mutex);
            const Slot *slot = state->find(serial);
            if (!slot)
                return; // dropped meanwhile
            path = slot->path;
        }
        QImage picture = prepare(path);
        {
            QMutexLocker locker(&state->mutex);
            if (Slot *slot = state->find(serial)) {
                slot->picture = std::move(picture);
                slot->ready = true;
            }
        }
        // Called with the mutex released, so the callback may use the queue, and also when the
        // slot was dropped during prepare().
        if (prepared)
            prepared();
    });
}

int VYAnimateFrameQueue::pending() const
{
    QMutexLocker locker(&m_state->mutex);
    return int(m_state->frames.size());
}

int VYAnimateFrameQueue::lastRequested() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->frames.empty() ? 0 : m_state->frames.back().index;
}

VYAnimateFrameQueue::Take VYAnimateFrameQueue::take(int index, QImage &picture)
{
    QMutexLocker locker(&m_state->mutex);
    std::deque<Slot> &frames = m_state->frames;
    // With 4, 5 and 6 queued, take(5) drops 4 and leaves 6 queued; an index that is not queued
    // empties the deque.
    while (!frames.empty() && frames.front().index != index)
        frames.pop_front();
    if (frames.empty())
        return Take::NotQueued;
    if (!frames.front().ready)
        return Take::NotReady;
    picture = std::move(frames.front().picture);
    frames.pop_front();
    return Take::Taken;
}

void VYAnimateFrameQueue::clear()
{
    QMutexLocker locker(&m_state->mutex);
    m_state->frames.clear();
}
