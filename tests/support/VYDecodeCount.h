#pragma once

#include <QString>

// Counts the pictures decoded through VYPictureReader while it is alive (one at a time
// per process), and those among them decoded on the GUI thread; and the pictures whose
// header was checked (read) on the GUI thread.
class VYDecodeCount
{
public:
    VYDecodeCount();
    ~VYDecodeCount();
    VYDecodeCount(const VYDecodeCount &) = delete;
    VYDecodeCount &operator=(const VYDecodeCount &) = delete;

    int decodes() const;
    int onGuiThread() const;
    int checksOnGuiThread() const;
    // Runs at each decode, on the decoding thread, when set (e.g. to hold a pass).
    void setOnDecode(void (*onDecode)(const QString &path));
};
