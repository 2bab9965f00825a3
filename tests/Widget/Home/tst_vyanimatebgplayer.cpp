#include "System/VYSystem.h"
#include "Update/VYAnimateBgManager.h"
#include "Common/VYPictureReader.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "support/VYDecodeCount.h"
#include "support/VYHangWatchdog.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QSize kFrameSize(64, 38);

// Frame n is filled with a grey level that names it.
QColor colourOf(int frame)
{
    return QColor(frame * 2, frame * 2, frame * 2);
}

void writeAnimation(const QString &folder, int frames)
{
    QDir().mkpath(folder);
    QImage slogan(16, 16, QImage::Format_RGB32);
    slogan.fill(Qt::red);
    QVERIFY(slogan.save(folder + QStringLiteral("/slogan.png")));
    for (int n = 1; n <= frames; ++n) {
        QImage frame(kFrameSize, QImage::Format_RGB32);
        frame.fill(colourOf(n));
        QVERIFY(frame.save(VYAnimateBgManager::framePath(folder, n), "JPG", 100));
    }
}

// The frame a picture shows, from the grey level at its centre.
int frameShown(const QImage &picture)
{
    if (picture.isNull())
        return 0;
    return (qGray(picture.pixel(picture.width() / 2, picture.height() / 2)) + 1) / 2;
}

void writeFrame(const QString &path, const QSize &size, int frame)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colourOf(frame));
    QVERIFY(picture.save(path, "JPG", 100));
}

QByteArray jpegOf(int frame)
{
    QImage picture(kFrameSize, QImage::Format_RGB32);
    picture.fill(colourOf(frame));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 100);
    return bytes;
}

// Frames the worker is held before, until the test releases them (or 3 s have passed,
// should the test itself wait for that frame).
std::mutex g_heldMutex;
std::condition_variable g_heldChanged;
QSet<QString> g_held;

void holdWhileAsked(const QString &path)
{
    std::unique_lock<std::mutex> lock(g_heldMutex);
    g_heldChanged.wait_for(lock, std::chrono::seconds(3), [&path] { return !g_held.contains(path); });
}

// The frame file at path, showing the picture of frame `shows`, that the worker reaches
// only once the test releases it.
class HeldFrame
{
public:
    HeldFrame(const QString &path, int shows)
        : m_path(path)
    {
        QFile file(path);
        m_valid = file.open(QIODevice::WriteOnly) && file.write(jpegOf(shows)) > 0;
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_held.insert(m_path);
    }
    ~HeldFrame() { release(); }

    bool isValid() const { return m_valid; }
    void release()
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_held.remove(m_path);
        g_heldChanged.notify_all();
    }

private:
    QString m_path;
    bool m_valid = false;
};

// Ticks only when the test says so.
void stopTimer(VYAnimateBgPlayer &player)
{
    auto *timer = player.findChild<QTimer *>();
    QVERIFY(timer);
    timer->stop();
}

void tick(VYAnimateBgPlayer &player)
{
    auto *timer = player.findChild<QTimer *>();
    QVERIFY(timer);
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}
}

class TestVYAnimateBgPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void frameArithmetic_data();
    void frameArithmetic();
    void framesPlayInOrderAndWrap();
    void sloganAndStartFromCache();
    void switchedOffStopsTimerAndShowsStaticBackground();
    void missingFrameShowsNothing();
    void firstFrameOfARunIsNotWaitedFor();
    void frameNotReadyLeavesTheOneBefore();
    void picturesAreBoundedByTheirClaimedAndShownSizes();
    void noPictureReadOnTheGuiThread();
    void framesOfSlowFormatsLeftOut();

private:
    QString folder() const { return VYSystem::instance()->getAnimateBgResPath() + QLatin1Char('/') + kMd5; }

    std::unique_ptr<VYTestRoots> m_roots;
};

void TestVYAnimateBgPlayer::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    writeAnimation(folder(), 100);
    VYAnimateBgPlayer::s_frameHoldForTest = holdWhileAsked;
}

