#pragma once

#include <QString>

// One running launcher per user. The first process owns a 12-byte shared segment
// holding its pid and listens for "activate" on a local socket named after the same
// key; a later start finds the segment, asks the owner to come to the front and gives
// way, also to a copy of the launcher at another path. A segment whose pid runs no
// launcher (a killed one, also one not yet reaped, or a program that got the pid
// since) is taken over. The segment, its guard and the socket are named after the key
// and the user id, and the socket lives in the user's private runtime folder, so
// other users neither block nor reach it.
class VYSingleInstance
{
public:
    static constexpr int kSegmentSize = 12;

    // True when another launcher (a live process of this user running a program with
    // our executable's file name or command name) owns key (it has been asked to
    // activate); false when this process owns it now, or when no segment could be had
    // at all.
    static bool claimOrActivate(const QString &key);

    // Called on the GUI thread each time a later start asks for the window.
    using ActivationHandler = void (*)();
    static void setActivationHandler(ActivationHandler handler);

    // Drops the segment and the socket before the process ends.
    static void release();

    // The pid stored in the segment of key; 0 when there is none.
    static qint64 ownerPid(const QString &key);

    // Where the owner of key listens for "activate"; empty without a private folder.
    static QString socketPath(const QString &key);

    // Test seams: claim as if this process ran as another user, and a hook called
    // before the guard is taken and again between the check and the claim.
    enum class ClaimStage { BeforeGuard, Checked };
    using ClaimHook = void (*)(ClaimStage stage);
    static void setUserIdForTest(qint64 userId);
    static void setClaimHookForTest(ClaimHook hook);
};
