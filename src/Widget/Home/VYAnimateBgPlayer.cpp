#include "Widget/Home/VYAnimateBgPlayer.h"

#include "Common/VYLog.h"
#include "Update/VYAnimateBgManager.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <limits>

struct VYAnimateBgPlayer::Prepared
{
    QMutex mutex;
    quint64 generation = 0;
    int index = 0;
    bool ready = false;
    QImage image;
};

VYAnimateBgPlayer::VYAnimateBgPlayer(QObject *parent)
    : QObject(parent)
    , m_prepared(std::make_shared<Prepared>())
{
    // One frame ahead is all the player needs.
    m_decoder.setMaxThreadCount(1);
}

VYAnimateBgPlayer::~VYAnimateBgPlayer()
{
    m_decoder.waitForDone();
}

int VYAnimateBgPlayer::intervalForFrameRate(int frameRate)
{
    return 1000 / (frameRate > 0 ? frameRate : 1);
}

bool VYAnimateBgPlayer::startFromCache()
{
    VYAnimateBgManager *manager = VYAnimateBgManager::instance();
    manager->clearOtherLocalCachedFiles();
    QString folder;
    QString md5;
    int frameRate = 0;
    int durationInSecond = 0;
    const int error = manager->getLastAnimateBgInfo(folder, md5, frameRate, durationInSecond);
    bool valid = false;
    if (error != 0) {
        manager->clearAllFoldAndFiles();
        m_switchOn = false;
    } else {
        valid = manager->checkAnimateFoldValid(folder, frameRate, durationInSecond);
        if (valid)
            startAnimateBg(folder, durationInSecond, frameRate);
    }
    VY_LOG_I("nError%d,bAnimateValid:%d,nFrameRate:%d,durationInSecond:%d,animatePath:%s", error, valid ? 1 : 0,
             frameRate, durationInSecond, qUtf8Printable(folder));
    return valid;
}

void VYAnimateBgPlayer::startAnimateBg(const QString &folder, int durationInSecond, int frameRate)
{
    m_switchOn = true;
    m_animatePath = folder;
    emit sloganChanged(VYAnimateBgManager::sloganPath(folder));
    const qint64 frames = qint64(durationInSecond) * frameRate;
    m_frameCount = frames < 0 ? 0 : int(qMin<qint64>(frames, std::numeric_limits<int>::max()));
    m_frameIndex = 1;
    ++m_generation;
    m_current = QImage();
    m_currentIndex = 0;
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &VYAnimateBgPlayer::tick);
    }
    m_timer->stop();
    m_timer->start(intervalForFrameRate(frameRate));
    emit frameChanged();
}

void VYAnimateBgPlayer::didDownloadAnimationRes(bool switchOn, bool success, const QString &folder, int frameRate,
                                                int duration)
{
    if (switchOn && success)
        startAnimateBg(folder, duration, frameRate);
    else
        switchOff();
    VY_LOG_I("bSuccess:%d,animateSwitch:%d,FrameRate:%d,nDuarions:%d,path:%s", success ? 1 : 0,
             m_switchOn ? 1 : 0, frameRate, duration, qUtf8Printable(folder));
}

void VYAnimateBgPlayer::switchOff()
{
    m_switchOn = false;
    if (m_timer)
        m_timer->stop();
    ++m_generation;
    m_current = QImage();
    m_currentIndex = 0;
    emit frameChanged();
}

bool VYAnimateBgPlayer::isTimerActive() const
{
    return m_timer && m_timer->isActive();
}

int VYAnimateBgPlayer::timerInterval() const
{
    return m_timer ? m_timer->interval() : 0;
}

void VYAnimateBgPlayer::tick()
{
    ++m_frameIndex;
    if (m_frameIndex > m_frameCount)
        m_frameIndex = 1;
    emit frameChanged();
}

QImage VYAnimateBgPlayer::currentPicture()
{
    if (!m_switchOn)
        return staticBackground();
    if (m_animatePath.isEmpty())
        return QImage();
    if (m_currentIndex != m_frameIndex) {
        QImage picture = takePrepared(m_frameIndex);
        if (picture.isNull())
            picture = prepareFrame(VYAnimateBgManager::framePath(m_animatePath, m_frameIndex));
        m_current = picture;
        m_currentIndex = m_frameIndex;
        requestFrame(m_frameIndex >= m_frameCount ? 1 : m_frameIndex + 1);
    }
    return m_current;
}

bool VYAnimateBgPlayer::paint(QPainter &painter)
{
    const QImage picture = currentPicture();
    if (!m_painted) {
        // The window's first frame: the start-up benchmark times the launch by it.
        m_painted = true;
        VY_LOG_I("first frame, animation:%d", m_switchOn ? 1 : 0);
    }
    if (picture.isNull())
        return false;
    // The picture's corners are cut out already: it is copied as it is, without
    // blending. The clip is for what the window draws over it.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.setCompositionMode(mode);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), kCornerRadius, kCornerRadius,
                        Qt::AbsoluteSize);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip, Qt::ReplaceClip);
    return true;
}

void VYAnimateBgPlayer::requestFrame(int index)
{
    if (index == m_currentIndex)
        return;
    std::shared_ptr<Prepared> prepared = m_prepared;
    const quint64 generation = m_generation;
    {
        QMutexLocker locker(&prepared->mutex);
        prepared->generation = generation;
        prepared->index = index;
        prepared->ready = false;
        prepared->image = QImage();
    }
    const QString path = VYAnimateBgManager::framePath(m_animatePath, index);
    m_decoder.start([prepared, generation, index, path] {
        QImage picture = prepareFrame(path);
        QMutexLocker locker(&prepared->mutex);
        if (prepared->generation == generation && prepared->index == index) {
            prepared->image = std::move(picture);
            prepared->ready = true;
        }
    });
}

QImage VYAnimateBgPlayer::takePrepared(int index)
{
    {
        QMutexLocker locker(&m_prepared->mutex);
        if (m_prepared->generation != m_generation || m_prepared->index != index)
            return QImage();
    }
    // The frame that is due is on its way: wait for it rather than decode it twice.
    m_decoder.waitForDone();
    QMutexLocker locker(&m_prepared->mutex);
    if (!m_prepared->ready)
        return QImage();
    m_prepared->ready = false;
    return std::move(m_prepared->image);
}

QImage VYAnimateBgPlayer::staticBackground()
{
    if (m_static.isNull())
        m_static = prepareFrame(QStringLiteral(":/vy/backgroud/home.png"));
    return m_static;
}

// Only the four corner squares are touched.
QImage VYAnimateBgPlayer::prepareFrame(const QString &path)
{
    QImage picture(path);
    if (picture.isNull())
        return QImage();
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF whole(0, 0, picture.width(), picture.height());
    QPainterPath rounded;
    rounded.addRoundedRect(whole, kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    const QSizeF corner(kCornerRadius, kCornerRadius);
    const QPointF corners[] = {whole.topLeft(), QPointF(whole.right() - kCornerRadius, 0),
                               QPointF(0, whole.bottom() - kCornerRadius),
                               QPointF(whole.right() - kCornerRadius, whole.bottom() - kCornerRadius)};
    for (const QPointF &origin : corners) {
        QPainterPath square;
        square.addRect(QRectF(origin, corner));
        painter.fillPath(square.subtracted(rounded), Qt::black);
    }
    painter.end();
    return picture;
}
