#pragma once

#include <QtGlobal>

// How far this process's peak resident memory rose while the object lived: a guard
// against work that holds a whole body or entry in memory, with a bound far above
// what streaming needs and far below what holding it would take. The peak is reset
// (Linux /proc/self/clear_refs) when the object is made.
class VYPeakMemory
{
public:
    VYPeakMemory();
    // Bytes the peak rose above the resident memory at construction.
    qint64 growthBytes() const;

private:
    qint64 m_startBytes = 0;
};
