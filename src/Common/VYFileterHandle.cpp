#include "Common/VYFileterHandle.h"

#include <QByteArray>

bool VYFileterHandle::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result);
    // Windows hands over an MSG whose second field is the message number.
    if (!message || eventType != QByteArray("windows_generic_MSG"))
        return false;
    struct WindowsMessage
    {
        void *window;
        unsigned message;
    };
    return static_cast<const WindowsMessage *>(message)->message == kGetObjectMessage;
}
