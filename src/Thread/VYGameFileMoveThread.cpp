#include "Thread/VYGameFileMoveThread.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Platform/VYPlatformFile.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "Widget/VYUIManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
// errno of the call just made, or -1 when it left none.
int lastErrorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

bool existsOrIsLink(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// A folder of the file's name in the way does not make the file moved.
bool isPlacedFile(const QString &path)
{
    const QFileInfo info(path);
    return existsOrIsLink(info) && !(info.isDir() && !info.isSymLink());
}
}

VYGameFileMoveThread::VYGameFileMoveThread(QObject *parent)
    : QThread(parent)
{
}

int VYGameFileMoveThread::setMoveDirs(const QString &originDir, const QString &destDir)
{
    if (originDir.isEmpty() || destDir.isEmpty())
        return -1;
    m_originDir = originDir;
    m_destDir = destDir;
    return 0;
}

void VYGameFileMoveThread::run()
{
    if (m_originDir.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("move game files error, originDir is null", -1);
        emit onResult(-1, QString());
        return;
    }
    if (m_destDir.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("move game files error, destDir is null", -1);
        emit onResult(-1, QString());
        return;
    }
    VYUIManager::instance()->setGameStatus(VYGameMoving);
    moveFile(m_originDir, m_destDir);
    removeUnusingFiles();
    removeCacheFolder();

    VYGameFileCheckCachedManager *checkLists = VYGameFileCheckCachedManager::instance();
    checkLists->clearPendingItems();
    checkLists->removeLocalCachedCheckFileAndRepairCheckFile();

    emit onResult(0, QString());
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    data->emitShowRepairBtnSignal(true);
    if (!m_allMoved)
        sendMoveFailEvent();
    data->emitShowRepairMoveFileResultTipsDlgSignal(m_allMoved);
}

void VYGameFileMoveThread::moveFile(const QString &origin, const QString &dest)
{
    if (!QFileInfo(origin).isDir())
        return;
    FolderFailures failures;
    bool folderReady = true;
    {
        QMutexLocker locker(&m_mutex);
        int errorCode = 0;
        if (!QFileInfo(dest).isDir() && !makeFolder(QFileInfo(dest).absoluteFilePath(), &errorCode)) {
            // Nothing below can be moved: every file of the subtree counts as failed.
            VY_LOG_I("fail to create dir:%s", qUtf8Printable(dest));
            failSubtree(origin, errorCode, failures);
            folderReady = false;
        }
    }
    if (folderReady) {
        // Dot-files belong to the game as much as any other file.
        const QFileInfoList entries =
            QDir(origin).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                       QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink()) {
                moveFile(origin + QLatin1Char('/') + entry.fileName(), dest + QLatin1Char('/') + entry.fileName());
                continue;
            }
            QMutexLocker locker(&m_mutex);
            int errorCode = 0;
            if (!moveOneFile(entry, dest, &errorCode))
                noteFailure(errorCode, failures);
        }
    }
    reportFolderFailures(failures);
}

bool VYGameFileMoveThread::moveOneFile(const QFileInfo &source, const QString &destFolder, int *errorCode)
{
    const QString sourcePath = source.filePath();
    if (!existsOrIsLink(QFileInfo(sourcePath)))
        return true;
    qint64 size = 0;
    {
        QFile file(sourcePath);
        errno = 0;
        if (!file.open(QIODevice::ReadOnly)) {
            *errorCode = lastErrorOr(-1);
            VY_LOG_I("fail to read file:%s", qUtf8Printable(sourcePath));
            return false;
        }
        size = file.size();
    }
    // An empty file is not moved: the file list's empty files are made in place.
    if (size == 0)
        return true;

    const QString target = destFolder + QLatin1Char('/') + source.fileName();
    if (isPlacedFile(target))
        VYFileUtil::deleteFile(target);
    // Only the user's own write right is added: the folder must take the file.
    const QFileDevice::Permissions permissions = QFile::permissions(destFolder);
    if (!(permissions & QFileDevice::WriteOwner))
        QFile::setPermissions(destFolder, permissions | QFileDevice::WriteOwner);
    if (placeFile(sourcePath, target, errorCode))
        return true;
    VY_LOG_I("fail to move file:%s", qUtf8Printable(sourcePath));
    return false;
}

