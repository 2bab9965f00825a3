#include "CrashSight/VYCrashSight.h"

#include "Common/VYLog.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "System/VYSystemDevice.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <list>

namespace {
using SetTQMConfigFunction = void (*)(const char *deviceSerial, const char *versionInfo, const char *appKey);

// The library keeps the pointers it is given: every text ever handed over is kept
// until the process ends, and a later call only adds new ones.
const char *keepForever(const QByteArray &text)
{
    static QBasicMutex mutex;
    static std::list<QByteArray> *const kept = new std::list<QByteArray>;
    QMutexLocker locker(&mutex);
    kept->push_back(text);
    return kept->back().constData();
}

// Only the file in the application folder counts: the library search path is never
// consulted.
SetTQMConfigFunction resolveConfigFunction()
{
    const QString applicationDir = VYSystem::instance()->getApplicationDirPath();
    if (applicationDir.isEmpty())
        return nullptr;
    const QString path = applicationDir + QLatin1Char('/') + QLatin1String(VYCrashSight::kLibraryFileName);
    if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isFile())
        return nullptr;
    // Never unloaded: the library watches the process until it ends.
    QLibrary library(path);
    if (!library.load())
        return nullptr;
    return reinterpret_cast<SetTQMConfigFunction>(library.resolve(VYCrashSight::kConfigFunction));
}
}

void VYCrashSight::init()
{
    const SetTQMConfigFunction setConfig = resolveConfigFunction();
    if (!setConfig)
        return;
    VYAppInfo *info = VYAppInfo::instance();
    const QString deviceSerial = VYSystemDevice::instance()->getDiskSerialNumber();
    const QString versionInfo = QStringLiteral("%1_%2_%3_%4")
                                    .arg(QStringLiteral("VYInstall_tavi"), QStringLiteral(VY_LAUNCHER_VERSION),
                                         QString::number(info->getAppId()), info->getGameId());
    const char *serialText = keepForever(deviceSerial.toUtf8());
    const char *versionText = keepForever(versionInfo.toUtf8());
    VY_LOG_I("AppId:%s, verInfo:%s", serialText, versionText);
    const char *appKeyText = keepForever(info->getCrashSightAppKey().toUtf8());
    setConfig(serialText, versionText, appKeyText);
}
