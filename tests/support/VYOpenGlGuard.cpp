#include "support/VYOpenGlGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void failWhenOpenGlWasMapped()
{
    const QStringList libraries = VYOpenGlGuard::mappedLibraries();
    if (libraries.isEmpty())
        return;
    std::fprintf(stderr,
                 "FAIL!  : OpenGL libraries were mapped into this test process (a window test must run with "
                 "QT_XCB_GL_INTEGRATION=none): %s\n",
                 qPrintable(libraries.join(QStringLiteral(", "))));
    std::fflush(stderr);
    ::_exit(1);
}

// As the application goes away, and again at exit for a test program that ends
// without it (QtTest exits at once for an unknown test function).
void checkAtTheEnd()
{
    qAddPostRoutine(failWhenOpenGlWasMapped);
    std::atexit(failWhenOpenGlWasMapped);
}
}

Q_COREAPP_STARTUP_FUNCTION(checkAtTheEnd)

QStringList VYOpenGlGuard::mappedLibraries()
{
    // /proc/self/maps is a pseudo-file of the kernel's: it never blocks and is read whole.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    // libGL and libGLX themselves are dependencies of Qt's GUI library and do nothing until
    // a display is opened for OpenGL; what would then load are Qt's GL integration, the
    // driver's vendor library and its DRI module.
    static const QRegularExpression openGl(
        QStringLiteral("/(libqxcb-[^/]*-integration\\.so|lib(GLX|EGL)_[^/]+|[^/]+_dri\\.so)$"));
    QStringList libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int pathStart = line.indexOf('/');
        if (pathStart < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(pathStart));
        if (openGl.match(path).hasMatch() && !libraries.contains(path))
            libraries.append(path);
    }
    return libraries;
}
