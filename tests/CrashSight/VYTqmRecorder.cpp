// A stand-in for the quality-monitor library: it keeps the pointers SetTQMConfig gets,
// as the real library may, so that a test can read the texts back later.
#include <cstring>

namespace {
constexpr int kMaxCalls = 8;
const char *g_texts[kMaxCalls][3] = {};
int g_callCount = 0;
}

extern "C" __attribute__((visibility("default"))) void SetTQMConfig(const char *deviceSerial, const char *versionInfo,
                                                                     const char *appKey)
{
    if (g_callCount >= kMaxCalls)
        return;
    g_texts[g_callCount][0] = deviceSerial;
    g_texts[g_callCount][1] = versionInfo;
    g_texts[g_callCount][2] = appKey;
    ++g_callCount;
}

extern "C" __attribute__((visibility("default"))) int TQMRecordedCallCount()
{
    return g_callCount;
}

// The text at index (0 serial, 1 version info, 2 app key) of call; null when unknown.
extern "C" __attribute__((visibility("default"))) const char *TQMRecordedText(int call, int index)
{
    if (call < 0 || call >= g_callCount || index < 0 || index > 2)
        return nullptr;
    return g_texts[call][index];
}
