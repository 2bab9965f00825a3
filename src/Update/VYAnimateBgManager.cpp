/*
 * Keeps a small JSON state file that names the current animation, and checks and cleans the cache
 * folder. saveAnimateConfigFile writes the file, getLastAnimateBgInfo reads it back, and
 * checkAnimateFoldValid takes a folder, rate and duration like those it returns and looks for the
 * pictures on disk. clearOtherLocalCachedFiles spares what the state file names at that moment, so
 * a new animation must be saved before that cleanup runs, or its files go and the old ones stay.
 */
#include "Update/VYAnimateBgManager.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Model/VYAnimateBgModel.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kStateFileName = QStringLiteral("animate_bg.json");
}

VYAnimateBgManager *VYAnimateBgManager::instance()
{
    return VYSingleton<VYAnimateBgManager>::instance();
}

QString VYAnimateBgManager::cacheFolder()
{
    return VYSystem::instance()->getAnimateBgResPath();
}

QString VYAnimateBgManager::stateFilePath()
{
    return QStringLiteral("%1/%2").arg(cacheFolder(), kStateFileName);
}

QString VYAnimateBgManager::framePath(const QString &folder, int number)
{
    // The number gets no leading zeros: 7 gives home_7.jpg, the form VYAnimateBgArchive accepts
    // when it unpacks.
    return QStringLiteral("%1/%2%3.jpg").arg(folder, QStringLiteral("home_")).arg(number);
}

QString VYAnimateBgManager::sloganPath(const QString &folder)
{
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("slogan.png"));
}

int VYAnimateBgManager::getLastAnimateBgInfo(QString &folder, QString &md5, int &frameRate, int &durationInSecond)
{
    const QString path = stateFilePath();
    QByteArray content;
    const int status = VYPlatformOwnFile::read(path, kMaxStateFileBytes, content);
    if (status == VYPlatformOwnFile::Missing) {
        VY_LOG_I("not exist:%s", qUtf8Printable(path));
        return -1;
    }
    if (status != VYPlatformOwnFile::Ok) {
        VY_LOG_I("fail to open:%s,%s", qUtf8Printable(path), VYPlatformOwnFile::statusText(status));
        return -1;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content);
    // Text that does not parse gives a null document, which is no object either. As 0 is returned
    // with nothing set, a caller has to give the outputs starting values and look at md5, not only
    // at the result.
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    // The md5 names a folder that the caller plays and the cleanup keeps: only a plain digest.
    if (!object.contains(QLatin1String("md5")) || !VYAnimateBgModel::isValidMd5(object.value(QLatin1String("md5")).toString())) {
        VY_LOG_I("fail to parse md5");
        return -1;
    }
    // The outputs are filled as the keys are read: if frameRate is missing, the result is -1 but
    // md5 and folder are already set. clearOtherLocalCachedFiles ignores the result and so still
    // spares that animation's files.
    md5 = object.value(QLatin1String("md5")).toString();
    folder = QStringLiteral("%1/%2").arg(cacheFolder(), md5);
    if (!object.contains(QLatin1String("frameRate"))) {
        VY_LOG_I("fail to parse frameRate");
        return -1;
    }
    frameRate = VYCommonUtil::wholeIntOf(object.value(QLatin1String("frameRate")));
    if (!object.contains(QLatin1String("durationInSecond"))) {
        VY_LOG_I("fail to parse durationInSecond");
        return -1;
    }
    durationInSecond = VYCommonUtil::wholeIntOf(object.value(QLatin1String("durationInSecond")));
    return 0;
}

int VYAnimateBgManager::saveAnimateConfigFile(int frameRate, int durationInSecond, const QString &md5)
{
    // The old file goes first: a refused md5 leaves no file naming an animation the
    // index no longer names.
    const QString path = stateFilePath();
    if (QFileInfo::exists(path))
        deleteStateFile(path);
    if (!VYAnimateBgModel::isValidMd5(md5)) {
        VY_LOG_W("md5 is not a plain digest, not saved:%s", qUtf8Printable(path));
        return -1;
    }
    QJsonObject object;
    object.insert(QStringLiteral("md5"), md5);
    object.insert(QStringLiteral("frameRate"), frameRate);
    object.insert(QStringLiteral("durationInSecond"), durationInSecond);
    // Written whole or not at all.
    if (!VYFileUtil::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
        VY_LOG_I("fail to write :%s", qUtf8Printable(kStateFileName));
        return -1;
    }
    return 0;
}

