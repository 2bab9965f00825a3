#include "support/VYTestGameSetup.h"

#include "File/VYFilePreference.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QFile>
#include <QTest>

bool vyPointLauncherHostsAt(const VYTestRoots &roots, const QString &origin)
{
    if (!QDir().mkpath(roots.applicationDir()))
        return false;
    QFile ini(roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray host = origin.toUtf8();
    const QByteArray text = "[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\nweb_cdn=" + host + "\n";
    return ini.write(text) == text.size();
}

qint64 vyPlentyOfSpace(const QString &)
{
    return 1LL << 40;
}

QString vyEnglishOnly()
{
    return QStringLiteral("en");
}

QString vyPreference(const char *key)
{
    QString value;
    VYFilePreference::instance()->read(QLatin1String(key), value);
    return value;
}

QByteArray vyReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool vyInstallScannedVersion(const VYGameTreeBuilder &game)
{
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    VYGameFileManager *files = VYGameFileManager::instance();
    const QString installDir = files->getInstallDirectory();
    if (installDir.isEmpty() || data->setConfigJsonData(QString::fromUtf8(game.configJson())) != 0
        || data->setFilesJsonData(QString::fromUtf8(game.fileListJson())) != 0 || !game.writeFiles(installDir))
        return false;
    bool scanned = false;
    const QMetaObject::Connection connection = QObject::connect(
        files, &VYGameFileManager::checkGameFinished, files, [&scanned] { scanned = true; }, Qt::QueuedConnection);
    const bool started = data->checkGameFileModes(false, VYCheckExistingFolder) == 0;
    const bool ended =
        started && QTest::qWaitFor([&scanned] { return scanned && VYGameFileCheckThread::liveCount() == 0; }, 10000);
    QObject::disconnect(connection);
    if (!ended)
        return false;
    files->updateGameConfigInfo();
    return files->getLocalGameVersion() == game.version();
}
