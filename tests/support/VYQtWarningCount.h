#pragma once

// Counts Qt's own warnings (e.g. a timer or socket touched from a thread it does not
// belong to) from install() on, in every thread; earlier handlers still print them.
class VYQtWarningCount
{
public:
    static void install();
    static void reset();
    static int count();
};
