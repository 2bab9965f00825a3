#pragma once

#include <string>
#include <vector>

// The launcher and its tests draw with the raster engine only. Window tests run with
// QT_XCB_GL_INTEGRATION=none, so no graphics driver is loaded and none of a driver's own
// allocations can reach LeakSanitizer. Every test process with an application object
// checks, when the application goes away (or at exit, for a program that ends without
// it), that no OpenGL library was mapped meanwhile, and fails when one was. The guard is
// linked into each test program itself, never through a library a linker could leave out.
class VYOpenGlGuard
{
public:
    // Paths of Qt's OpenGL integrations and the graphics drivers' libraries mapped into
    // this process. Uses nothing of Qt: it also runs at exit, after Qt's globals are gone.
    static std::vector<std::string> mappedLibraries();
};
