#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <future>
#include <memory>

class QPainter;
class QTimer;
class VYAnimateFrameQueue;

// The main window's animated background: plays home_1.jpg .. home_<N>.jpg of a frame
// folder in a loop on a frame timer of 1000 / frame rate ms, and shows the static
// background while the animation is off, or when its frame rate or frame count is
// outside the bounds an animation may play at (VYAnimateBgModel::playbackProblem).
//
// Frames are files of the cache, read on the worker without waiting through the
// own-file opener within VYAnimateBgManager::kMaxPictureBytes: anything else in their
// place shows as a picture that does not decode. The slogan is only announced: no
// picture file is read on the GUI thread.
//
// The frames are decoded, and their corners cut, on a worker a few frames ahead of the
// one shown, so a tick only swaps pictures on the GUI thread; the frames shown and
// their times are those of loading each frame when it is due. The GUI thread never
// waits for the worker: should a due frame not be ready (the worker's first decode also
// loads the decoder; another program's load can keep it waiting), the picture shown
// before stays, or the static background, and frameChanged follows when it is ready. The window creates the
// player, paints with paint() and repaints on frameChanged.
class VYAnimateBgPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 15;
    // Frames prepared ahead of the one shown: slack for a worker that another
    // program's load keeps waiting.
    static constexpr int kFramesAhead = 3;
    // Test seam: called on the worker with the path of each frame before it is read,
    // so that a test can hold the worker there.
    using FrameHold = void (*)(const QString &path);
    static inline std::atomic<FrameHold> s_frameHoldForTest{nullptr};

    explicit VYAnimateBgPlayer(QObject *parent = nullptr);
    ~VYAnimateBgPlayer() override;

    // The cached animation of the last run, when its folder is complete; cleans the
    // cache of everything else first. True when it plays.
    bool startFromCache();
    // Plays folder from frame 1; the slogan of the folder is announced by sloganChanged.
    // An animation outside the bounds is not played: the static background shows and
    // the result is false.
    bool startAnimateBg(const QString &folder, int durationInSecond, int frameRate);
    // The download thread's result as the self-update manager passes it on, with the
    // index's switch: plays the new folder, or switches the animation off.
    void didDownloadAnimationRes(bool switchOn, bool success, const QString &folder, int frameRate, int duration);
    // Static background again; the frame timer stops.
    void switchOff();

    // Draws the current picture clipped to the window's rounded corners; false when
    // there is none (the caller then paints nothing of its own).
    bool paint(QPainter &painter);

    bool isOn() const { return m_switchOn; }
    bool isTimerActive() const;
    int timerInterval() const;
    int frameIndex() const { return m_frameIndex; }
    // The frame of this run paint() draws now: frameIndex() once the worker had it
    // ready, 0 while none of the run has been.
    int shownFrameIndex() const { return m_currentIndex; }
    int frameCount() const { return m_frameCount; }
    QString animatePath() const { return m_animatePath; }
    // The picture paint() draws now (null when there is none).
    QImage currentPicture();

    // 1000 / frameRate ms (1000 ms for a frame rate of 0 or less).
    static int intervalForFrameRate(int frameRate);
    // The frame at path as the worker prepares it for paint(): the part the window
    // shows, decoded alone, in the window's format, with the window's rounded corners
    // cut out. Null when it is not a regular file within the picture limit or will not
    // load, or when VYPictureReader::check refuses it: not a PNG or JPEG, a JPEG of too
    // many scans, or a header that claims more than VYPictureReader::kMaxSide pixels a
    // side (check and declared then tell the refusal; the player reports the first
    // refusal of an animation).
    static QImage prepareFrame(const QString &path, int *check = nullptr, QSize *declared = nullptr);

signals:
    // A new picture is due: the window repaints.
    void frameChanged();
    // The slogan picture of the animation that starts ("<folder>/slogan.png").
    void sloganChanged(const QString &path);

private:
    void tick();
    void queueAhead();
    QImage staticBackground();
    static QImage prepareStaticBackground();
    // The picture in the window's format with the window's rounded corners cut out.
    static QImage cutCorners(QImage picture);
    // prepareFrame on the worker, reporting the first frame of the animation it refuses.
    QImage prepareReporting(const QString &path);
    void reportRefusedPicture(const QString &path, int check, const QSize &declared);

    QTimer *m_timer = nullptr;
    bool m_switchOn = false;
    bool m_painted = false;
    QString m_animatePath;
    int m_frameIndex = 1;
    int m_frameCount = 0;
    QImage m_current;
    int m_currentIndex = 0;
    // The static background, prepared on a thread of its own from construction on: the
    // window's first paint, which needs it, then seldom waits for it.
    std::future<QImage> m_staticPending;
    QImage m_static;
    // Set while a due frame is awaited; the worker's notice clears it.
    std::atomic<bool> m_awaitingFrame{false};
    // A picture of this animation was refused and reported.
    std::atomic<bool> m_refusalReported{false};
    std::unique_ptr<VYAnimateFrameQueue> m_queue;
};
