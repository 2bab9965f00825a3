/*
 * Drops clicks that come too soon after an accepted one; dropped clicks do not restart the wait.
 */
#include "Widget/VYClickThrottle.h"

#include "Common/VYCommonUtil.h"

bool VYClickThrottle::accept()
{
    const quint32 now = VYCommonUtil::tickCount();
    // Across the tick's wrap, last 4294967000 and now 800 differ by 1096, so the click counts;
    // exactly 1000 is still dropped.
    if (m_hasAccepted && quint32(now - m_lastAcceptedTick) <= kIntervalMs)
        return false;
    m_hasAccepted = true;
    m_lastAcceptedTick = now;
    return true;
}
