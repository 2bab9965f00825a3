#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

// Decodes pictures for a widget on a thread of its own, one at a time in the order
// asked, so that the GUI thread never decodes one nor waits for one. Each picture comes
// back on the object's thread with decoded, in that order. The destructor drops the
// decodes not started yet and waits for the one under way: with VYPictureReader's
// limits, a moment.
class VYPictureWorker : public QObject
{
    Q_OBJECT
public:
    using Decode = std::function<QImage()>;

    explicit VYPictureWorker(QObject *parent = nullptr);
    ~VYPictureWorker() override;

    // Runs decode on the worker thread after the decodes asked before.
    void request(Decode decode);
    // Decodes asked for whose picture has not come back yet.
    int pending() const { return m_pending.load(); }

signals:
    // A picture asked for; null when it did not decode.
    void decoded(const QImage &picture);

private:
    std::atomic<int> m_pending{0};
    QThreadPool m_thread;
};
