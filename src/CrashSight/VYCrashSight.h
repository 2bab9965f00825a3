#pragma once

// Hands the process over to the optional quality-monitor library that lies beside the
// launcher. Without the library or its entry point nothing happens.
class VYCrashSight
{
public:
    static constexpr const char *kLibraryFileName = "Gbspy64.dll";
    static constexpr const char *kConfigFunction = "SetTQMConfig";

    VYCrashSight() = delete;

    // Loads the library (only from the application folder) and passes it the disk
    // serial, the version info and the app key. May be called again; every text
    // handed over stays valid until the process ends.
    static void init();
};
