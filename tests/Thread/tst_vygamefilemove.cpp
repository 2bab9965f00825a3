/*
 * Runs the move thread on real folders and checks the files, signals, log lines and track events
 * it leaves behind. A case fills a cache folder and an install folder, gives the data manager a
 * file list, marks cache files as verified, and then starts one move. The data manager, system and
 * UI manager are shared instances that outlive a case, so the set-up before each case makes new
 * folders and clears the verified marks and the version record. Spies and captures have to exist
 * before the thread starts, or they miss what it reports.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Model/VYGameFileMode.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {
// Keeps the order in which the events were captured, which the cases rely on when they compare
// whole lists. An event without a "msg" adds an empty string instead of being skipped.
QStringList messages(const VYTrackCapture &tracks, int eventId)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(eventId))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}

// Creates the missing parent folders first. Empty content succeeds too, because writing 0 bytes
// returns 0, which equals its size.
bool writeFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A missing file and an empty one both read as empty, so cases that care about the difference
// check for existence instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The MD5 is that of the path text and the size is a fixed 10, so the entry matches no file on
// disk. It suits cases in which only the path counts.
QJsonObject listEntry(const QString &dest)
{
    return QJsonObject{{"dest", dest}, {"md5", VYGameTreeBuilder::md5Of(dest.toUtf8())}, {"size", 10}};
}

// Every file below folder (links as links), relative path -> content.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // The Hidden flag is needed to see dot-files such as "Config/.settings". Folders are not
    // listed themselves, so an empty folder leaves no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // A link is recorded by its target, so a file that was swapped for a link to the same
        // content still shows as a change.
        tree.insert(QDir(folder).relativeFilePath(it.filePath()), it.fileInfo().isSymLink()
                                                                     ? "-> " + it.fileInfo().symLinkTarget().toUtf8()
                                                                     : readFile(it.filePath()));
    }
    return tree;
}

// What one move run reported.
struct MoveRun
{
    // One inner list for each time the signal was emitted, holding its arguments: the result code,
    // then a text.
    QList<QList<QVariant>> results;
    QList<QList<QVariant>> repairButton;
    QList<QList<QVariant>> tips;
};

// Does one whole move and waits for its end, at most 20 s. The spies record in the emitting
// thread, so no event loop is needed here. Two of them listen to the shared data manager, so they
// would also catch its signals from any other source during the run.
MoveRun runMove(const QString &origin, const QString &dest)
{
    VYGameFileMoveThread thread;
    QSignalSpy results(&thread, &VYGameFileMoveThread::onResult);
    QSignalSpy repairButton(VYGameFileDataManager::instance(), &VYGameFileDataManager::showRepairBtnSignal);
    QSignalSpy tips(VYGameFileDataManager::instance(), &VYGameFileDataManager::showRepairMoveFileResultTipsDlgSignal);
    // When the folders are rejected the thread is not started and all three lists stay empty; a
    // case that expects one result then fails on the size or the index.
    if (thread.setMoveDirs(origin, dest) == 0) {
        thread.start();
        thread.wait(20000);
    }
    // The spies end with this function, so their recorded emissions are copied out as plain lists.
    return {results, repairButton, tips};
}
}

class TstVYGameFileMove : public QObject
{
    Q_OBJECT

private:
    // The file list of the game: dest -> content.
    void listFiles(const QMap<QString, QByteArray> &files)
    {
        QJsonArray resource;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            resource.append(QJsonObject{
                {"dest", it.key()}, {"md5", VYGameTreeBuilder::md5Of(it.value())}, {"size", it.value().size()}});
        const QByteArray list = QJsonDocument(QJsonObject{{"resource", resource}}).toJson();
        // A failed QCOMPARE returns from this helper only: the failure is recorded, but the
        // calling case goes on with the list it had before.
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(QString::fromUtf8(list)), 0);
    }

    // A file as a finished download leaves it: in the cache, checked by its MD5.
    bool downloaded(const QString &dest, const QByteArray &content)
    {
        if (!writeFile(m_cacheDir + '/' + dest, content))
            return false;
        // Writing the file is not enough. The check on this entry is what lets the move install
        // the copy; uncheckedCopyIsDeletedNotInstalled writes one without it and expects it to be
        // deleted.
        VYGameFileMode entry;
        entry.dest = dest;
        entry.md5 = VYGameTreeBuilder::md5Of(content);
        entry.size = content.size();
        return entry.checkCacheFile();
    }

    std::unique_ptr<VYTestRoots> m_roots;
    QString m_base;
    QString m_installDir;
    QString m_cacheDir;
    // Raised before each use, so the first case works in "run1". Rows of a data-driven case run
    // the set-up again and get their own number.
    int m_run = 0;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    // Each case gets a fresh install folder and cache folder beside it, and a run in
    // which nothing has been verified yet.
    void init()
    {
        m_base = m_roots->root() + QStringLiteral("/run%1").arg(++m_run);
        m_installDir = m_base + QStringLiteral("/Trevanis");
        m_cacheDir = m_base + QStringLiteral("/G4");
        QVERIFY(QDir().mkpath(m_installDir));
        QVERIFY(QDir().mkpath(m_cacheDir));
        // The system object is given the install folder, yet the game directory it then reports is
        // the "G4" folder beside it. The next check pins that rule, because the cases build their
        // cache paths on it.
        QVERIFY(VYSystem::instance()->setGameCachedDirectoryPath(m_installDir));
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), m_cacheDir);
        // The marks live in the shared data manager. Without this, a path verified in an earlier
        // case could still count as verified here.
        VYGameFileDataManager::instance()->clearVerifiedCacheFiles();
        // Several cases take the existence of this record as the sign that a move completed, so
        // none may be left over. The result is ignored because there may be nothing to delete.
        QFile::remove(VYGameFileDataManager::instance()->getVersionFilePath());
    }

    // An empty path on either side is rejected with -1, but that does not stop a caller from
    // starting the thread. The run then has to report the missing folder itself: one result of -1,
    // one track event and no tips dialog.
    void folderMissing()
    {
        VYGameFileMoveThread thread;
        QCOMPARE(thread.setMoveDirs(QString(), m_installDir), -1);
        QCOMPARE(thread.setMoveDirs(m_cacheDir, QString()), -1);

        VYTrackCapture tracks;
        QSignalSpy results(&thread, &VYGameFileMoveThread::onResult);
        QSignalSpy tips(VYGameFileDataManager::instance(),
                        &VYGameFileDataManager::showRepairMoveFileResultTipsDlgSignal);
        thread.start();
        QVERIFY(thread.wait(10000));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0).at(0).toInt(), -1);
        QCOMPARE(results.at(0).at(1).toString(), QString());
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError), QStringList({"move game files error, originDir is null"}));
        QCOMPARE(tips.size(), 0);
    }

    // Files in nested new folders, a dot-file, replaced files in a folder and in an
    // install folder without their owner's write right, and a listed empty file.
    void movesCacheTree()
    {
        const QMap<QString, QByteArray> files{{"a/b/f.pak", "pak content"},
                                              {"Config/.settings", "quality=high"},
                                              {"Bin/game.dll", "new dll"},
                                              {"HLX.exe", "new game"},
                                              {"Data/empty.txt", ""}};
        listFiles(files);
        for (const QString &dest : {"a/b/f.pak", "Config/.settings", "Bin/game.dll", "HLX.exe"})
            QVERIFY2(downloaded(dest, files.value(dest)), qPrintable(dest));
        // Written without the verification the other four files get.
        QVERIFY(writeFile(m_cacheDir + "/Data/empty.txt", ""));
        // The old content is longer on purpose: if the new bytes were written over it without
        // cutting the file, the old tail would remain and the comparison would fail.
        QVERIFY(writeFile(m_installDir + "/Bin/game.dll", "old dll, longer than the new one"));
        QVERIFY(writeFile(m_installDir + "/HLX.exe", "old game"));
        // Read and enter for everyone, write for nobody (0555). It is set after the old files are
        // in place, since a folder without the write right normally takes no new entries.
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(m_installDir + "/Bin", readOnly));
        QVERIFY(QFile::setPermissions(m_installDir, readOnly));
        // Starts from idle so that the moving status checked below can only come from this run.
        VYUIManager::instance()->setGameStatus(VYGameIdle);

        VYTrackCapture tracks;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/a/b/f.pak"), QByteArray("pak content"));
        QCOMPARE(readFile(m_installDir + "/Config/.settings"), QByteArray("quality=high"));
        QCOMPARE(readFile(m_installDir + "/Bin/game.dll"), QByteArray("new dll"));
        QCOMPARE(readFile(m_installDir + "/HLX.exe"), QByteArray("new game"));
        // The empty file is not installed, yet it does not hold up the move either: the cache
        // folder is gone and the result is 0.
        QVERIFY(!QFileInfo::exists(m_installDir + "/Data/empty.txt"));
        // Only the owner's write right was added.
        const QFileDevice::Permissions userFlags =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // Qt also reports the current user's rights, which depend on who runs the test, so they
        // are masked out. What remains must be 0555 plus the owner's write right, that is 0755.
        QCOMPARE(QFile::permissions(m_installDir + "/Bin") & ~userFlags, readOnly | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(m_installDir) & ~userFlags, readOnly | QFileDevice::WriteOwner);
        QVERIFY(!QFileInfo::exists(m_cacheDir));

        // The thread does not set the status back when it ends.
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameMoving));
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
        QCOMPARE(run.repairButton, QList<QList<QVariant>>({{true}}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{true}}));
        QVERIFY(tracks.events(VYTrackEventId::StarterMoveFail).isEmpty());
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError), QStringList());
        QVERIFY(QFileInfo::exists(VYGameFileDataManager::instance()->getVersionFilePath()));
    }

    // Files that cannot be placed: three in one folder blocked by folders of their names,
    // and two below a folder that cannot be made because a file holds its name. The
    // move fails: those files stay in the cache, the version record stays as it was.
    void failuresAreCounted()
    {
        const QMap<QString, QByteArray> files{{"Stuck/one.pak", "one"},     {"Stuck/two.pak", "two"},
                                              {"Stuck/three.pak", "three"}, {"Blocked/x.pak", "x"},
                                              {"Blocked/sub/y.pak", "y"},   {"Fine/ok.pak", "ok"}};
        listFiles(files);
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            QVERIFY2(downloaded(it.key(), it.value()), qPrintable(it.key()));
        // A folder with the file's own name stands at each target, so placing the file fails with
        // EISDIR.
        for (const char *name : {"one.pak", "two.pak", "three.pak"})
            QVERIFY(QDir().mkpath(m_installDir + "/Stuck/" + name));
        // A plain file named "Blocked" makes both "Blocked" and "Blocked/sub" impossible as
        // folders, which gives ENOTDIR.
        QVERIFY(writeFile(m_installDir + "/Blocked", "a file where a folder should be"));

        // How many failures are reported depends on a 5 s window, so the run uses a test clock in
        // place of real time.
        VYTestClock clock(50000);
        VYLogCapture log;
        VYTrackCapture tracks;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/Fine/ok.pak"), QByteArray("ok"));
        QCOMPARE(readFile(m_installDir + "/Blocked"), QByteArray("a file where a folder should be"));
        // What could not be placed waits in the cache for the next attempt.
        QMap<QString, QByteArray> left = files;
        // Five of the six files remain. The comparison covers names and contents, so a file that
        // was cut short or lost on the failed attempt would show.
        left.remove("Fine/ok.pak");
        QCOMPARE(treeOf(m_cacheDir), left);

        // The count starts again in each folder: "Blocked" and "Blocked/sub" each lose one file,
        // so this same text is expected twice.
        const QString notDir = QStringLiteral("copy file to game fail, err: %1, failcount: 1").arg(ENOTDIR);
        // Only the first marker is filled here. The later arg(1) to arg(3) calls fill the
        // remaining one with the running count in "Stuck".
        const QString stuck = QStringLiteral("copy file to game fail, err: %1, failcount: %2").arg(EISDIR);
        // The folders are handled in the order "Blocked", "Blocked/sub", "Stuck", each ending with
        // its total. "Stuck" has three failures but one detailed event, so six events come out in
        // all, while its total still says 3.
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError),
                 QStringList({notDir, "copy file to game fail total count : 1", notDir,
                              "copy file to game fail total count : 1", stuck.arg(1),
                              "copy file to game fail total count : 3"}));
        // Every failure is logged; within 5 s only the first of a folder is reported.
        for (int count = 1; count <= 3; ++count)
            QCOMPARE(log.count(stuck.arg(count), VYLogInfo), 1);
        // Index 4 is the first "Stuck" failure, after two events for each of the two blocked
        // folders.
        QCOMPARE(tracks.events(VYTrackEventId::ExeError).at(4).value("code").toInt(), EISDIR);

        // One event sums up the whole run. Its code is the error of the last failure, EISDIR and
        // not the earlier ENOTDIR, and it is sent as text, whereas the event above carries a
        // number.
        const QList<QJsonObject> moveFail = tracks.events(VYTrackEventId::StarterMoveFail);
        QCOMPARE(moveFail.size(), 1);
        QCOMPARE(moveFail.at(0).value("code").toString(), QString::number(EISDIR));
        QCOMPARE(moveFail.at(0).value("msg").toString(), QStringLiteral("fail to move file"));
        QCOMPARE(run.results.at(0), QList<QVariant>({int(VYGameFileMoveThread::MoveIncomplete), QString()}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{false}}));
        // The set-up deleted the record, so it must still be missing: writing it would present an
        // incomplete install as the new version.
        QVERIFY(!QFileInfo::exists(VYGameFileDataManager::instance()->getVersionFilePath()));
    }

    // An install folder that is the cache folder, holds it or lies inside it: refused
    // before anything is touched.
    void overlappingFoldersAreRefused_data()
    {
        // Both paths are relative to the folder of the current run and are joined and cleaned in
        // the case itself.
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("link");  // made a link to the cache folder first
        QTest::newRow("install folder is the cache") << "G4" << "G4" << QString();
        QTest::newRow("install folder inside the cache") << "G4" << "G4/Trevanis" << QString();
        // The dot cleans to the run's base folder, for example "run7/." to "run7", which is the
        // parent of "G4".
        QTest::newRow("cache inside the install folder") << "G4" << "." << QString();
        // Here the two paths differ as text and neither lies inside the other, so comparing
        // strings is not enough; the link has to be resolved.
        QTest::newRow("install folder a link to the cache") << "G4" << "Linked" << "Linked";
    }

    void overlappingFoldersAreRefused()
    {
        QFETCH(QString, origin);
        QFETCH(QString, dest);
        QFETCH(QString, link);
        listFiles({{"HLX.exe", "the game"}});
        QVERIFY(downloaded("HLX.exe", "the game"));
        QVERIFY(writeFile(m_cacheDir + "/Saves/slot1.sav", "the user's save"));
        // Also makes "G4/Trevanis" a real folder, which the row with the install folder inside the
        // cache uses as its target.
        QVERIFY(writeFile(m_cacheDir + "/Trevanis/HLX.exe", "an older game"));
        if (!link.isEmpty())
            QVERIFY(QFile::link(m_cacheDir, m_base + '/' + link));
        // Taken after all preparation, the link included, and over the whole run folder, so a
        // change on either side of the move is noticed.
        const QMap<QString, QByteArray> before = treeOf(m_base);

        VYTrackCapture tracks;
        const MoveRun run = runMove(QDir::cleanPath(m_base + '/' + origin), QDir::cleanPath(m_base + '/' + dest));

        // A result arrives at all, so the folders were accepted when set and the refusal comes
        // from the running thread. The whole list is compared, which also proves there was just
        // one result.
        QCOMPARE(run.results, QList<QList<QVariant>>({{int(VYGameFileMoveThread::MoveRefused), QString()}}));
        QCOMPARE(treeOf(m_base), before);
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError), QStringList{"install dir overlaps game cache dir"});
        QVERIFY(run.tips.isEmpty());
        QVERIFY(!QFileInfo::exists(VYGameFileDataManager::instance()->getVersionFilePath()));
    }

    // The cache folder may hold what is not the launcher's: only the file list's files
    // are taken; the rest stays where it is, with the folder, and is reported once.
    void onlyListedFilesAreTaken()
    {
        listFiles({{"Data/a.pak", "game data"}});
        QVERIFY(downloaded("Data/a.pak", "game data"));
        QVERIFY(writeFile(m_cacheDir + "/notes.txt", "the user's notes"));
        QVERIFY(writeFile(m_cacheDir + "/Data/letter.txt", "the user's letter"));

        VYTrackCapture tracks;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/Data/a.pak"), QByteArray("game data"));
        // The listed file left the shared "Data" folder, but the folder itself stays because the
        // letter is still in it.
        QCOMPARE(treeOf(m_cacheDir), (QMap<QString, QByteArray>{{"notes.txt", "the user's notes"},
                                                                {"Data/letter.txt", "the user's letter"}}));
        QCOMPARE(treeOf(m_installDir), (QMap<QString, QByteArray>{{"Data/a.pak", "game data"}}));
        // The two entries are "notes.txt" and "Data/letter.txt". One message carries the count,
        // not one for each file.
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError),
                 QStringList{"game cache dir keeps 2 entries not in the file list"});
        // Files that are not on the list do not count as a failure.
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
    }

    // A cache copy that nothing checked in this run (the part of an interrupted
    // download) is deleted, never installed over a valid file.
    void uncheckedCopyIsDeletedNotInstalled()
    {
        listFiles({{"Data/a.pak", "valid installed data"}, {"Data/b.pak", "fresh download"}});
        QVERIFY(writeFile(m_installDir + "/Data/a.pak", "valid installed data"));
        // The 5 bytes "valid" are the start of the 20 bytes listed for this file, like a download
        // that stopped early. It is written directly, so it has no verified mark, unlike
        // "Data/b.pak" below.
        QVERIFY(writeFile(m_cacheDir + "/Data/a.pak", "valid"));
        QVERIFY(downloaded("Data/b.pak", "fresh download"));

        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/Data/a.pak"), QByteArray("valid installed data"));
        QCOMPARE(readFile(m_installDir + "/Data/b.pak"), QByteArray("fresh download"));
        // The folder can only be gone if the partial copy was deleted too, and the result below
        // shows that this is no error.
        QVERIFY(!QFileInfo::exists(m_cacheDir));
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
    }

    // Links below the install folder are never written or deleted through: a link in
    // the way of a folder or a file is itself replaced, and a leftover behind a link
    // stays.
    void linksBelowTheInstallFolderAreNotFollowed()
    {
        const QString elsewhere = m_base + "/Elsewhere";
        const QString documents = m_base + "/Documents";
        QVERIFY(writeFile(elsewhere + "/keep.txt", "not the game's"));
        QVERIFY(writeFile(documents + "/gone.pak", "the user's own file"));
        // Three links cover three paths through the code: a folder the move must enter, a file it
        // must replace, and a folder that holds a leftover to delete.
        QVERIFY(QFile::link(elsewhere, m_installDir + "/Data"));
        QVERIFY(QDir().mkpath(m_installDir + "/Bin"));
        QVERIFY(QFile::link(elsewhere + "/keep.txt", m_installDir + "/Bin/game.dll"));
        QVERIFY(QFile::link(documents, m_installDir + "/Old"));

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Stands for the list of the version installed before. It has to be on disk before
        // readHistoryFilesConfig is called.
        const QJsonObject record{{"resource", QJsonArray{listEntry("Old/gone.pak")}}, {"resourcesExcludePath", QJsonArray()}};
        QVERIFY(writeFile(data->getVersionFilePath(), QJsonDocument(record).toJson(QJsonDocument::Compact)));
        listFiles({{"Data/a.pak", "game data"}, {"Bin/game.dll", "new dll"}});
        // The set of remote paths is shared between cases, so it is emptied before it is filled
        // with the paths of this list.
        data->clearRemoteFileDests();
        data->addRemoteFileDest("Data/a.pak");
        data->addRemoteFileDest("Bin/game.dll");
        data->readHistoryFilesConfig();
        // Leftovers are recorded files that the remote set lacks. The record holds just
        // "Old/gone.pak" and the set has "Data/a.pak" and "Bin/game.dll", so one path remains.
        QCOMPARE(data->getUnusingFiles(), QStringList{"Old/gone.pak"});
        QVERIFY(downloaded("Data/a.pak", "game data"));
        QVERIFY(downloaded("Bin/game.dll", "new dll"));

        VYLogCapture log;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        // Both checks are needed, because isDir() is also true for a link that leads to a folder.
        const QFileInfo dataFolder(m_installDir + "/Data");
        QVERIFY(dataFolder.isDir() && !dataFolder.isSymLink());
        QCOMPARE(readFile(m_installDir + "/Data/a.pak"), QByteArray("game data"));
        QVERIFY(!QFileInfo(m_installDir + "/Bin/game.dll").isSymLink());
        QCOMPARE(readFile(m_installDir + "/Bin/game.dll"), QByteArray("new dll"));
        // One comparison covers two mistakes: "a.pak" written through the "Data" link would add a
        // file, and "game.dll" written through its link would change "keep.txt".
        QCOMPARE(treeOf(elsewhere), (QMap<QString, QByteArray>{{"keep.txt", "not the game's"}}));
        QCOMPARE(treeOf(documents), (QMap<QString, QByteArray>{{"gone.pak", "the user's own file"}}));
        // A leftover behind a link is skipped with a warning, and the move still ends with 0.
        QVERIFY(log.contains("unusing file behind a link, kept:" + m_installDir + "/Old/gone.pak", VYLogWarning));
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
    }

    // No cache folder: nothing is moved, but the leftovers of the installed version are
    // deleted (only inside the install folder) and the version record is rewritten.
    void leftoversAndVersionRecord()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QJsonArray installed;
        // One path for each outcome: a plain leftover, one with a leading slash that still means
        // the install folder, a file the new list keeps, a path that climbs out to the run folder,
        // and a leftover that is not on disk.
        for (const char *dest : {"Old/gone.pak", "/Old/slash.pak", "Keep/a.pak", "../outside.txt", "Old/missing.pak"})
            installed.append(listEntry(dest));
        const QJsonObject record{{"resource", installed}, {"resourcesExcludePath", QJsonArray()}};
        QVERIFY(writeFile(data->getVersionFilePath(), QJsonDocument(record).toJson(QJsonDocument::Compact)));
        const QJsonArray remote{listEntry("Keep/a.pak"), listEntry("New/b.pak")};
        QCOMPARE(data->setFilesJsonData(QJsonDocument(QJsonObject{{"resource", remote}}).toJson()), 0);
        data->clearRemoteFileDests();
        data->addRemoteFileDest("Keep/a.pak");
        data->addRemoteFileDest("New/b.pak");
        data->readHistoryFilesConfig();

        for (const char *file : {"/Old/gone.pak", "/Old/slash.pak", "/Keep/a.pak"})
            QVERIFY(writeFile(m_installDir + file, "installed"));
        QVERIFY(writeFile(m_base + "/outside.txt", "not the launcher's"));
        // Removed after the set-up created it, so the move finds no origin folder. Unlike the
        // empty path in folderMissing, this counts as nothing to move and gives 0.
        QVERIFY(QDir(m_cacheDir).removeRecursively());

        VYLogCapture log;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QVERIFY(!QFileInfo::exists(m_installDir + "/Old/gone.pak"));
        QVERIFY(!QFileInfo::exists(m_installDir + "/Old/slash.pak"));
        QVERIFY(QFileInfo::exists(m_installDir + "/Keep/a.pak"));
        // "../outside.txt" is in the record but not in the remote list, so it looks like a
        // leftover. Only the limit to the install folder keeps it.
        QVERIFY(QFileInfo::exists(m_base + "/outside.txt"));
        // A leftover that is already missing is logged at info level and does not turn the result
        // into a failure.
        QVERIFY(log.contains("failed to remove unusing files:" + m_installDir + "/Old/missing.pak", VYLogInfo));
        QVERIFY(log.contains("succed in remove unusing files:" + m_installDir + "/Old/gone.pak", VYLogInfo));

        const QJsonObject written = QJsonDocument::fromJson(readFile(data->getVersionFilePath())).object();
        // The record now holds the two remote entries in place of the five installed ones, so the
        // next comparison with a remote list starts from this version.
        QCOMPARE(written.value("resource").toArray(), remote);
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{true}}));
    }
};

QTEST_GUILESS_MAIN(TstVYGameFileMove)
#include "tst_vygamefilemove.moc"
