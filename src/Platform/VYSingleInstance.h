#pragma once

#include <QString>

// One running launcher per user session. The first process owns a 12-byte shared
// segment holding its pid and listens for "activate" on a local socket named after
// the same key; a later start finds the segment, asks the owner to come to the front
// and gives way. A segment whose pid is gone (a killed launcher) is taken over.
class VYSingleInstance
{
public:
    static constexpr int kSegmentSize = 12;

    // True when another live process owns key (it has been asked to activate);
    // false when this process owns it now, or when no segment could be had at all.
    static bool claimOrActivate(const QString &key);

    // Called on the GUI thread each time a later start asks for the window.
    using ActivationHandler = void (*)();
    static void setActivationHandler(ActivationHandler handler);

    // Drops the segment and the socket before the process ends.
    static void release();

    // The pid stored in the segment of key; 0 when there is none.
    static qint64 ownerPid(const QString &key);
};