void TestVYAnimateBgPlayer::frameArithmetic_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("interval"); // 0: not played
    QTest::addColumn<int>("frameCount");

    QTest::newRow("25 fps x 4 s") << 25 << 4 << 40 << 100;
    QTest::newRow("30 fps x 2 s") << 30 << 2 << 33 << 60;
    QTest::newRow("1 fps x 1 s") << 1 << 1 << 1000 << 1;
    QTest::newRow("60 fps x 30 s") << 60 << 30 << 16 << 1800;
    // Outside the bounds: the frame timer would tick every 0 ms, or the frames pass
    // what any background needs.
    QTest::newRow("2000 fps") << 2000 << 1 << 0 << 0;
    QTest::newRow("61 fps") << 61 << 1 << 0 << 0;
    QTest::newRow("60 fps x 31 s") << 60 << 31 << 0 << 0;
    QTest::newRow("0 fps") << 0 << 4 << 0 << 0;
    QTest::newRow("negative fps") << -5 << 4 << 0 << 0;
    QTest::newRow("0 s") << 25 << 0 << 0 << 0;
}

void TestVYAnimateBgPlayer::frameArithmetic()
{
    QFETCH(int, frameRate);
    QFETCH(int, duration);
    QFETCH(int, interval);
    QFETCH(int, frameCount);
    VYAnimateBgPlayer player;
    QCOMPARE(player.startAnimateBg(folder(), duration, frameRate), interval > 0);
    if (interval == 0) {
        QVERIFY(!player.isOn());
        QVERIFY(!player.isTimerActive());
        QCOMPARE(player.currentPicture().size(), QSize(1280, 760)); // the static background
        return;
    }
    QVERIFY(player.isOn());
    QVERIFY(player.isTimerActive());
    QCOMPARE(player.timerInterval(), interval);
    QCOMPARE(player.frameCount(), frameCount);
    QCOMPARE(player.frameIndex(), 1);
    for (int i = 0; i < 3; ++i)
        tick(player);
    QCOMPARE(player.frameIndex(), frameCount == 1 ? 1 : 4);
}

void TestVYAnimateBgPlayer::framesPlayInOrderAndWrap()
{
    VYAnimateBgPlayer player;
    QSignalSpy repaints(&player, &VYAnimateBgPlayer::frameChanged);
    player.startAnimateBg(folder(), 4, 25);
    stopTimer(player);
    // Each frame shows as soon as the worker has it; never another one meanwhile but
    // the frame before.
    for (int i = 0; i < 205; ++i) {
        const int due = i % 100 + 1;
        const int previous = i == 0 ? 0 : (i - 1) % 100 + 1;
        const int now = frameShown(player.currentPicture());
        if (now != due) {
            QVERIFY2(i == 0 || now == previous, qPrintable(QStringLiteral("frame %1 at tick %2").arg(now).arg(i)));
            QTRY_COMPARE(frameShown(player.currentPicture()), due);
        }
        tick(player);
    }
    QVERIFY(repaints.count() >= 1 + 205);
    // The window's corners stay see-through.
    const QImage picture = player.currentPicture();
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);

    // A restart begins again at frame 1.
    player.startAnimateBg(folder(), 4, 25);
    stopTimer(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 1);
}

void TestVYAnimateBgPlayer::sloganAndStartFromCache()
{
    QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(25, 4, kMd5) == 0);
    VYAnimateBgPlayer player;
    QSignalSpy slogans(&player, &VYAnimateBgPlayer::sloganChanged);
    QVERIFY(player.startFromCache());
    QVERIFY(player.isOn());
    QCOMPARE(player.timerInterval(), 40);
    QCOMPARE(slogans.count(), 1);
    QCOMPARE(slogans.at(0).at(0).toString(), folder() + QStringLiteral("/slogan.png"));

    // A state file naming an incomplete animation leaves the static background.
    QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(25, 5, kMd5) == 0);
    VYAnimateBgPlayer second;
    QVERIFY(!second.startFromCache());
    QVERIFY(!second.isOn());
    QVERIFY(!second.isTimerActive());
    QVERIFY(QFileInfo(folder()).isDir());
    QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(25, 4, kMd5) == 0);
}