bool VYAnimateBgManager::checkAnimateFoldValid(const QString &folder, int frameRate, int durationInSecond)
{
    VY_LOG_I("durationInSecond:%d,frameRate:%d,fold:%s", durationInSecond, frameRate, qUtf8Printable(folder));
    if (folder.isEmpty())
        return false;
    if (!QFileInfo(folder).isDir()) {
        VY_LOG_I("fold not exist");
        return false;
    }
    const QString problem = VYAnimateBgModel::playbackProblem(frameRate, durationInSecond);
    if (!problem.isEmpty()) {
        VY_LOG_I("not played:%s", qUtf8Printable(problem));
        return false;
    }
    // Widened before the multiplication, so that the product of two ints cannot overflow. At 25
    // frames a second for 4 seconds, home_1.jpg to home_100.jpg must exist beside the slogan;
    // their contents are not looked at.
    const qint64 frames = qint64(frameRate) * durationInSecond;
    const QString slogan = sloganPath(folder);
    if (!QFileInfo::exists(slogan)) {
        VY_LOG_I("slogan not exit:%s", qUtf8Printable(slogan));
        return false;
    }
    for (qint64 number = 1; number <= frames; ++number) {
        const QString frame = framePath(folder, int(number));
        if (!QFileInfo::exists(frame)) {
            VY_LOG_I("pic not exit:%s", qUtf8Printable(frame));
            return false;
        }
    }
    return true;
}

int VYAnimateBgManager::removeAnimateBgConfigFile()
{
    const QString path = stateFilePath();
    if (QFileInfo::exists(path))
        deleteStateFile(path);
    else
        VY_LOG_I("file not exist:%s", qUtf8Printable(path));
    return 0;
}

void VYAnimateBgManager::deleteStateFile(const QString &path)
{
    if (VYFileUtil::deleteFile(path))
        VY_LOG_I("success to delete file:%s", qUtf8Printable(path));
    else
        VYEventReport::reportSelfErrorMessage(QStringLiteral("fail to delete %1").arg(kStateFileName).toUtf8().constData(), -1);
}

// Both callers check first that the cache path is a directory. This matters for an empty path,
// which QDir takes as the current directory: the entries there would be deleted instead.
template <typename Keep>
void VYAnimateBgManager::removeEntriesExcept(Keep keep)
{
    const QDir folder(cacheFolder());
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (keep(entry))
            continue;
        // isDir() follows links, so a link to a directory is sent to the other branch, and the
        // tree it points to is not walked.
        if (entry.isDir() && !entry.isSymLink())
            VYFileUtil::removeDirTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
}

void VYAnimateBgManager::clearOtherLocalCachedFiles()
{
    QString folder;
    QString md5;
    int frameRate = 0;
    int durationInSecond = 0;
    getLastAnimateBgInfo(folder, md5, frameRate, durationInSecond);
    const QString cache = cacheFolder();
    VY_LOG_I("md5:%s,Animatefold:%s", qUtf8Printable(md5), qUtf8Printable(cache));
    // Without a stored md5 nothing tells the current animation from the others, so the cache is
    // left as it is.
    if (!md5.isEmpty() && QFileInfo(cache).isDir()) {
        removeEntriesExcept([&md5](const QFileInfo &entry) {
            // baseName() stops at the first dot, so the folder named by the md5 and the .zip of
            // that name both match. The state file's base name is animate_bg, so it needs the
            // second test, which a directory of that name does not pass.
            return entry.baseName().endsWith(md5)
                || (!entry.isDir() && entry.fileName().endsWith(kStateFileName));
        });
    }
    VY_LOG_I("finshed to clearOtherLocalCachedFiles");
}

void VYAnimateBgManager::clearAllFoldAndFiles()
{
    const QString cache = cacheFolder();
    if (!QFileInfo(cache).isDir()) {
        VY_LOG_I("fold not exist:%s", qUtf8Printable(cache));
        return;
    }
    // The state file goes on naming its animation; once the frame folder is gone,
    // checkAnimateFoldValid returns false for it. removeAnimateBgConfigFile deletes the state file
    // itself.
    removeEntriesExcept(
        [](const QFileInfo &entry) { return !entry.isDir() && entry.fileName().endsWith(kStateFileName); });
    VY_LOG_I("fold delete finished:%s", qUtf8Printable(cache));
}
