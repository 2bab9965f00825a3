/*
 * Moves checked game files from the download cache into the install folder in a thread of its own,
 * then removes installed leftovers and tidies the cache. The run turns down an unusable pair of
 * folders, loads the list of expected files, walks the cache folder by folder and places each
 * listed, verified file by rename or copy. Failures are gathered per folder and end up in
 * m_allMoved, which decides whether leftovers go and which result is sent. setMoveDirs() has to
 * succeed before the thread starts. A shared counter marks a move as under way from construction
 * until the result or the destructor.
 */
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
#include "System/VYSystem.h"
#include "Widget/VYUIManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
bool existsOrIsLink(const QFileInfo &info)
{
    // exists() follows a link and is false when its target is gone, so a broken link needs the
    // second test.
    return info.exists() || info.isSymLink();
}

QString joinRelative(const QString &folder, const QString &name)
{
    // An empty folder stands for the root: "" and "a.pak" give "a.pak". A leading slash would keep
    // the path from matching its key in m_listedFiles.
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}
}

VYGameFileMoveThread::VYGameFileMoveThread(QObject *parent)
    : QThread(parent)
{
    // Counted from construction, so the move already shows as under way before the thread is
    // started.
    ++s_movesUnderWay;
}

VYGameFileMoveThread::~VYGameFileMoveThread()
{
    // finish() emits the result before run() has ended, so an owner may delete the object on
    // hearing it while run() still reads m_allMoved. Waiting here keeps the members alive until
    // then.
    wait();
    // Covers an object whose run never reached finish(), such as one that was never started.
    endMoveUnderWay();
}

bool VYGameFileMoveThread::isMoveUnderWay()
{
    return s_movesUnderWay.load() > 0;
}

void VYGameFileMoveThread::endMoveUnderWay()
{
    // Both finish() and the destructor come here; the flag makes each object lower the counter
    // only once.
    if (!m_underWay)
        return;
    m_underWay = false;
    --s_movesUnderWay;
}

// The install folder is free again before the panel hears the result.
void VYGameFileMoveThread::finish(int result)
{
    endMoveUnderWay();
    emit onResult(result, QString());
}

int VYGameFileMoveThread::setMoveDirs(const QString &originDir, const QString &destDir)
{
    // The pair is taken whole or not at all: one empty folder leaves both members as they were.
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
        finish(MoveFolderMissing);
        return;
    }
    if (m_destDir.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("move game files error, destDir is null", -1);
        finish(MoveFolderMissing);
        return;
    }
    // Source and target would be one file: moving would delete it.
    if (!VYSystem::checkInstallDirAgainstCache(m_destDir, m_originDir)) {
        VY_LOG_E("move game files refused");
        finish(MoveRefused);
        return;
    }
    // The early returns above leave the game status and both folders untouched. From here the run
    // goes through to its end, and a file that fails only clears m_allMoved.
    VYUIManager::instance()->setGameStatus(VYGameMoving);
    if (auto hook = s_whileMovingForTest.load())
        hook();
    // Has to come before the walk, which leaves in the cache whatever it does not find in this
    // list.
    loadListedFiles();
    if (QFileInfo(m_originDir).isSymLink()) {
        // Only the link goes; what it points at is none of the launcher's.
        VY_LOG_W("game cache dir is a link, not followed:%s", qUtf8Printable(m_originDir));
        QFile::remove(m_originDir);
    } else {
        moveFolder(QString());
    }
    // removeUnusingFiles() also writes the version record, so both wait for a walk without
    // failures.
    if (m_allMoved)
        removeUnusingFiles();
    else
        VY_LOG_I("move incomplete, installed leftovers and version record kept");
    finishCacheFolder();

    VYGameFileCheckCachedManager *checkLists = VYGameFileCheckCachedManager::instance();
    checkLists->clearPendingItems();
    checkLists->removeLocalCachedCheckFileAndRepairCheckFile();

    finish(m_allMoved ? MoveDone : MoveIncomplete);
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    data->emitShowRepairBtnSignal(true);
    if (!m_allMoved)
        sendMoveFailEvent();
    data->emitShowRepairMoveFileResultTipsDlgSignal(m_allMoved);
}

void VYGameFileMoveThread::loadListedFiles()
{
    const QVariantList resources = VYGameFileDataManager::instance()->getRemoteResources();
    for (const QVariant &item : resources) {
        const QVariantMap entry = item.toMap();
        // The walk builds its paths with single slashes, so the listed ones are brought to that
        // form before they serve as keys.
        const QString dest = VYFileUtil::collapseSeparators(entry.value(QStringLiteral("dest")).toString());
        // The first entry for a path wins; a later duplicate is ignored together with its MD5.
        if (VYFileUtil::isSafeRelativePath(dest) && !m_listedFiles.contains(dest))
            m_listedFiles.insert(dest, entry.value(QStringLiteral("md5")).toString());
    }
}

