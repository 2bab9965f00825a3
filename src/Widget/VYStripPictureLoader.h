#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

// Decodes the pictures of a top-bar strip off the GUI thread, once the strip's image
// thread has brought them into the cache: each at the square side it is shown at
// (aspect kept), each file and side once. Strip pictures are shown at 28 to 128 px: one
// that declares more than kMaxSide pixels a side, or that VYPictureReader refuses for
// its format, is refused before any pixel is decoded (reported once per file, as every
// refused picture) and left out, as is one that is missing or does not decode. The
// strip builds its row from picture() once the pass is over (QThread::finished). The
// destructor ends the pass between two pictures and waits for the one under way.
class VYStripPictureLoader : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxSide = 1024;

    explicit VYStripPictureLoader(QObject *parent);
    ~VYStripPictureLoader() override;

    // Before start(): the picture at path, shown side x side pixels. An empty path is ignored.
    void addPicture(const QString &path, int side);
    // The picture decoded for path and side; null when it is left out or not decoded yet.
    QImage picture(const QString &path, int side) const;

    // One strip picture as the pass decodes it (any thread); null when it is left out.
    static QImage decode(const QString &path, int side);

protected:
    void run() override;

private:
    using Key = QPair<QString, int>;

    mutable QMutex m_mutex;
    QList<Key> m_wanted;
    QHash<Key, QImage> m_pictures;
};
