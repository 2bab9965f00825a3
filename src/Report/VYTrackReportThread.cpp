#include "Report/VYTrackReportThread.h"

#include "Common/VYSingleton.h"
#include "Report/VYTrackData.h"

VYTrackReportThread *VYTrackReportThread::instance()
{
    return VYSingleton<VYTrackReportThread>::instance();
}

// Placeholder until the companion-process link lands: the record is dropped.
void VYTrackReportThread::pushReportTrackData(VYTrackData *data)
{
    delete data;
}
