#include "Platform/VYPlatformGameProcess.h"

#include "Platform/VYPlatformProcess.h"
#include "Platform/VYPlatformProcessList.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {
int addOwnerExecuteBit(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EACCES;
    if ((info.st_mode & S_IXUSR) != 0)
        return 0;
    if (::chmod(name.constData(), (info.st_mode & 07777) | S_IXUSR) != 0)
        return errno;
    return 0;
}
}

int VYPlatformGameProcess::start(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return ENOENT;
    const int modeError = addOwnerExecuteBit(executablePath);
    if (modeError != 0)
        return modeError;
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
    if (!VYPlatformProcessList::snapshot(entries, errorCode))
        return false;
    for (const VYPlatformProcessList::Entry &entry : entries) {
        if (entry.fileName == fileName)
            return true;
    }
    return false;
}
