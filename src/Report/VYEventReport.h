#pragma once

// Failures that must reach the maker: logged at level E and sent as tracking events
// 90001 "exe_error" (our own) or 90002 "server_error" (bad server data). The message
// is UTF-8 text; a null message counts as empty.
class VYEventReport
{
public:
    static void reportSelfErrorMessage(const char *message, int code = -1);
    static void reportServerErrorMessage(const char *message, int code = -1);

private:
    static void report(const char *function, int eventId, const char *message, int code);
};
