/*
 * Decodes a list of wanted pictures on its own thread and hands them out by path and side. One
 * mutex guards both the list and the results, so picture() can be called during a pass.
 */
#include "Widget/VYStripPictureLoader.h"

#include "Common/VYPictureReader.h"
#include "Thread/VYIconDownloadThread.h"

VYStripPictureLoader::VYStripPictureLoader(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("thread:VY-StripPictures"));
}

VYStripPictureLoader::~VYStripPictureLoader()
{
    requestInterruption();
    wait();
}

void VYStripPictureLoader::addPicture(const QString &path, int side)
{
    const Key key(path, side);
    QMutexLocker locker(&m_mutex);
    if (!path.isEmpty() && !m_wanted.contains(key))
        m_wanted.append(key);
}

QImage VYStripPictureLoader::picture(const QString &path, int side) const
{
    QMutexLocker locker(&m_mutex);
    return m_pictures.value(Key(path, side));
}

QImage VYStripPictureLoader::decode(const QString &path, int side)
{
    QImage image;
    VYPictureReader::read(path, VYIconDownloadThread::kMaxIconBytes, kMaxSide, QSize(side, side), Qt::KeepAspectRatio,
                          image);
    return image;
}

void VYStripPictureLoader::run()
{
    // The pass works on a copy: a picture added after this point is not decoded in it.
    QList<Key> wanted;
    {
        QMutexLocker locker(&m_mutex);
        wanted = m_wanted;
    }
    for (const Key &key : wanted) {
        if (isInterruptionRequested())
            return;
        const QImage image = decode(key.first, key.second);
        // The lock is taken only after decoding, so a reader does not wait for a slow picture.
        QMutexLocker locker(&m_mutex);
        m_pictures.insert(key, image);
    }
}