void TestVYAnimateBgPlayer::switchedOffStopsTimerAndShowsStaticBackground()
{
    VYAnimateBgPlayer player;
    player.didDownloadAnimationRes(true, true, folder(), 25, 4);
    QVERIFY(player.isOn());
    QVERIFY(player.isTimerActive());
    QTRY_COMPARE(player.currentPicture().size(), kFrameSize);

    player.didDownloadAnimationRes(true, false, folder(), 25, 4);
    QVERIFY(!player.isOn());
    QVERIFY(!player.isTimerActive());
    const QImage background = player.currentPicture();
    QCOMPARE(background.size(), QSize(1280, 760));

    player.didDownloadAnimationRes(true, true, folder(), 25, 4);
    player.didDownloadAnimationRes(false, true, folder(), 25, 4);
    QVERIFY(!player.isTimerActive());
    QCOMPARE(player.currentPicture().size(), QSize(1280, 760));

    QImage canvas(1280, 760, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QVERIFY(player.paint(painter));
}

void TestVYAnimateBgPlayer::missingFrameShowsNothing()
{
    const QString sparse = m_roots->root() + QStringLiteral("/sparse");
    writeAnimation(sparse, 1);
    VYAnimateBgPlayer player;
    player.startAnimateBg(sparse, 1, 3);
    stopTimer(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 1);
    tick(player);
    QTRY_VERIFY(player.currentPicture().isNull());
    QImage canvas(64, 38, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    QVERIFY(!player.paint(painter));
    tick(player);
    tick(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 1);
}

// The worker's first decode of a run also loads the decoder: the GUI thread shows what
// it showed before (or the static background) meanwhile, even when ticks pass the
// frames queued, and repaints once the frame that is due is ready.
void TestVYAnimateBgPlayer::firstFrameOfARunIsNotWaitedFor()
{
    const QString held = m_roots->root() + QStringLiteral("/held");
    // More frames than are shown and queued here: the held first is read only once.
    writeAnimation(held, 12);
    VYAnimateBgPlayer player;
    QSignalSpy repaints(&player, &VYAnimateBgPlayer::frameChanged);
    {
        HeldFrame first(VYAnimateBgManager::framePath(held, 1), 1);
        QVERIFY(first.isValid());
        player.startAnimateBg(held, 12, 1);
        stopTimer(player);
        for (int frame = 1; frame <= 1 + VYAnimateBgPlayer::kFramesAhead; ++frame) {
            QCOMPARE(player.frameIndex(), frame);
            QCOMPARE(player.currentPicture().size(), QSize(1280, 760)); // the static background
            tick(player);
        }
        repaints.clear();
        first.release();
        QTRY_VERIFY(repaints.count() > 0);
        QTRY_COMPARE(frameShown(player.currentPicture()), 2 + VYAnimateBgPlayer::kFramesAhead);
    }
    tick(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 3 + VYAnimateBgPlayer::kFramesAhead);

    // A new run keeps the last frame of the one before until its own first is ready.
    HeldFrame again(VYAnimateBgManager::framePath(held, 1), 3);
    QVERIFY(again.isValid());
    player.startAnimateBg(held, 12, 1);
    stopTimer(player);
    QCOMPARE(frameShown(player.currentPicture()), 3 + VYAnimateBgPlayer::kFramesAhead);
    again.release();
    QTRY_COMPARE(frameShown(player.currentPicture()), 3);
}

// A frame the worker is still on is not waited for in mid-run either: the frame before
// stays until it is ready, and its notice brings the repaint.
void TestVYAnimateBgPlayer::frameNotReadyLeavesTheOneBefore()
{
    const QString held = m_roots->root() + QStringLiteral("/heldthird");
    writeAnimation(held, 12);
    HeldFrame third(VYAnimateBgManager::framePath(held, 3), 3);
    QVERIFY(third.isValid());
    VYAnimateBgPlayer player;
    QSignalSpy repaints(&player, &VYAnimateBgPlayer::frameChanged);
    player.startAnimateBg(held, 12, 1);
    stopTimer(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 1);
    tick(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 2);
    tick(player);
    QCOMPARE(frameShown(player.currentPicture()), 2);
    QCOMPARE(player.shownFrameIndex(), 2);
    repaints.clear();
    third.release();
    QTRY_VERIFY(repaints.count() > 0);
    QCOMPARE(frameShown(player.currentPicture()), 3);
    QCOMPARE(player.shownFrameIndex(), 3);
}

// A frame that claims more than the limit on a side is left out before it is decoded
// (it shows nothing, like a missing one), reported once however often the animation
// comes round; a frame larger than the window is decoded only as far as the window
// shows it. The slogan is announced unread: its own worker refuses it.
void TestVYAnimateBgPlayer::picturesAreBoundedByTheirClaimedAndShownSizes()
{
    const int side = VYPictureReader::kMaxSide + 1;
    const QString big = m_roots->root() + QStringLiteral("/big");
    QDir().mkpath(big);
    writeFrame(big + QStringLiteral("/slogan.png"), QSize(side, 8), 0);
    writeFrame(VYAnimateBgManager::framePath(big, 1), kFrameSize, 1);
    writeFrame(VYAnimateBgManager::framePath(big, 2), QSize(side, 8), 2);
    writeFrame(VYAnimateBgManager::framePath(big, 3), QSize(8, side), 3);
    writeFrame(VYAnimateBgManager::framePath(big, 4), QSize(1400, 800), 4);
    VYTrackCapture tracks;
    VYAnimateBgPlayer player;
    QSignalSpy slogans(&player, &VYAnimateBgPlayer::sloganChanged);
    player.startAnimateBg(big, 4, 1);
    stopTimer(player);
    for (int round = 0; round < 2; ++round) {
        QTRY_COMPARE(frameShown(player.currentPicture()), 1);
        tick(player);
        QTRY_VERIFY(player.currentPicture().isNull());
        tick(player);
        QTRY_VERIFY(player.currentPicture().isNull() && player.shownFrameIndex() == 3);
        tick(player);
        QTRY_COMPARE(frameShown(player.currentPicture()), 4);
        QCOMPARE(player.currentPicture().size(), QSize(1280, 760));
        tick(player);
    }
    QCOMPARE(slogans.count(), 1);
    QCOMPARE(tracks.events(90002).size(), 1);
}

// No picture file is read on the GUI thread: the slogan is only announced, even one
// whose header would take libjpeg hours to read, and the frames are read by the worker.
void TestVYAnimateBgPlayer::noPictureReadOnTheGuiThread()
{
    const QString flood = m_roots->root() + QStringLiteral("/flood");
    writeAnimation(flood, 2);
    QVERIFY(vyWriteTestFile(flood + QStringLiteral("/slogan.png"),
                            vyJpegSegmentFlood(int(VYAnimateBgManager::kMaxPictureBytes), QByteArray("\xFE", 1))));
    VYDecodeCount decodes;
    VYAnimateBgPlayer player;
    QSignalSpy slogans(&player, &VYAnimateBgPlayer::sloganChanged);
    {
        const VYHangWatchdog watchdog("starting an animation whose slogan is a flood of segments", 5000);
        QVERIFY(player.startAnimateBg(flood, 2, 1));
    }
    stopTimer(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 1);
    tick(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 2);
    QCOMPARE(slogans.count(), 1);
    QCOMPARE(decodes.checksOnGuiThread(), 0);
}

// A frame that is no PNG or JPEG (a GIF that Qt would take half a minute over), or a
// JPEG of more scans than a real picture has, is left out at once, undecoded, and the
// animation's first refusal is reported; the frames after it still play.
void TestVYAnimateBgPlayer::framesOfSlowFormatsLeftOut()
{
    const QString slow = m_roots->root() + QStringLiteral("/slow");
    QDir().mkpath(slow);
    writeFrame(slow + QStringLiteral("/slogan.png"), QSize(16, 8), 0);
    QVERIFY(vyWriteTestFile(VYAnimateBgManager::framePath(slow, 1), vyPictureBombGif(1024, 1024 * 1024)));
    QVERIFY(vyWriteTestFile(VYAnimateBgManager::framePath(slow, 2), vyManyScanJpeg(1024, 500)));
    writeFrame(VYAnimateBgManager::framePath(slow, 3), kFrameSize, 3);
    VYTrackCapture tracks;
    VYAnimateBgPlayer player;
    player.startAnimateBg(slow, 3, 1);
    stopTimer(player);
    QTRY_VERIFY(player.currentPicture().isNull() && player.shownFrameIndex() == 1);
    tick(player);
    QTRY_VERIFY(player.currentPicture().isNull() && player.shownFrameIndex() == 2);
    tick(player);
    QTRY_COMPARE(frameShown(player.currentPicture()), 3);
    const QList<QJsonObject> sent = tracks.events(90002);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].value("msg").toString(),
             QStringLiteral("animateBg picture left out, not a PNG or JPEG:")
                 + VYAnimateBgManager::framePath(slow, 1));
}

QTEST_MAIN(TestVYAnimateBgPlayer)
#include "tst_vyanimatebgplayer.moc"
