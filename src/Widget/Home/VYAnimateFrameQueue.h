#pragma once

#include <QImage>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

// The animated background's frames that come next, prepared in play order on one
// worker thread that lives as long as the queue. The GUI thread asks for frames with
// request() and takes each when it is due; a frame it takes that the worker is still on
// is waited for, so the frame shown is always the one that is due.
class VYAnimateFrameQueue
{
public:
    using Prepare = QImage (*)(const QString &path);
    // Called on the worker thread each time a frame is ready.
    using Prepared = std::function<void()>;
    enum class Take { Taken, NotQueued, NotReady };

    VYAnimateFrameQueue(Prepare prepare, Prepared prepared);
    ~VYAnimateFrameQueue();

    VYAnimateFrameQueue(const VYAnimateFrameQueue &) = delete;
    VYAnimateFrameQueue &operator=(const VYAnimateFrameQueue &) = delete;

    // Queues frame index (the picture at path) after those queued already.
    void request(int index, const QString &path);
    // Frames queued and not taken yet.
    int pending() const;
    // The index of the frame queued last; 0 when none is.
    int lastRequested() const;
    // The prepared frame index, when it is queued: the frames queued before it are
    // dropped, and while the worker prepares it, it is waited for when wait is true and
    // NotReady is returned otherwise. NotQueued: the caller prepares it itself.
    Take take(int index, QImage &picture, bool wait);
    // Drops everything queued; a frame the worker is preparing is thrown away.
    void clear();

private:
    struct State;

    Prepare m_prepare;
    Prepared m_prepared;
    std::shared_ptr<State> m_state;
    QThreadPool m_worker;
};
