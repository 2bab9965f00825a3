/*
 * Plays the home window's animated background, or shows a static picture when it is off. A timer
 * only advances the frame number and emits frameChanged; the repaint calls paint(), where
 * currentPicture takes the due frame from a queue that prepares frames ahead. A late frame leaves
 * the previous picture up, and the queue's notice triggers another repaint when it arrives.
 * Pictures are decoded, clipped to the window and given rounded corners in advance, so painting is
 * a plain copy.
 */
#include "Widget/Home/VYAnimateBgPlayer.h"

#include "Common/VYLog.h"
#include "Common/VYPictureReader.h"
#include "Model/VYAnimateBgModel.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"
#include "Update/VYAnimateBgManager.h"
#include "Widget/Home/VYAnimateFrameQueue.h"
#include "Widget/Home/VYHomeWidget.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
const char kStaticBackground[] = ":/vy/backgroud/home.png";

// The part of the picture that the window shows (it draws frames at their own size
// from its top-left corner), decoded alone; refused pictures as VYPictureReader refuses
// them (check and declared then tell why).
QImage decodeShownPart(const QByteArray &bytes, const QString &path, int *check, QSize *declared)
{
    QBuffer buffer;
    // The data must be set before open(), as QBuffer ignores setData() while open. The buffer is
    // declared before the reader so that it outlives it.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize claimed;
    const int checked = VYPictureReader::check(bytes, VYPictureReader::kMaxSide, reader, claimed);
    if (check)
        *check = checked;
    if (declared)
        *declared = claimed;
    // Stops before any pixels are decoded; check and declared are already filled in for the
    // caller.
    if (checked != VYPictureReader::Decodable)
        return QImage();
    const QRect window(0, 0, VYHomeWidget::kWidth, VYHomeWidget::kHeight);
    const QRect shown = QRect(QPoint(0, 0), claimed).intersected(window);
    // Clips only a picture that reaches beyond the window. A smaller one is decoded whole and
    // keeps its own size.
    if (shown.size() != claimed)
        reader.setClipRect(shown);
    QImage picture;
    if (!VYPictureReader::decode(reader, path, picture))
        return QImage();
    return picture;
}
}

VYAnimateBgPlayer::VYAnimateBgPlayer(QObject *parent)
    : QObject(parent)
    , m_queue(std::make_unique<VYAnimateFrameQueue>(
          [this](const QString &path) { return prepareReporting(path); },
          [this] {
              // exchange(false) lets one notice through per frame missed by currentPicture, so
              // frames merely prepared ahead cause no repaint. The queued call delivers the signal
              // in this object's thread.
              if (m_awaitingFrame.exchange(false))
                  QMetaObject::invokeMethod(this, &VYAnimateBgPlayer::frameChanged, Qt::QueuedConnection);
          }))
{
    // Decodes the static picture while the window is being set up. The lambda captures nothing, so
    // the task touches no member.
    m_staticPending = std::async(std::launch::async, [] { return prepareStaticBackground(); });
}

// Defined here because destroying the unique_ptr needs the complete VYAnimateFrameQueue type.
VYAnimateBgPlayer::~VYAnimateBgPlayer() = default;

// Whole milliseconds, rounded down: 30 frames a second give 33 ms. Zero or a negative rate counts
// as 1, giving 1000 ms and no division by zero.
int VYAnimateBgPlayer::intervalForFrameRate(int frameRate)
{
    return 1000 / (frameRate > 0 ? frameRate : 1);
}

// Looks up the last animation and plays it if its folder passes the check. When the lookup fails,
// the whole cache is cleared and the static picture is used.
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

