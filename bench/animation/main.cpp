// Plays an animated background in a 1280x760 window for a while, the way the main
// window does (the frame tick asks for an update; the paint draws the frame), and
// prints what the GUI thread spent on it:
//
//   vybench_animation <frame folder> <fps> <seconds> reload|ours
//   vybench_animation <frame folder> steps
//
// "reload" loads the frame file at every repaint and clips the window painter to the
// rounded corners (the straightforward way); "ours" is VYAnimateBgPlayer.
//
// The GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID) is what another program's load
// cannot inflate much: it is read at every tick (the GUI CPU of one frame: tick, paint,
// flush and whatever else ran in between) and around every event the GUI thread
// handles (its longest single block). Wall times are printed beside them. "steps"
// times each piece of the work for one frame on its own, to show where the time goes.
#include "Widget/Home/VYAnimateBgPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Nanoseconds this thread has waited for a CPU while it could run (another program's
// load), from the scheduler's statistics; 0 where the kernel keeps none.
double runQueueWaitMs()
{
    FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? waiting / 1e6 : 0;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * (values.size() - 1) + 0.5));
    return values[at];
}

// Times every event the GUI thread handles at the outermost level.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool measuring = false;
    double longestEventCpuMs = 0;
    double longestEventWallMs = 0;
    // The wall time of the longest event, split: waiting for a CPU, blocked (neither
    // running nor waiting to run: a lock, a wait for the worker, the X server).
    double longestEventQueuedMs = 0;
    double longestEventBlockedMs = 0;
    int longestEventType = 0;
    qint64 longestEventAt = 0;
    QElapsedTimer sinceStart;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const double cpuStart = threadCpuMs();
        const double queuedStart = runQueueWaitMs();
        QElapsedTimer wall;
        wall.start();
        const bool handled = QApplication::notify(receiver, event);
        const double wallMs = wall.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs() - cpuStart;
        if (wallMs > longestEventWallMs) {
            longestEventWallMs = wallMs;
            longestEventQueuedMs = runQueueWaitMs() - queuedStart;
            longestEventBlockedMs = std::max(0.0, wallMs - cpu - longestEventQueuedMs);
        }
        if (cpu > longestEventCpuMs) {
            longestEventCpuMs = cpu;
            longestEventType = event->type();
            longestEventAt = sinceStart.elapsed();
        }
        --m_depth;
        return handled;
    }

private:
    int m_depth = 0;
};

class Window : public QWidget
{
public:
    std::function<void(QPainter &)> paintFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFrame(painter);
    }
};

QString framePath(const QString &folder, int index)
{
    return QStringLiteral("%1/home_%2.jpg").arg(folder).arg(index);
}

// The straightforward paint: the frame file loaded now, drawn through a rounded clip.
void paintLoadingEachFrame(QPainter &painter, const QString &path)
{
    const QPixmap picture(path);
    if (picture.isNull())
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), VYAnimateBgPlayer::kCornerRadius,
                        VYAnimateBgPlayer::kCornerRadius, Qt::AbsoluteSize);
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.drawPixmap(0, 0, picture);
}

// Average thread CPU of one run of work over the frames of the folder.
double averageCpuMs(int frames, const std::function<void(int)> &work)
{
    const double start = threadCpuMs();
    for (int n = 1; n <= frames; ++n)
        work(n);
    return (threadCpuMs() - start) / frames;
}