bool VYGameFileMoveThread::placeFile(const QString &source, const QString &target, int *errorCode)
{
    QFile::rename(source, target);
    if (isPlacedFile(target))
        return true;
    if (QFile::copy(source, target))
        return true;
    return VYPlatformFile::copyFileOverwrite(source, target, errorCode);
}

bool VYGameFileMoveThread::makeFolder(const QString &folder, int *errorCode)
{
    errno = 0;
    if (QDir().mkpath(folder))
        return true;
    *errorCode = lastErrorOr(-1);
    return false;
}

void VYGameFileMoveThread::failSubtree(const QString &origin, int errorCode, FolderFailures &failures)
{
    QDirIterator it(origin, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Empty files would not have been moved anyway.
        if (it.fileInfo().size() == 0)
            continue;
        VY_LOG_I("fail to move file:%s", qUtf8Printable(it.filePath()));
        noteFailure(errorCode, failures);
    }
}

void VYGameFileMoveThread::noteFailure(int errorCode, FolderFailures &failures)
{
    ++failures.count;
    m_lastMoveError = errorCode;
    const QByteArray text =
        QStringLiteral("copy file to game fail, err: %1, failcount: %2").arg(errorCode).arg(failures.count).toUtf8();
    VY_LOG_I("%s", text.constData());
    const quint32 now = VYCommonUtil::tickCount();
    if (!failures.reported || now - failures.reportTick > kFailureReportIntervalMs) {
        failures.reported = true;
        failures.reportTick = now;
        VYEventReport::reportSelfErrorMessage(text.constData(), errorCode);
    }
}

void VYGameFileMoveThread::reportFolderFailures(const FolderFailures &failures)
{
    if (failures.count <= 0)
        return;
    m_allMoved = false;
    const QByteArray text = QStringLiteral("copy file to game fail total count : %1").arg(failures.count).toUtf8();
    VYEventReport::reportSelfErrorMessage(text.constData(), -1);
}

void VYGameFileMoveThread::removeUnusingFiles()
{
    if (m_destDir.isEmpty() || !QFileInfo(m_destDir).isDir())
        return;
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    const QStringList leftovers = data->getUnusingFiles();
    for (const QString &relativePath : leftovers) {
        QString path;
        if (!VYFileUtil::joinRemote(m_destDir, relativePath, &path)) {
            VY_LOG_W("unsafe unusing file:%s", qUtf8Printable(relativePath));
            continue;
        }
        VY_LOG_I("unsing file:%s", qUtf8Printable(path));
        if (existsOrIsLink(QFileInfo(path))) {
            VY_LOG_I("succed in remove unusing files:%s", qUtf8Printable(path));
            VYFileUtil::deleteFile(path);
        } else {
            VY_LOG_I("failed to remove unusing files:%s", qUtf8Printable(path));
        }
    }
    data->writeCurrentFilesConfig();
}

void VYGameFileMoveThread::removeCacheFolder()
{
    if (!existsOrIsLink(QFileInfo(m_originDir)))
        return;
    VYFileUtil::removeDirTree(m_originDir);
    if (existsOrIsLink(QFileInfo(m_originDir))) {
        VYEventReport::reportSelfErrorMessage("move game files error, remove cache dir", -1);
        VY_LOG_I("move game files error, remove cache dir");
    }
}

void VYGameFileMoveThread::sendMoveFailEvent()
{
    const int id = VYTrackEventId::StarterMoveFail;
    auto *record = new VYTrackData(id, VYTrackEventId::name(id));
    record->addParam(QStringLiteral("code"), QString::number(m_lastMoveError));
    record->addParam(QStringLiteral("msg"), QStringLiteral("fail to move file"));
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