// Starts or replaces the animation. Unplayable values switch it off altogether, including one
// already playing.
bool VYAnimateBgPlayer::startAnimateBg(const QString &folder, int durationInSecond, int frameRate)
{
    const QString problem = VYAnimateBgModel::playbackProblem(frameRate, durationInSecond);
    if (!problem.isEmpty()) {
        VY_LOG_W("animateBg not played, %s:%s", qUtf8Printable(problem), qUtf8Printable(folder));
        switchOff();
        return false;
    }
    m_switchOn = true;
    m_animatePath = folder;
    // Allows one refusal report for each animation started.
    m_refusalReported = false;
    // Not read here: the slogan's own worker reads it, or refuses it.
    emit sloganChanged(VYAnimateBgManager::sloganPath(folder));
    // Frames are numbered from 1: 5 s at 30 a second give frames 1 to 150. The product is formed
    // in 64 bits before it is narrowed.
    m_frameCount = int(qint64(durationInSecond) * frameRate);
    m_frameIndex = 1;
    m_queue->clear();
    // 0 matches no frame number, so the next paint fetches frame 1 even if a frame 1 of the former
    // animation is held. m_current is kept and stays visible until then.
    m_currentIndex = 0;
    // Requested before queueAhead, which goes on from the last frame requested and so continues
    // with 2.
    m_queue->request(1, VYAnimateBgManager::framePath(m_animatePath, 1));
    queueAhead();
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &VYAnimateBgPlayer::tick);
    }
    m_timer->stop();
    m_timer->start(intervalForFrameRate(frameRate));
    emit frameChanged();
    return true;
}

void VYAnimateBgPlayer::didDownloadAnimationRes(bool switchOn, bool success, const QString &folder, int frameRate,
                                                int duration)
{
    if (switchOn && success)
        startAnimateBg(folder, duration, frameRate);
    else
        switchOff();
    // Logs m_switchOn rather than the argument, so a start refused by startAnimateBg shows as 0.
    VY_LOG_I("bSuccess:%d,animateSwitch:%d,FrameRate:%d,nDuarions:%d,path:%s", success ? 1 : 0,
             m_switchOn ? 1 : 0, frameRate, duration, qUtf8Printable(folder));
}

void VYAnimateBgPlayer::switchOff()
{
    m_switchOn = false;
    if (m_timer)
        m_timer->stop();
    m_queue->clear();
    // Dropping the last frame makes a later animation begin over the static picture instead of an
    // old frame.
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

// Moves on whether or not the frame is ready, so slow decoding skips frames rather than slowing
// the animation. With 150 frames, 151 wraps to 1.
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
    // Repaints within one frame period skip this block and reuse m_current; a frame is taken from
    // the queue once.
    if (m_currentIndex != m_frameIndex) {
        // The frame that is due is never waited for nor decoded here: until the worker
        // has it, the picture shown before stays, and its notice brings the repaint.
        m_awaitingFrame = true;
        QImage picture;
        switch (m_queue->take(m_frameIndex, picture)) {
        case VYAnimateFrameQueue::Take::NotQueued:
            // Ticks passed the frames queued (a worker kept waiting): queue on from here.
            m_queue->request(m_frameIndex, VYAnimateBgManager::framePath(m_animatePath, m_frameIndex));
            queueAhead();
            return m_current.isNull() ? staticBackground() : m_current;
        case VYAnimateFrameQueue::Take::NotReady:
            return m_current.isNull() ? staticBackground() : m_current;
        case VYAnimateFrameQueue::Take::Taken:
            break;
        }
        // The frame is in hand, so a notice still to come for it is not needed.
        m_awaitingFrame = false;
        m_current = std::move(picture);
        m_currentIndex = m_frameIndex;
        queueAhead();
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
    // Tells the caller that nothing was drawn; the painter's clip and hints are then untouched.
    if (picture.isNull())
        return false;
    // The picture's corners are cut out already: it is copied as it is, without
    // blending. The clip is for what the window draws over it.
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Source mode also copies the transparency of the cut corners, where normal blending would
    // leave earlier pixels showing. The old mode is put back for later drawing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.setCompositionMode(mode);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), kCornerRadius, kCornerRadius,
                        Qt::AbsoluteSize);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The clip and render hints stay set on the painter after the return.
    painter.setClipPath(clip, Qt::ReplaceClip);
    return true;
}

// Keeps the frames that follow the one shown queued, in play order.
void VYAnimateBgPlayer::queueAhead()
{
    // A single frame is requested by startAnimateBg and then held in m_current, so there is
    // nothing to follow it.
    if (m_frameCount <= 1)
        return;
    int index = m_queue->lastRequested();
    if (index == 0)
        index = m_currentIndex;
    // Fills up to kFramesAhead and wraps at the end: with 150 frames and 149 requested last, the
    // next are 150, 1, 2. The loop ends only because each request raises pending().
    while (m_queue->pending() < kFramesAhead) {
        index = index >= m_frameCount ? 1 : index + 1;
        m_queue->request(index, VYAnimateBgManager::framePath(m_animatePath, index));
    }
}

