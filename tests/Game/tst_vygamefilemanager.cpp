/*
 * Exercises the VYGameFileManager singleton through an install: choosing the folder, taking scan
 * sizes, and recording the version once everything is complete. The singleton and the stored
 * preferences carry over from slot to slot, so the slots depend on their declaration order: the
 * folder set early is used to the end, and the version goes from unset to 2.0, 2.1 and 2.2. Since
 * this process keeps its state in memory, what a restart would load is checked by running the same
 * executable with "--state", which prints the folder and version as JSON.
 */
#include "Common/VYLog.h"
#include "File/VYFilePreference.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformProcess.h"
#include "Report/VYEventReport.h"
#include "Widget/VYUIManager.h"
#include "support/VYChildProcess.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {
// Child mode: a fresh game state in the roots of $VY_TEST_ROOT, printed.
int runStateChild(char *argv[])
{
    // An argument count of 1 hides "--state" from the application object. QCoreApplication keeps a
    // reference to the count, so the variable has to live as long as the application.
    int argc = 1;
    QCoreApplication application(argc, argv);
    // Has to come before the first use of the game manager, so that its state is loaded from the
    // parent's roots.
    vyApplyChildRoots();
    QJsonObject out;
    out.insert(QStringLiteral("dir"), VYGameFileManager::instance()->getInstallDirectory());
    out.insert(QStringLiteral("version"), VYGameFileManager::instance()->getLocalGameVersion());
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    // Output to a pipe is buffered, so it is pushed out before the abrupt exit below.
    std::fflush(stdout);
    // The log writer still runs: end without tearing anything down under it.
    VYLog::instance()->flush();
    VYPlatformProcess::exitNow(0);
}

// Messages of the captured events with id 90001, in captured order. Tests compare the whole list,
// so an extra or missing report fails them too.
QStringList selfErrors(const VYTrackCapture &tracks)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(90001))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}

// The version is part of the file content ("binary 2.0", "binary 2.1"), so game.exe differs
// between versions.
VYGameTreeBuilder gameOf(const QString &version)
{
    VYGameTreeBuilder game;
    game.addFile(QStringLiteral("Bin/game.exe"), "binary " + version.toUtf8()).setVersion(version);
    return game;
}

// Returns a marker when the read fails, so a key that is missing can be told from one that holds
// an empty text; storedEmptyInstallPathIsKept depends on that difference.
QString preference(const char *key)
{
    QString value = QStringLiteral("<unset>");
    if (VYFilePreference::instance()->read(QLatin1String(key), value) != 0)
        return QStringLiteral("<unset>");
    return value;
}
}

class TstVYGameFileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        m_installDir = m_roots->root() + QStringLiteral("/games/Tavi");
        // Only the parent is created. The install folder itself is left for setInstallDirectory to
        // make.
        QVERIFY(QDir().mkpath(m_roots->root() + QStringLiteral("/games")));
    }

    // Has to run before any slot that sets a folder or sizes, as the singleton is never reset.
    void startsEmptyWithoutPreferences()
    {
        QCOMPARE(VYGameFileManager::instance()->getInstallDirectory(), QString());
        QCOMPARE(VYGameFileManager::instance()->getLocalGameVersion(), QString());
        QCOMPARE(VYGameFileManager::instance()->getTotalSize(), qint64(0));
        QCOMPARE(VYGameFileManager::instance()->getLocalSize(), qint64(0));
    }

    void installFolderIsSetOnce()
    {
        VYGameFileManager *game = VYGameFileManager::instance();
        // An empty folder is ignored and leaves the manager open for a later choice.
        game->setInstallDirectory(QString());
        QCOMPARE(game->getInstallDirectory(), QString());

        // The parent "/no/such" does not exist, so the folder is refused and reported, and the
        // manager still has no folder.
        const QString orphan = m_roots->root() + QStringLiteral("/no/such/Tavi");
        {
            VYTrackCapture tracks;
            game->setInstallDirectory(orphan);
            QCOMPARE(selfErrors(tracks), QStringList({QStringLiteral("error install dir, %1 not exist").arg(orphan)}));
            QCOMPARE(game->getInstallDirectory(), QString());
        }

        game->setInstallDirectory(m_installDir);
        QCOMPARE(game->getInstallDirectory(), m_installDir);
        // The folder did not exist before the call, so the manager created it; its parent was made
        // in initTestCase.
        QVERIFY(QFileInfo(m_installDir).isDir());
        const QByteArray expectedRecord = "{\"path\":\"" + m_installDir.toUtf8() + "\"}";
        QCOMPARE(readRecord(), expectedRecord);

        VYLogCapture capture;
        const QString other = m_roots->root() + QStringLiteral("/games/Other");
        // Once a folder is set, another one only brings a warning: the folder in use, the disk and
        // the record file stay as they were.
        game->setInstallDirectory(other);
        QVERIFY(capture.contains("dir is exist", VYLogWarning));
        QCOMPARE(game->getInstallDirectory(), m_installDir);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(readRecord(), expectedRecord);
    }

    void scanSizes_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("local");
        QTest::addColumn<bool>("needUpdate");
        QTest::newRow("all present") << qint64(100) << qint64(100) << false;
        // One missing byte is enough to ask for an update, while an empty list with 0 of 0 counts
        // as complete.
        QTest::newRow("one byte missing") << qint64(100) << qint64(99) << true;
        QTest::newRow("nothing in the list") << qint64(0) << qint64(0) << false;
    }

    void scanSizes()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, local);
        QFETCH(bool, needUpdate);
        VYGameFileManager *game = VYGameFileManager::instance();
        // Both signals write into one list, which shows their order as well as their number: for
        // 100 and 99 it must read "result:1", "finished".
        QStringList order;
        connect(game, &VYGameFileManager::checkGameFilesResult, this,
                [&order](bool update) { order << QStringLiteral("result:%1").arg(update); });
        connect(game, &VYGameFileManager::checkGameFinished, this, [&order] { order << QStringLiteral("finished"); });
        game->setLocalSize(total, local);
        // The manager outlives this slot and the lambdas refer to the local list, so they must be
        // disconnected before it goes out of scope.
        disconnect(game, nullptr, this, nullptr);
        QCOMPARE(order, QStringList({QStringLiteral("result:%1").arg(needUpdate), QStringLiteral("finished")}));
        QCOMPARE(game->getTotalSize(), total);
        QCOMPARE(game->getLocalSize(), local);
    }

    void refusedSizesChangeNothing()
    {
        VYGameFileManager *game = VYGameFileManager::instance();
        // Gives a known starting point of 40 out of 100; the spies are created afterwards so that
        // they miss the signals of this call.
        game->setLocalSize(100, 40);
        QSignalSpy results(game, &VYGameFileManager::checkGameFilesResult);
        QSignalSpy finished(game, &VYGameFileManager::checkGameFinished);
        VYTrackCapture tracks;
        // A negative value on either side refuses the whole call: one report each, no signal, and
        // the 40 stays.
        game->setLocalSize(-1, 10);
        game->setLocalSize(10, -1);
        QCOMPARE(selfErrors(tracks), QStringList({"set local size unvalid", "set local size unvalid"}));
        QCOMPARE(results.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(game->getLocalSize(), qint64(40));

        // Zero and negative steps are ignored, so the local size can only grow here: 40 + 60 gives
        // 100.
        game->addLocalSize(0);
        game->addLocalSize(-5);
        QCOMPARE(game->getLocalSize(), qint64(40));
        game->addLocalSize(60);
        QCOMPARE(game->getLocalSize(), qint64(100));
    }

    // A new version is recorded only for a complete install with a known version.
    void versionIsRecordedOnlyWhenComplete()
    {
        VYGameFileManager *game = VYGameFileManager::instance();
        game->setLocalSize(100, 99);
        {
            VYTrackCapture tracks;
            QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(
                         VYGameTreeBuilder().setVersion("2.0").configJson()),
                     0);
            // Drops whatever the config call reported, so that only the events of
            // updateGameConfigInfo are compared.
            tracks.clear();
            game->updateGameConfigInfo();
            QCOMPARE(selfErrors(tracks), QStringList({"download finished error, total(100),download(99)"}));
            QCOMPARE(game->getLocalGameVersion(), QString());
            QCOMPARE(preference("currentVersion"), QStringLiteral("<unset>"));
            QCOMPARE(preference("installDirPath"), QStringLiteral("<unset>"));
        }
        // The sizes now match, which leaves the empty remote version as the reason for the
        // refusal.
        game->setLocalSize(100, 100);
        {
            VYTrackCapture tracks;
            VYLogCapture capture;
            QCOMPARE(
                VYGameFileDataManager::instance()->setConfigJsonData(VYGameTreeBuilder().setVersion("").configJson()),
                0);
            tracks.clear();
            game->updateGameConfigInfo();
            QCOMPARE(selfErrors(tracks), QStringList({"download finished error, remote GameVersion is error"}));
            QVERIFY(capture.contains("failed, attention:only finished Dowing and Moving to update local GameVersion:"));
            QCOMPARE(preference("currentVersion"), QStringLiteral("<unset>"));
        }
        {
            VYLogCapture capture;
            // The first complete install stores both the version and the install folder.
            QVERIFY(vyInstallScannedVersion(gameOf("2.0")));
            QCOMPARE(game->getLocalGameVersion(), QStringLiteral("2.0"));
            QCOMPARE(preference("currentVersion"), QStringLiteral("2.0"));
            QCOMPARE(preference("installDirPath"), m_installDir);
            QVERIFY(capture.contains("succeed in saving path:" + m_installDir, VYLogInfo));
        }
        {
            VYLogCapture capture;
            // The next version replaces the stored version but finds the folder key present and
            // leaves it alone.
            QVERIFY(vyInstallScannedVersion(gameOf("2.1")));
            QCOMPARE(preference("currentVersion"), QStringLiteral("2.1"));
            QVERIFY(capture.contains("InstallPath already exist:" + m_installDir, VYLogInfo));
        }
        // A new process has nothing in memory, so this shows that both values really reached the
        // disk.
        QCOMPARE(runChild(), QStringList({m_installDir, "2.1"}));
    }

    void trackingRecordsCarryTheInstalledVersion()
    {
        VYTrackCapture tracks;
        VYEventReport::reportSelfErrorMessage("probe", -1);
        // Relies on the 2.1 installed by the slot before.
        QCOMPARE(tracks.events(90001).value(0).value("game_version").toString(), QStringLiteral("2.1"));
    }

    void storedEmptyInstallPathIsKept()
    {
        // The key exists but its value is empty. The update below goes by the presence of the key,
        // so it must not write the folder again.
        QCOMPARE(VYFilePreference::instance()->update("installDirPath", QString()), 0);
        VYLogCapture capture;
        VYGameFileManager::instance()->updateGameConfigInfo();
        QVERIFY(capture.contains("InstallPath already exist:", VYLogInfo));
        QCOMPARE(preference("installDirPath"), QString());
        // A fresh run takes the stored empty text as its install folder.
        QCOMPARE(runChild(), QStringList({QString(), "2.1"}));
    }

    // A version is recorded only over a scan of its own file list: not while the list
    // in use is an earlier version's (a scan of it is refused too), not when its list
    // arrived after the scan.
    void versionIsRecordedOnlyOverItsScannedList()
    {
        VYGameFileManager *game = VYGameFileManager::instance();
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        const VYGameTreeBuilder next = gameOf("2.2");
        // A config for 2.2 alone makes the file list unready, since the list held is still that of
        // 2.1.
        QCOMPARE(data->setConfigJsonData(next.configJson()), 0);
        QVERIFY(!data->isFileListReady());
        QCOMPARE(data->checkGameFileModes(false, VYCheckUpdate), -1);
        // The sizes left from the 2.1 scan still match, so the refusals below come from the list
        // check and not from an incomplete download.
        QCOMPARE(game->getTotalSize(), game->getLocalSize());
        VYTrackCapture tracks;
        game->updateGameConfigInfo();
        QCOMPARE(data->setFilesJsonData(next.fileListJson()), 0);
        QVERIFY(data->isFileListReady());
        // The right list is there now, but no scan has run over it, so the second attempt fails
        // with the same message.
        game->updateGameConfigInfo();
        QCOMPARE(selfErrors(tracks), QStringList({"download finished error, file list of 2.2 not checked",
                                                  "download finished error, file list of 2.2 not checked"}));
        QCOMPARE(game->getLocalGameVersion(), QStringLiteral("2.1"));
        QCOMPARE(preference("currentVersion"), QStringLiteral("2.1"));

        // With the list scanned, the same version is accepted.
        QVERIFY(vyInstallScannedVersion(next));
        QCOMPARE(preference("currentVersion"), QStringLiteral("2.2"));
    }

    // A folder of record written with trailing separators is read as the folder itself
    // (the download cache goes beside it, not into it).
    void storedFolderIsReadWithoutTrailingSeparators()
    {
        QCOMPARE(VYFilePreference::instance()->update("installDirPath", m_installDir + QStringLiteral("//")), 0);
        QCOMPARE(runChild().value(0), m_installDir);
        // The root folder consists of a separator only; stripping it would leave an empty path, so
        // it has to stay.
        QCOMPARE(VYFilePreference::instance()->update("installDirPath", QStringLiteral("/")), 0);
        QCOMPARE(runChild().value(0), QStringLiteral("/"));
    }

private:
    // Gives empty bytes if the file cannot be opened, which no expected record equals.
    QByteArray readRecord() const
    {
        QFile file(m_roots->cachePath() + QStringLiteral("/vy_tavi_game.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts this executable again on the same roots and returns folder and version, in that
    // order. A failed child gives a single entry, which cannot equal a two-item list, and whose
    // text is none of the expected folders.
    QStringList runChild() const
    {
        VYChildProcess child(m_roots->root(), {QStringLiteral("--state")});
        if (child.waitForExit() != 0)
            return {QStringLiteral("child failed")};
        const QJsonObject state = QJsonDocument::fromJson(child.process().readAllStandardOutput()).object();
        return {state.value("dir").toString(), state.value("version").toString()};
    }

    std::unique_ptr<VYTestRoots> m_roots;
    QString m_installDir;
};

// Written out instead of using a QtTest main macro, because "--state" must be caught before QtTest
// parses the arguments. The child branch comes before the application object, as runStateChild
// creates its own and a process may have only one.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--state") == 0)
        return runStateChild(argv);
    QCoreApplication application(argc, argv);
    TstVYGameFileManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vygamefilemanager.moc"
