// Opens every registered window of the launcher in each of its states, grabs it from
// the screen and writes one PNG per state into the folder given as the argument.
// Fails (exit 1) when a window has the wrong size or shows a single colour. Run it on
// a real display server (scripts/screenshots.sh starts Xvfb). With a shot's name as
// the second argument it takes only that shot (how shots of their own process run).
#include "Game/VYGameFileManager.h"
#include "VYShotRegistry.h"
#include "support/VYTestRoots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <cstdio>

namespace {
// A picture that shows anything at all has more than one colour.
bool isSingleColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

QString checkAndSave(const VYShot &shot, QWidget *window, const QString &folder)
{
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return QStringLiteral("never exposed");
    QTest::qWait(400);   // let pictures, style sheets and layouts settle
    const QRect frame = window->frameGeometry();
    const QImage image =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    const QString path = QDir(folder).filePath(shot.name + QStringLiteral(".png"));
    if (!image.save(path))
        return QStringLiteral("cannot write ") + path;
    if (window->size() != shot.size || window->windowHandle()->geometry().size() != shot.size ||
        image.size() != shot.size)
        return QStringLiteral("size %1x%2 (window system %3x%4, picture %5x%6), expected %7x%8")
            .arg(window->width())
            .arg(window->height())
            .arg(window->windowHandle()->geometry().width())
            .arg(window->windowHandle()->geometry().height())
            .arg(image.width())
            .arg(image.height())
            .arg(shot.size.width())
            .arg(shot.size.height());
    if (isSingleColour(image))
        return QStringLiteral("renders as a single colour");
    return QString();
}

QString takeShot(const VYShot &shot, const QString &folder)
{
    QPointer<QWidget> window = shot.make();
    const QString problem = window ? checkAndSave(shot, window, folder) : QStringLiteral("not created");
    if (window)
        window->close();
    if (window && !shot.keep)
        delete window;
    QCoreApplication::processEvents();
    return problem;
}

// The shot in a fresh process of this program: its last output line is the verdict.
QString takeShotInOwnProcess(const VYShot &shot, const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {folder, shot.name});
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("own process did not finish");
    }
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return QString();
    const QString verdict = output.section(QLatin1Char('\n'), -1).mid(shot.name.size()).trimmed();
    return verdict.isEmpty() ? QStringLiteral("own process failed") : verdict;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [shot]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // Private folders for the run, with the launcher's font folder and its English texts.
    VYTestRoots roots;
    // Windows that ask for remote documents (the game panel) ask this machine only.
    QFile ini(roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[hosts]\nprimary_cdn=http://127.0.0.1:1\nsecondary_cdn=http://127.0.0.1:1\nweb_cdn=http://127.0.0.1:1\n");
    ini.close();
    QFile::link(QStringLiteral(VY_BIN_DIR "/font"), roots.applicationDir() + QStringLiteral("/font"));
    Q_INIT_RESOURCE(lanague);
    QTranslator english;
    english.load(QStringLiteral(":/vy/lanague/lanague_en.qm"));
    QCoreApplication::installTranslator(&english);
    // A shot of its own process starts every service itself, as a new user's launcher.
    const QString only = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty())
        VYGameFileManager::instance()->setInstallDirectory(roots.root() + QStringLiteral("/Trevanis Ashmoor"));

    int failures = 0;
    int taken = 0;
    for (const VYShot &shot : VYShotRegistry::shots()) {
        if (!only.isEmpty() && shot.name != only)
            continue;
        const bool separately = shot.ownProcess && only.isEmpty();
        const QString problem = separately ? takeShotInOwnProcess(shot, folder) : takeShot(shot, folder);
        std::printf("%-32s %s\n", qPrintable(shot.name), problem.isEmpty() ? "ok" : qPrintable(problem));
        std::fflush(stdout);
        failures += !problem.isEmpty();
        ++taken;
    }
    if (!only.isEmpty())
        return taken == 1 && !failures ? 0 : 1;
    std::printf("%d windows, %d failed; pictures in %s\n", int(VYShotRegistry::shots().size()), failures,
                qPrintable(QDir(folder).absolutePath()));
    return failures ? 1 : 0;
}
