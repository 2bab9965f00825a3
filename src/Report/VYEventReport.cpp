#include "Report/VYEventReport.h"

#include "Common/VYLog.h"

// Placeholder until the tracking records land: the message is logged only.
void VYEventReport::reportSelfErrorMessage(const char *message, int code)
{
    Q_UNUSED(code);
    VYLog::instance()->write(VYLogError, __FILE__, __LINE__, "VYEventReport::reportSelfErrorMessage", "%s",
                             message ? message : "");
}

void VYEventReport::reportServerErrorMessage(const char *message, int code)
{
    Q_UNUSED(code);
    VYLog::instance()->write(VYLogError, __FILE__, __LINE__, "VYEventReport::reportServerErrorMessage", "%s",
                             message ? message : "");
}
