#pragma once

#include <QAbstractNativeEventFilter>

// Keeps accessibility object requests away from every window of the process. The
// request exists only on Windows; elsewhere no message matches and all pass.
class VYFileterHandle : public QAbstractNativeEventFilter
{
public:
    static constexpr unsigned kGetObjectMessage = 0x003D;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
};