void VYGameFileMoveThread::moveFolder(const QString &relativeFolder)
{
    const QString folder = relativeFolder.isEmpty() ? m_originDir : m_originDir + QLatin1Char('/') + relativeFolder;
    const QFileInfo info(folder);
    // A missing cache folder ends the walk here without a failure. A link is not entered, since
    // its contents lie elsewhere.
    if (!info.isDir() || info.isSymLink())
        return;
    // Each folder has its own count and report time; a subfolder's failures are not added to its
    // parent's.
    FolderFailures failures;
    // Dot-files belong to the game as much as any other file.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The list is complete before the loop starts, so files that leave the folder do not disturb
    // it.
    for (const QFileInfo &entry : entries) {
        const QString relativePath = joinRelative(relativeFolder, entry.fileName());
        // isDir() is also true for a link to a folder. Such a link is handled as a single entry
        // and never descended into.
        if (entry.isDir() && !entry.isSymLink())
            moveFolder(relativePath);
        else
            moveCacheEntry(entry, relativePath, failures);
    }
    reportFolderFailures(failures);
    // A folder the move has emptied goes; one that still holds something stays.
    if (!relativeFolder.isEmpty())
        QDir().rmdir(folder);
}

void VYGameFileMoveThread::moveCacheEntry(const QFileInfo &entry, const QString &relativePath,
                                          FolderFailures &failures)
{
    const auto listed = m_listedFiles.constFind(relativePath);
    if (listed == m_listedFiles.constEnd()) {
        // Not a failure, so the move can still be complete. The entry also keeps its parent
        // folders from being removed, as rmdir() only takes empty ones.
        m_unlistedEntries.append(relativePath);
        return;
    }
    // Only a copy that the scan or a download checked in this run may replace what
    // is installed; any other (a stale part of an interrupted download) goes.
    const bool regularFile = entry.isFile() && !entry.isSymLink();
    // Dropping such a copy is not counted in failures, so it does not by itself make the move
    // incomplete.
    if (!regularFile || !VYGameFileDataManager::instance()->isCacheFileVerified(relativePath, listed.value())) {
        VY_LOG_I("unverified cache file removed:%s", qUtf8Printable(entry.filePath()));
        VYFileUtil::deleteFile(entry.filePath());
        return;
    }
    // Held for one file at a time, so another user of the mutex can get in between two files.
    QMutexLocker locker(&m_mutex);
    int errorCode = 0;
    if (!placeFile(entry.filePath(), relativePath, &errorCode)) {
        VY_LOG_I("fail to move file:%s", qUtf8Printable(entry.filePath()));
        noteFailure(errorCode, failures);
    }
}

bool VYGameFileMoveThread::placeFile(const QString &source, const QString &relativePath, int *errorCode)
{
    // "data/a.pak" gives the folder "data"; "a.pak" has no slash (-1) and gives an empty folder,
    // the install folder itself.
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    const QString relativeFolder = slash < 0 ? QString() : relativePath.left(slash);
    if (!QFileInfo(m_destDir).isDir() && !QDir().mkpath(m_destDir)) {
        *errorCode = errno ? errno : EACCES;
        return false;
    }
    if (!VYFileUtil::makeRealFolderTree(m_destDir, relativeFolder, errorCode)) {
        VY_LOG_I("fail to create dir:%s", qUtf8Printable(joinRelative(m_destDir, relativeFolder)));
        return false;
    }
    const QString destFolder = relativeFolder.isEmpty() ? m_destDir : m_destDir + QLatin1Char('/') + relativeFolder;
    const QString target = m_destDir + QLatin1Char('/') + relativePath;
    // Already in place (one file under two names): neither name is touched.
    if (VYPlatformFile::isSameFile(source, target))
        return true;
    // Only the user's own write right is added, before anything is replaced: the
    // folder must give up the old file and take the new one.
    VYFileUtil::addOwnerWrite(destFolder);
    // If the target cannot be cleared, the rename is not tried and errorCode keeps the reason from
    // clearTarget().
    return clearTarget(target, errorCode) && renameOrCopy(source, target, errorCode);
}

