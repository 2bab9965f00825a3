#include "support/VYOpenGlGuard.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {
std::atomic<bool> g_checked{false};

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// libGL and libGLX themselves are dependencies of Qt's GUI library and do nothing until a
// display is opened for OpenGL; what would then load are Qt's GL integration, the
// driver's vendor library and its DRI module.
bool isOpenGlLibrary(const std::string &fileName)
{
    return (startsWith(fileName, "libqxcb-") && endsWith(fileName, "-integration.so"))
        || startsWith(fileName, "libGLX_") || startsWith(fileName, "libEGL_") || endsWith(fileName, "_dri.so");
}

void failWhenOpenGlWasMapped()
{
    if (g_checked.exchange(true))
        return;
    const std::vector<std::string> libraries = VYOpenGlGuard::mappedLibraries();
    if (libraries.empty())
        return;
    std::string names;
    for (const std::string &library : libraries)
        names += (names.empty() ? "" : ", ") + library;
    std::fprintf(stderr,
                 "FAIL!  : OpenGL libraries were mapped into this test process (a window test must run with "
                 "QT_XCB_GL_INTEGRATION=none): %s\n",
                 names.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

// As the application goes away, or at exit for a test program that ends without it
// (QtTest exits at once for an unknown test function).
void checkAtTheEnd()
{
    qAddPostRoutine(failWhenOpenGlWasMapped);
    std::atexit(failWhenOpenGlWasMapped);
}
}

Q_COREAPP_STARTUP_FUNCTION(checkAtTheEnd)

std::vector<std::string> VYOpenGlGuard::mappedLibraries()
{
    // /proc/self/maps is a pseudo-file of the kernel's: it never blocks.
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const std::string::size_type pathStart = line.find('/');
        if (pathStart == std::string::npos)
            continue;
        const std::string path = line.substr(pathStart);
        const std::string fileName = path.substr(path.rfind('/') + 1);
        if (isOpenGlLibrary(fileName) && std::find(libraries.begin(), libraries.end(), path) == libraries.end())
            libraries.push_back(path);
    }
    return libraries;
}
