/*
 * Logs a failure and then queues it as a tracking record; both public methods differ only in the
 * event id and the function name they pass to report().
 */
#include "Report/VYEventReport.h"

#include "Common/VYLog.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"

#include <new>

void VYEventReport::reportSelfErrorMessage(const char *message, int code)
{
    report("VYEventReport::reportSelfErrorMessage", VYTrackEventId::ExeError, message, code);
}

void VYEventReport::reportServerErrorMessage(const char *message, int code)
{
    report("VYEventReport::reportServerErrorMessage", VYTrackEventId::ServerError, message, code);
}

void VYEventReport::report(const char *function, int eventId, const char *message, int code)
{
    const char *text = message ? message : "";
    // Logging comes first, so the text is kept even when the record cannot be allocated. Passing
    // it through "%s" keeps a percent sign in it literal.
    VYLog::instance()->write(VYLogError, __FILE__, __LINE__, function, "%s", text);

    auto *record = new (std::nothrow) VYTrackData(eventId, VYTrackEventId::name(eventId));
    if (!record)
        return;
    record->setCodeMessage(code, QString::fromUtf8(text));
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
