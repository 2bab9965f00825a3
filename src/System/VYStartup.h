#pragma once

#include <functional>

class VYHomeWidget;

// Brings the launcher up in its fixed order, refuses a second copy and winds the
// launcher down when the event loop is told to quit.
class VYStartup
{
public:
    // The whole life of the process. beforeExec runs right before the event loop.
    static int run(int argc, char *argv[], const std::function<void()> &beforeExec = {});
    // Releases the window, stops the download and ends the process with code 0.
    [[noreturn]] static void quit(VYHomeWidget *home);
    // Writes what the log holds, gives up the single-instance claim and ends.
    [[noreturn]] static void endProcess(int code);
};