// Makes room for the file: an old file or a link goes (a link itself, never what it
// points at); a folder in the way, or a file that stays, is a failure.
bool VYGameFileMoveThread::clearTarget(const QString &target, int *errorCode)
{
    const QFileInfo info(target);
    if (!existsOrIsLink(info))
        return true;
    // A link to a folder passes isDir() too, but it can be removed like a file, so only a real
    // folder fails here.
    if (info.isDir() && !info.isSymLink()) {
        *errorCode = EISDIR;
        return false;
    }
    // Looks again with a new QFileInfo, because info may still hold the state from before the
    // deletion.
    if (VYPlatformFile::deleteFile(target, errorCode) && !existsOrIsLink(QFileInfo(target)))
        return true;
    VY_LOG_I("code:%d,fail to delete file:%s", *errorCode, qUtf8Printable(target));
    return false;
}

bool VYGameFileMoveThread::renameOrCopy(const QString &source, const QString &target, int *errorCode)
{
    // QFile::rename() does not replace an existing file, which is why clearTarget() runs first.
    // Its failure sets no errorCode; the code handed back is that of the copy below.
    if (QFile::rename(source, target))
        return true;
    if (VYPlatformFile::copyFileOverwrite(source, target, errorCode)) {
        // The source goes only after the copy has succeeded, so a failed copy leaves it in the
        // cache.
        QFile::remove(source);
        return true;
    }
    return false;
}

void VYGameFileMoveThread::noteFailure(int errorCode, FolderFailures &failures)
{
    ++failures.count;
    m_lastMoveError = errorCode;
    const QByteArray text =
        QStringLiteral("copy file to game fail, err: %1, failcount: %2").arg(errorCode).arg(failures.count).toUtf8();
    VY_LOG_I("%s", text.constData());
    const quint32 now = VYCommonUtil::tickCount();
    // The first failure of a folder is reported at once, later ones only when the interval has
    // passed since the last report. Every failure is still logged and counted.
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
    // The walk never sets this back to true: one failed file in one folder makes the whole move
    // incomplete.
    m_allMoved = false;
    const QByteArray text = QStringLiteral("copy file to game fail total count : %1").arg(failures.count).toUtf8();
    VYEventReport::reportSelfErrorMessage(text.constData(), -1);
}

void VYGameFileMoveThread::removeUnusingFiles()
{
    // Without an install folder there is nothing to remove, and the version record is not written
    // either.
    if (m_destDir.isEmpty() || !QFileInfo(m_destDir).isDir())
        return;
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    const QStringList leftovers = data->getUnusingFiles();
    for (const QString &relativePath : leftovers) {
        QString path;
        // A path that cannot be joined is skipped, and the remaining leftovers are still handled.
        if (!VYFileUtil::joinRemote(m_destDir, relativePath, &path)) {
            VY_LOG_W("unsafe unusing file:%s", qUtf8Printable(relativePath));
            continue;
        }
        // Behind a link the file is not in the install folder at all.
        if (VYFileUtil::passesThroughLink(m_destDir, VYFileUtil::collapseSeparators(relativePath))) {
            VY_LOG_W("unusing file behind a link, kept:%s", qUtf8Printable(path));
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
    // Skipped or absent leftovers do not hold the record back; only the early return above does.
    data->writeCurrentFilesConfig();
}

// The cache folder goes once the move has emptied it; what the file list does not
// name stays where it is, and is reported once.
void VYGameFileMoveThread::finishCacheFolder()
{
    if (!m_unlistedEntries.isEmpty()) {
        for (const QString &relativePath : qAsConst(m_unlistedEntries))
            VY_LOG_I("not in the file list, left in the cache:%s", qUtf8Printable(relativePath));
        const QByteArray message = QStringLiteral("game cache dir keeps %1 entries not in the file list")
                                       .arg(m_unlistedEntries.size())
                                       .toUtf8();
        VYEventReport::reportSelfErrorMessage(message.constData(), -1);
    }
    // Already gone when the cache folder was a link that run() removed.
    if (!existsOrIsLink(QFileInfo(m_originDir)))
        return;
    // Removes an empty folder only, so entries left in the cache are not lost.
    QDir().rmdir(m_originDir);
    // A folder that remains is unexpected only if every file moved and nothing unlisted was left
    // in it.
    if (m_allMoved && m_unlistedEntries.isEmpty() && existsOrIsLink(QFileInfo(m_originDir))) {
        VYEventReport::reportSelfErrorMessage("move game files error, remove cache dir", -1);
        VY_LOG_I("move game files error, remove cache dir");
    }
}

void VYGameFileMoveThread::sendMoveFailEvent()
{
    const int id = VYTrackEventId::StarterMoveFail;
    auto *record = new VYTrackData(id, VYTrackEventId::name(id));
    // Carries the code of the last failure only; noteFailure() overwrites it each time.
    record->addParam(QStringLiteral("code"), QString::number(m_lastMoveError));
    record->addParam(QStringLiteral("msg"), QStringLiteral("fail to move file"));
    VYTrackReportThread::instance()->pushReportTrackData(record);
}
