// A library in the quality monitor's place that lacks its entry point.
extern "C" __attribute__((visibility("default"))) int TQMRecordedCallCount()
{
    return -1;
}
