#pragma once

#include <QString>

// Starting the game and asking whether it runs. The game is a program of its own,
// started with no arguments (never one command string, which a quote in a folder
// name would split), and found again by the file name of its executable in the
// process list. No child process is started to ask.
class VYPlatformGameProcess
{
public:
    // Adds the owner execute bit (downloaded files come without it), then starts the
    // program detached. 0 on success, else the errno of the step that failed.
    static int start(const QString &executablePath);
    // Whether any process runs from an executable named fileName (e.g. "HLX.exe").
    // Reads /proc only; never blocks on another process.
    static bool isRunning(const QString &fileName);
};
