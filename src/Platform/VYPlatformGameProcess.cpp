/*
 * Makes a program executable and starts it detached, and finds running programs by file name in a
 * snapshot of the process list.
 */
#include "Platform/VYPlatformGameProcess.h"

#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformProcess.h"
#include "Platform/VYPlatformProcessList.h"

#include <QStringList>

#include <cerrno>

int VYPlatformGameProcess::start(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return ENOENT;
    const int modeError = VYPlatformFile::addOwnerExecuteBit(executablePath);
    if (modeError != 0)
        return modeError;
    // startDetached tells only true or false. Clearing errno first keeps an older failure from
    // being reported, and ENOEXEC stands in when it stays 0.
    errno = 0;
    if (!VYPlatformProcess::startDetached(executablePath, QStringList()))
        return errno != 0 ? errno : ENOEXEC;
    return 0;
}

bool VYPlatformGameProcess::isRunning(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QVector<VYPlatformProcessList::Entry> entries;
    int errorCode = 0;
    // A process list that cannot be read counts as not running.
    if (!VYPlatformProcessList::snapshot(entries, errorCode))
        return false;
    for (const VYPlatformProcessList::Entry &entry : entries) {
        if (entry.fileName == fileName)
            return true;
    }
    return false;
}
