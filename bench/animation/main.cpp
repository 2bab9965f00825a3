// Plays an animated background in a 1280x760 window for a while and prints the CPU
// time of the process per second of animation and the longest time the GUI thread was
// busy with one frame (the tick, the paint and the flush to the screen).
//
//   vybench_animation <frame folder> <fps> <seconds> part|ours
//
// "part" loads the frame file at every repaint and clips the window painter to the
// rounded corners (the straightforward way); "ours" is VYAnimateBgPlayer, which
// decodes and rounds the next frame on a worker.
#include "Widget/Home/VYAnimateBgPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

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
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <frame folder> <fps> <seconds> part|ours\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int fps = atoi(argv[2]);
    const int seconds = atoi(argv[3]);
    const bool ours = QByteArray(argv[4]) == "ours";
    const int frames = fps * seconds > 0 ? 4 * fps : 1; // the folder holds 4 s of frames

    Window window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(1280, 760);
    QElapsedTimer frameClock;
    double longestMs = 0;
    int painted = 0;
    auto timedRepaint = [&] {
        frameClock.start();
        window.repaint();
        longestMs = qMax(longestMs, frameClock.nsecsElapsed() / 1e6);
        ++painted;
    };

    VYAnimateBgPlayer player;
    QTimer partTimer;
    int partIndex = 1;
    if (ours) {
        window.paintFrame = [&](QPainter &painter) { player.paint(painter); };
        QObject::connect(&player, &VYAnimateBgPlayer::frameChanged, &window, timedRepaint);
    } else {
        window.paintFrame = [&](QPainter &painter) {
            const QPixmap picture(QStringLiteral("%1/home_%2.jpg").arg(folder).arg(partIndex));
            if (picture.isNull())
                return;
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), 15, 15, Qt::AbsoluteSize);
            painter.setClipPath(clip, Qt::ReplaceClip);
            painter.drawPixmap(0, 0, picture);
        };
        QObject::connect(&partTimer, &QTimer::timeout, &window, [&] {
            if (++partIndex > frames)
                partIndex = 1;
            timedRepaint();
        });
    }
    window.show();
    QCoreApplication::processEvents();

    const double cpuStart = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    if (ours)
        player.startAnimateBg(folder, frames / fps, fps);
    else
        partTimer.start(VYAnimateBgPlayer::intervalForFrameRate(fps));
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double wallSeconds = wall.elapsed() / 1000.0;
    const double cpuMs = processCpuMs() - cpuStart;
    std::printf("mode %s fps %d: %d frames in %.1f s, cpu %.1f ms per second of animation, longest frame %.2f ms\n",
                ours ? "ours" : "part", fps, painted, wallSeconds, cpuMs / wallSeconds, longestMs);
    std::printf("result %s %d %.3f %.3f %d\n", ours ? "ours" : "part", fps, cpuMs / wallSeconds, longestMs, painted);
    return 0;
}
