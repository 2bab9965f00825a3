#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Report/VYTrackEventId.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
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
QStringList messages(const VYTrackCapture &tracks, int eventId)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(eventId))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject listEntry(const QString &dest)
{
    return QJsonObject{{"dest", dest}, {"md5", VYGameTreeBuilder::md5Of(dest.toUtf8())}, {"size", 10}};
}

// What one move run reported.
struct MoveRun
{
    QList<QList<QVariant>> results;
    QList<QList<QVariant>> repairButton;
    QList<QList<QVariant>> tips;
};

MoveRun runMove(const QString &origin, const QString &dest)
{
    VYGameFileMoveThread thread;
    QSignalSpy results(&thread, &VYGameFileMoveThread::onResult);
    QSignalSpy repairButton(VYGameFileDataManager::instance(), &VYGameFileDataManager::showRepairBtnSignal);
    QSignalSpy tips(VYGameFileDataManager::instance(), &VYGameFileDataManager::showRepairMoveFileResultTipsDlgSignal);
    if (thread.setMoveDirs(origin, dest) == 0) {
        thread.start();
        thread.wait(20000);
    }
    return {results, repairButton, tips};
}
}

class TstVYGameFileMove : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    QString m_base;
    QString m_installDir;
    QString m_cacheDir;
    int m_run = 0;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    // Each case gets a fresh install folder and cache folder beside it.
    void init()
    {
        m_base = m_roots->root() + QStringLiteral("/run%1").arg(++m_run);
        m_installDir = m_base + QStringLiteral("/Trevanis");
        m_cacheDir = m_base + QStringLiteral("/G4");
        QVERIFY(QDir().mkpath(m_installDir));
        QVERIFY(QDir().mkpath(m_cacheDir));
    }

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

    // Files in nested new folders, a dot-file, a replaced file, an empty file, and a
    // destination folder without its owner's write right.
    void movesCacheTree()
    {
        QVERIFY(writeFile(m_cacheDir + "/a/b/f.pak", "pak content"));
        QVERIFY(writeFile(m_cacheDir + "/Config/.settings", "quality=high"));
        QVERIFY(writeFile(m_cacheDir + "/Bin/game.dll", "new dll"));
        QVERIFY(writeFile(m_cacheDir + "/Data/empty.txt", ""));
        QVERIFY(writeFile(m_installDir + "/Bin/game.dll", "old dll, longer than the new one"));
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(m_installDir + "/Bin", readOnly));
        VYUIManager::instance()->setGameStatus(VYGameIdle);

        VYTrackCapture tracks;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/a/b/f.pak"), QByteArray("pak content"));
        QCOMPARE(readFile(m_installDir + "/Config/.settings"), QByteArray("quality=high"));
        QCOMPARE(readFile(m_installDir + "/Bin/game.dll"), QByteArray("new dll"));
        QVERIFY(!QFileInfo::exists(m_installDir + "/Data/empty.txt"));
        // Only the owner's write right was added.
        const QFileDevice::Permissions userFlags =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(m_installDir + "/Bin") & ~userFlags, readOnly | QFileDevice::WriteOwner);
        QVERIFY(!QFileInfo::exists(m_cacheDir));

        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameMoving));
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
        QCOMPARE(run.repairButton, QList<QList<QVariant>>({{true}}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{true}}));
        QVERIFY(tracks.events(VYTrackEventId::StarterMoveFail).isEmpty());
        QCOMPARE(messages(tracks, VYTrackEventId::ExeError), QStringList());
    }

    // Files that cannot be placed: three in one folder blocked by folders of their names,
    // and two below a folder that cannot be made because a file holds its name.
    void failuresAreCounted()
    {
        for (const char *name : {"one.pak", "two.pak", "three.pak"}) {
            QVERIFY(writeFile(m_cacheDir + "/Stuck/" + name, "content"));
            QVERIFY(QDir().mkpath(m_installDir + "/Stuck/" + name));
        }
        QVERIFY(writeFile(m_cacheDir + "/Blocked/x.pak", "x"));
        QVERIFY(writeFile(m_cacheDir + "/Blocked/sub/y.pak", "y"));
        QVERIFY(writeFile(m_cacheDir + "/Blocked/sub/empty.pak", ""));
        QVERIFY(writeFile(m_installDir + "/Blocked", "a file where a folder should be"));
        QVERIFY(writeFile(m_cacheDir + "/Fine/ok.pak", "ok"));

        VYTestClock clock(50000);
        VYLogCapture log;
        VYTrackCapture tracks;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QCOMPARE(readFile(m_installDir + "/Fine/ok.pak"), QByteArray("ok"));
        QCOMPARE(readFile(m_installDir + "/Blocked"), QByteArray("a file where a folder should be"));
        // Whatever could not be moved goes with the cache folder.
        QVERIFY(!QFileInfo::exists(m_cacheDir));

        const QStringList reports = messages(tracks, VYTrackEventId::ExeError);
        QCOMPARE(reports.size(), 4);
        QVERIFY2(reports.at(0).startsWith("copy file to game fail, err: ") && reports.at(0).endsWith(", failcount: 1"),
                 qPrintable(reports.at(0)));
        QCOMPARE(reports.at(1), QStringLiteral("copy file to game fail total count : 2"));
        const QString stuck = QStringLiteral("copy file to game fail, err: %1, failcount: %2").arg(EISDIR);
        QCOMPARE(reports.at(2), stuck.arg(1));
        QCOMPARE(reports.at(3), QStringLiteral("copy file to game fail total count : 3"));
        // Every failure is logged; within 5 s only the first of a folder is reported.
        for (int count = 1; count <= 3; ++count)
            QCOMPARE(log.count(stuck.arg(count), VYLogInfo), 1);
        QCOMPARE(tracks.events(VYTrackEventId::ExeError).at(2).value("code").toInt(), EISDIR);

        const QList<QJsonObject> moveFail = tracks.events(VYTrackEventId::StarterMoveFail);
        QCOMPARE(moveFail.size(), 1);
        QCOMPARE(moveFail.at(0).value("code").toString(), QString::number(EISDIR));
        QCOMPARE(moveFail.at(0).value("msg").toString(), QStringLiteral("fail to move file"));
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{false}}));
    }

    // No cache folder: nothing is moved, but the leftovers of the installed version are
    // deleted (only inside the install folder) and the version record is rewritten.
    void leftoversAndVersionRecord()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QJsonArray installed;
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
        QVERIFY(QDir(m_cacheDir).removeRecursively());

        VYLogCapture log;
        const MoveRun run = runMove(m_cacheDir, m_installDir);

        QVERIFY(!QFileInfo::exists(m_installDir + "/Old/gone.pak"));
        QVERIFY(!QFileInfo::exists(m_installDir + "/Old/slash.pak"));
        QVERIFY(QFileInfo::exists(m_installDir + "/Keep/a.pak"));
        QVERIFY(QFileInfo::exists(m_base + "/outside.txt"));
        QVERIFY(log.contains("failed to remove unusing files:" + m_installDir + "/Old/missing.pak", VYLogInfo));
        QVERIFY(log.contains("succed in remove unusing files:" + m_installDir + "/Old/gone.pak", VYLogInfo));

        const QJsonObject written = QJsonDocument::fromJson(readFile(data->getVersionFilePath())).object();
        QCOMPARE(written.value("resource").toArray(), remote);
        QCOMPARE(run.results.at(0), QList<QVariant>({0, QString()}));
        QCOMPARE(run.tips, QList<QList<QVariant>>({{true}}));
    }
};

QTEST_GUILESS_MAIN(TstVYGameFileMove)
#include "tst_vygamefilemove.moc"
