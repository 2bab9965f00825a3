/*
 * Holds the throttle state that workers and the GUI thread share, behind one mutex; testing and
 * setting the pending mark under one lock keeps two workers from both beginning a post.
 */
#include "Widget/AlertDlg/VYDiskCheckGate.h"

#include <QMutex>

namespace {
QBasicMutex g_mutex;
quint32 g_lastCheck = 0;
bool g_pending = false;
quint64 g_posts = 0;
}

bool VYDiskCheckGate::tryBeginPost(quint32 now, quint32 windowMs)
{
    QMutexLocker locker(&g_mutex);
    // Unsigned subtraction survives a tick wrap: from 4294967290 to 10 is 16.
    if (g_pending || quint32(now - g_lastCheck) <= windowMs)
        return false;
    g_pending = true;
    ++g_posts;
    return true;
}

void VYDiskCheckGate::postArrived()
{
    QMutexLocker locker(&g_mutex);
    g_pending = false;
}

void VYDiskCheckGate::setLastCheck(quint32 tick)
{
    QMutexLocker locker(&g_mutex);
    g_lastCheck = tick;
}

quint32 VYDiskCheckGate::lastCheck()
{
    QMutexLocker locker(&g_mutex);
    return g_lastCheck;
}

quint64 VYDiskCheckGate::postCount()
{
    QMutexLocker locker(&g_mutex);
    return g_posts;
}
