#pragma once

#include <QImage>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

// The animated background's frames that come next, prepared in play order on one
// worker thread that lives as long as the queue. The GUI thread asks for frames with
// request() and takes each when it is due, without waiting: a frame not ready yet is
// announced by the Prepared call once it is.
class VYAnimateFrameQueue
{
public:
    // Called on the worker thread for each frame.
    using Prepare = std::function<QImage(const QString &path)>;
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
    // The prepared frame index, when it is queued and ready: the frames queued before it
    // are dropped. NotReady: the worker has not finished it (it stays queued);
    // NotQueued: it was never asked for.
    Take take(int index, QImage &picture);
    // Drops everything queued; a frame the worker is preparing is thrown away.
    void clear();

private:
    struct State;

    Prepare m_prepare;
    Prepared m_prepared;
    std::shared_ptr<State> m_state;
    QThreadPool m_worker;
};
