#pragma once

class VYTrackData;

// Serialises tracking records and hands them to the companion-process link.
class VYTrackReportThread
{
public:
    static VYTrackReportThread *instance();
    // Takes ownership of data whatever happens.
    void pushReportTrackData(VYTrackData *data);

private:
    template <typename> friend class VYSingleton;
    VYTrackReportThread() = default;
};
