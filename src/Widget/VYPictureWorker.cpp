#include "Widget/VYPictureWorker.h"

VYPictureWorker::VYPictureWorker(QObject *parent)
    : QObject(parent)
{
    // One thread keeps the order asked in.
    m_thread.setMaxThreadCount(1);
}

VYPictureWorker::~VYPictureWorker()
{
    m_thread.clear();
    m_thread.waitForDone();
}

void VYPictureWorker::request(Decode decode)
{
    ++m_pending;
    m_thread.start([this, decode = std::move(decode)] {
        const QImage picture = decode();
        // The destructor waits for this task: the object is still there to post to.
        QMetaObject::invokeMethod(
            this,
            [this, picture] {
                --m_pending;
                emit decoded(picture);
            },
            Qt::QueuedConnection);
    });
}