QImage VYAnimateBgPlayer::staticBackground()
{
    // get() waits if the task is still decoding, and leaves the future invalid, so the result is
    // collected once.
    if (m_staticPending.valid())
        m_static = m_staticPending.get();
    // Falls back to decoding in the calling thread when the early attempt gave no picture.
    if (m_static.isNull())
        m_static = prepareStaticBackground();
    return m_static;
}

// The queue's prepare function: makes the frame and reports a refused picture. An empty image is
// returned for a failure.
QImage VYAnimateBgPlayer::prepareReporting(const QString &path)
{
    if (const FrameHold hold = s_frameHoldForTest)
        hold(path);
    // This value stands if the file cannot be read, as prepareFrame then returns before any check;
    // such a failure is not reported as a refusal.
    int check = VYPictureReader::Decodable;
    QSize declared;
    QImage picture = prepareFrame(path, &check, &declared);
    if (VYPictureReader::isRefusal(check))
        reportRefusedPicture(path, check, declared);
    return picture;
}

// Any thread.
void VYAnimateBgPlayer::reportRefusedPicture(const QString &path, int check, const QSize &declared)
{
    // The atomic exchange lets just the first caller report, even when several frames are refused
    // at once.
    if (m_refusalReported.exchange(true))
        return;
    const QString message = check == VYPictureReader::TooLarge
        ? QStringLiteral("animateBg picture larger than %1 pixels a side left out:%2x%3,%4")
              .arg(VYPictureReader::kMaxSide)
              .arg(declared.width())
              .arg(declared.height())
              .arg(path)
        : QStringLiteral("animateBg picture left out, %1:%2")
              .arg(VYPictureReader::refusalText(check, declared, VYPictureReader::kMaxSide), path);
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

QImage VYAnimateBgPlayer::prepareFrame(const QString &path, int *check, QSize *declared)
{
    QByteArray bytes;
    if (VYPlatformOwnFile::read(path, VYAnimateBgManager::kMaxPictureBytes, bytes) != VYPlatformOwnFile::Ok)
        return QImage();
    return cutCorners(decodeShownPart(bytes, path, check, declared));
}

QImage VYAnimateBgPlayer::prepareStaticBackground()
{
    QFile file(QString::fromLatin1(kStaticBackground));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return cutCorners(decodeShownPart(file.readAll(), file.fileName(), nullptr, nullptr));
}

// Only the four corner squares are touched.
QImage VYAnimateBgPlayer::cutCorners(QImage picture)
{
    if (picture.isNull())
        return QImage();
    // The corners need an alpha channel, which the decoded format may lack. Moving the image in
    // lets Qt convert it in place where it can.
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF whole(0, 0, picture.width(), picture.height());
    QPainterPath rounded;
    rounded.addRoundedRect(whole, kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Erases the target by the alpha of what is painted, so the black below only has to be opaque.
    // Antialiased edges are erased partly, giving a smooth curve.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    const QSizeF corner(kCornerRadius, kCornerRadius);
    // QRectF::right() is left plus width, with no minus one: at a radius of 10, a 100 px wide
    // picture has its right squares start at x = 90.
    const QPointF corners[] = {whole.topLeft(), QPointF(whole.right() - kCornerRadius, 0),
                               QPointF(0, whole.bottom() - kCornerRadius),
                               QPointF(whole.right() - kCornerRadius, whole.bottom() - kCornerRadius)};
    for (const QPointF &origin : corners) {
        QPainterPath square;
        square.addRect(QRectF(origin, corner));
        // The square minus the rounded shape is the sliver outside the curve; the rest of the
        // square stays as it was.
        painter.fillPath(square.subtracted(rounded), Qt::black);
    }
    // Painting must end before the image is moved out, as the painter would otherwise still be
    // active on it.
    painter.end();
    return picture;
}
