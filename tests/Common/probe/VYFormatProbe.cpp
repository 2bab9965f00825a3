// Built only by the test "formatNonLiteralIsAnError": a log call whose format is not
// a literal must stop the build.
#include "Common/VYLog.h"

void vyFormatProbe(const char *text)
{
    VY_LOG_I(text);
}
