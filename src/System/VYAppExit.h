#pragma once

// Ends the launcher's event loop with a code. Every deliberate quit of the launcher
// (the main window's close policy, the update dialog, the restart into an installer)
// goes through here, so a test can put a recorder in place of the call and watch the
// quit without ending itself. GUI thread only.
class VYAppExit
{
public:
    using ExitFunction = void (*)(int exitCode);

    VYAppExit() = delete;

    static void exit(int exitCode);
    // Replaces the call that ends the event loop (QCoreApplication::exit); null
    // restores it.
    static void setExitFunction(ExitFunction function);
};
