/*
 * Counts picture decodes, and how many decodes and checks ran on the GUI thread, through observers
 * set on VYPictureReader. The counters are shared by the whole process and guarded by one mutex,
 * since decodes may come from several threads. Creating an object resets them and destroying it
 * removes the observers, so only one should exist at a time.
 */
#include "support/VYDecodeCount.h"

#include "Common/VYPictureReader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {
QMutex g_mutex;
int g_decodes = 0;
int g_onGuiThread = 0;
int g_checksOnGuiThread = 0;
void (*g_onDecode)(const QString &) = nullptr;

bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void countCheck()
{
    QMutexLocker locker(&g_mutex);
    if (onGuiThread())
        ++g_checksOnGuiThread;
}

void countDecode(const QString &path)
{
    void (*onDecode)(const QString &) = nullptr;
    {
        QMutexLocker locker(&g_mutex);
        ++g_decodes;
        if (onGuiThread())
            ++g_onGuiThread;
        // Copied under the lock but called after it is released: a callback that reads the counts
        // would otherwise deadlock, as the mutex is not recursive.
        onDecode = g_onDecode;
    }
    if (onDecode)
        onDecode(path);
}
}

VYDecodeCount::VYDecodeCount()
{
    QMutexLocker locker(&g_mutex);
    g_decodes = 0;
    g_onGuiThread = 0;
    g_checksOnGuiThread = 0;
    VYPictureReader::setDecodeObserver(&countDecode);
    VYPictureReader::setCheckObserver(&countCheck);
}

VYDecodeCount::~VYDecodeCount()
{
    VYPictureReader::setDecodeObserver(nullptr);
    VYPictureReader::setCheckObserver(nullptr);
    QMutexLocker locker(&g_mutex);
    g_onDecode = nullptr;
}

int VYDecodeCount::decodes() const
{
    QMutexLocker locker(&g_mutex);
    return g_decodes;
}

int VYDecodeCount::onGuiThread() const
{
    QMutexLocker locker(&g_mutex);
    return g_onGuiThread;
}

int VYDecodeCount::checksOnGuiThread() const
{
    QMutexLocker locker(&g_mutex);
    return g_checksOnGuiThread;
}

void VYDecodeCount::setOnDecode(void (*onDecode)(const QString &path))
{
    QMutexLocker locker(&g_mutex);
    g_onDecode = onDecode;
}