int printSteps(const QString &folder)
{
    const int frames = 60;
    QImage canvas(1280, 760, QImage::Format_ARGB32_Premultiplied);
    QImage decoded;
    QPixmap pixmap;
    auto step = [&](const char *name, const std::function<void(int)> &work) {
        std::printf("step %-44s %6.2f ms\n", name, averageCpuMs(frames, work));
    };
    step("first decode in the process (loads the plugin)", [&](int n) {
        if (n == 1)
            decoded = QImage(framePath(folder, n));
    });
    std::printf("     (the line above is divided by %d frames)\n", frames);
    step("decode the JPEG (QImage)", [&](int n) { decoded = QImage(framePath(folder, n)); });
    step("convert to ARGB32 premultiplied (copy)",
         [&](int) { canvas = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied); });
    step("decode and cut the corners (player's worker)",
         [&](int n) { canvas = VYAnimateBgPlayer::prepareFrame(framePath(folder, n)); });
    step("load as QPixmap", [&](int n) { pixmap = QPixmap(framePath(folder, n)); });
    step("QPixmap::fromImage", [&](int) { pixmap = QPixmap::fromImage(decoded); });
    QImage target(1280, 760, QImage::Format_ARGB32_Premultiplied);
    step("draw the pixmap through the rounded clip", [&](int) {
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 1280, 760), VYAnimateBgPlayer::kCornerRadius,
                            VYAnimateBgPlayer::kCornerRadius, Qt::AbsoluteSize);
        painter.setClipPath(clip, Qt::ReplaceClip);
        painter.drawPixmap(0, 0, pixmap);
    });
    step("draw the pixmap, no clip", [&](int) {
        QPainter painter(&target);
        painter.drawPixmap(0, 0, pixmap);
    });
    const QImage prepared = VYAnimateBgPlayer::prepareFrame(framePath(folder, 1));
    step("copy a prepared frame (Source mode)", [&](int) {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, prepared);
    });
    step("clear the window to transparent", [&](int) {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(target.rect(), Qt::transparent);
    });

    // The window's own cost of a repaint (clear, paint, flush to the screen) with a
    // prepared frame and with nothing.
    Window window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(1280, 760);
    window.paintFrame = [&](QPainter &painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, prepared);
    };
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    step("window repaint with a prepared frame (flush)", [&](int) { window.repaint(); });
    window.paintFrame = [](QPainter &) {};
    step("window repaint painting nothing (flush)", [&](int) { window.repaint(); });
    return 0;
}
}

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[2]) == "steps")
        return printSteps(QString::fromLocal8Bit(argv[1]));
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <frame folder> <fps> <seconds> reload|ours\n"
                             "       %s <frame folder> steps\n", argv[0], argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int fps = atoi(argv[2]);
    const int seconds = atoi(argv[3]);
    const bool ours = QByteArray(argv[4]) == "ours";
    const int frames = fps > 0 ? 4 * fps : 1; // the folder holds 4 s of frames

    Window window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(1280, 760);

    // The GUI thread's CPU of each frame, from one tick to the next.
    std::vector<double> frameCpuMs;
    double lastTickCpu = -1;
    int ticks = 0;
    int paints = 0;
    int lastPainted = 0;
    int skipped = 0;
    auto onTick = [&] {
        const double now = threadCpuMs();
        if (lastTickCpu >= 0)
            frameCpuMs.push_back(now - lastTickCpu);
        lastTickCpu = now;
        ++ticks;
        window.update();
    };
    auto onPainted = [&](int index) {
        if (index == lastPainted)
            return; // the same frame again (a repaint while the next was not ready)
        ++paints;
        if (lastPainted != 0 && index != lastPainted % frames + 1)
            skipped += (index - lastPainted - 1 + frames) % frames;
        lastPainted = index;
    };

    VYAnimateBgPlayer player;
    QTimer reloadTimer;
    int reloadIndex = 1;
    if (ours) {
        window.paintFrame = [&](QPainter &painter) {
            if (player.paint(painter) && player.shownFrameIndex() != 0)
                onPainted(player.shownFrameIndex());
        };
        QObject::connect(&player, &VYAnimateBgPlayer::frameChanged, &window, onTick);
    } else {
        window.paintFrame = [&](QPainter &painter) {
            paintLoadingEachFrame(painter, framePath(folder, reloadIndex));
            onPainted(reloadIndex);
        };
        QObject::connect(&reloadTimer, &QTimer::timeout, &window, [&] {
            if (++reloadIndex > frames)
                reloadIndex = 1;
            onTick();
        });
    }
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double guiStart = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    app.measuring = true;
    app.sinceStart.start();
    if (ours)
        player.startAnimateBg(folder, frames / fps, fps);
    else
        reloadTimer.start(VYAnimateBgPlayer::intervalForFrameRate(fps));
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    app.measuring = false;
    const double wallSeconds = wall.elapsed() / 1000.0;
    const double processPerSecond = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart) / wallSeconds;
    const double guiPerSecond = (threadCpuMs() - guiStart) / wallSeconds;
    const char *mode = ours ? "ours" : "reload";
    std::printf("mode %s fps %d: %d ticks, %d frames painted (%d skipped) in %.1f s\n", mode, fps, ticks, paints,
                skipped, wallSeconds);
    std::printf("  cpu per second of animation: process %.1f ms, GUI thread %.1f ms\n", processPerSecond,
                guiPerSecond);
    std::printf("  first frames:");
    for (size_t i = 0; i < std::min<size_t>(6, frameCpuMs.size()); ++i)
        std::printf(" %.2f", frameCpuMs[i]);
    std::printf("\n");
    std::printf("  GUI thread cpu per frame: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99), percentile(frameCpuMs, 1.0));
    std::printf("  longest single GUI event by cpu: %.2f ms (event type %d at %lld ms)\n", app.longestEventCpuMs,
                app.longestEventType, static_cast<long long>(app.longestEventAt));
    std::printf("  longest single GUI event by wall: %.2f ms, of which waiting for a CPU %.2f ms, blocked %.2f ms\n",
                app.longestEventWallMs, app.longestEventQueuedMs, app.longestEventBlockedMs);
    // result <mode> <fps> <process cpu ms/s> <max frame gui cpu ms> <longest event wall ms>
    //        <frames painted> <skipped> <gui cpu ms/s> <median frame gui cpu ms> <its blocked ms>
    std::printf("result %s %d %.3f %.3f %.3f %d %d %.3f %.3f %.3f\n", mode, fps, processPerSecond,
                percentile(frameCpuMs, 1.0), app.longestEventWallMs, paints, skipped, guiPerSecond,
                percentile(frameCpuMs, 0.5), app.longestEventBlockedMs);
    return 0;
}
