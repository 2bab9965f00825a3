/*
 * Runs the VYSystem singleton inside temporary test folders and checks both the paths it reports
 * and what it does to the disk. The later tests all turn on one rule: the download cache folder is
 * called G4 and sits beside the install folder. They pass install folders in through
 * setGameCachedDirectoryPath, then look at the reported path, the log, the tracked events and the
 * files left behind. The singleton and its folders are shared, and Qt Test runs the slots in the
 * order they are declared, so an install folder set in one test is still set in the next.
 */
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstVYSystem : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

private slots:
    void foldersAreMadeWhereTheLayoutSays()
    {
        VYSystem *system = VYSystem::instance();
        QCOMPARE(system->getApplicationDirPath(), m_roots.applicationDir());
        QCOMPARE(system->getCacheDirectoryPath(), m_roots.cacheFolder());
        QVERIFY(QFileInfo(m_roots.cacheFolder()).isDir());
        QCOMPARE(system->getAppDataPath(), m_roots.appDataDir() + QStringLiteral("/VYInstall_tavi"));
        QCOMPARE(system->getImageDirectoryPath(), m_roots.cachePath() + QStringLiteral("/images"));
        QVERIFY(QFileInfo(m_roots.cachePath() + QStringLiteral("/images")).isDir());
        QCOMPARE(system->getAnimateBgResPath(), m_roots.cacheFolder() + QStringLiteral("/animate_bg"));
        QVERIFY(QFileInfo(m_roots.cacheFolder() + QStringLiteral("/animate_bg")).isDir());
        QCOMPARE(system->getExternalProcessPath(), m_roots.applicationDir() + QStringLiteral("/VYInstallExternal.exe"));
    }

    void gameCacheFolderFollowsTheInstallFolder()
    {
        // This slot must come before those that set an install folder, because the singleton keeps
        // its choice and the first check below expects none.
        VYSystem *system = VYSystem::instance();
        // No install folder yet: the application folder's G4.
        QCOMPARE(system->getGameDirectoryPath(), m_roots.applicationDir() + QStringLiteral("/G4"));
        QVERIFY(QFileInfo(m_roots.applicationDir() + QStringLiteral("/G4")).isDir());

        // The last part of the path is swapped for G4, so Games/Trevanis Ashmoor gives Games/G4.
        const QString games = m_roots.root() + QStringLiteral("/Games");
        system->setGameCachedDirectoryPath(games + QStringLiteral("/Trevanis Ashmoor"));
        QCOMPARE(system->getGameDirectoryPath(), games + QStringLiteral("/G4"));
        QVERIFY(QFileInfo(games + QStringLiteral("/G4")).isDir());

        // A name without a slash has no parent to hold G4, and an empty path has none either. Both
        // are only logged, and the last check shows that the earlier folder stays in use.
        m_capture.clear();
        system->setGameCachedDirectoryPath(QStringLiteral("NoSlash"));
        QVERIFY(m_capture.contains(QStringLiteral("GameInstallDir:NoSlash, changeGameCached Failed"), 3));
        system->setGameCachedDirectoryPath(QString());
        QVERIFY(m_capture.contains(QStringLiteral("Game CachedPath cannot empty!!!"), 1));
        QCOMPARE(system->getGameDirectoryPath(), games + QStringLiteral("/G4"));
    }

    // An install folder that is the cache folder, or reaches it through a link, is
    // refused: no cache folder is kept, and nothing of the folder is touched.
    void installFolderAtTheCacheIsRefused_data()
    {
        QTest::addColumn<QString>("installName");
        QTest::addColumn<QString>("linkedTo");  // the install folder is a link to this one
        QTest::newRow("named G4") << QStringLiteral("G4") << QString();
        QTest::newRow("a link to G4") << QStringLiteral("Trevanis") << QStringLiteral("G4");
    }

    void installFolderAtTheCacheIsRefused()
    {
        QFETCH(QString, installName);
        QFETCH(QString, linkedTo);
        VYSystem *system = VYSystem::instance();
        // The row's tag without its spaces goes into the name, for example RefusednamedG4, so the
        // two rows never meet each other's files.
        const QString games = m_roots.root() + QStringLiteral("/Refused%1").arg(QTest::currentDataTag()).remove(' ');
        QVERIFY(QDir().mkpath(games + QStringLiteral("/G4")));
        // Stands for a game installed in the folder that would become the cache; emptying that
        // folder would lose it.
        QFile game(games + QStringLiteral("/G4/HLX.exe"));
        QVERIFY(game.open(QIODevice::WriteOnly) && game.write("the user's game") > 0);
        game.close();
        // Here the two paths differ as text, Trevanis and G4, and only following the link shows
        // that they are one folder.
        if (!linkedTo.isEmpty())
            QVERIFY(QFile::link(games + '/' + linkedTo, games + '/' + installName));
        VYTrackCapture tracks;
        m_capture.clear();

        QVERIFY(!system->setGameCachedDirectoryPath(games + '/' + installName));

        QVERIFY(m_capture.contains(QStringLiteral("install dir:%1/%2 overlaps game cache dir:%1/G4").arg(games, installName), 3));
        QCOMPARE(tracks.events(VYTrackEventId::ExeError).size(), 1);
        QCOMPARE(tracks.events(VYTrackEventId::ExeError).first().value("msg").toString(),
                 QStringLiteral("install dir overlaps game cache dir"));
        QVERIFY(QFileInfo(games + QStringLiteral("/G4/HLX.exe")).isFile());
        // A refusal must not block a later valid choice, and this also gives the shared singleton
        // a usable folder again.
        QVERIFY(system->setGameCachedDirectoryPath(m_roots.root() + QStringLiteral("/Games/Trevanis Ashmoor")));
    }

    // A link where the cache folder belongs is removed, never followed: the folder it
    // points at keeps its files, and the cache folder is a real, empty one.
    void linkInPlaceOfTheCacheFolderIsReplaced()
    {
        VYSystem *system = VYSystem::instance();
        const QString base = m_roots.root() + QStringLiteral("/Linked");
        const QString documents = m_roots.root() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(base));
        QVERIFY(QDir().mkpath(documents));
        QFile letter(documents + QStringLiteral("/letter.txt"));
        QVERIFY(letter.open(QIODevice::WriteOnly) && letter.write("dear") == 4);
        letter.close();
        QVERIFY(QFile::link(documents, base + QStringLiteral("/G4")));

        QVERIFY(system->setGameCachedDirectoryPath(base + QStringLiteral("/Trevanis")));

        QCOMPARE(system->getGameDirectoryPath(), base + QStringLiteral("/G4"));
        const QFileInfo cache(base + QStringLiteral("/G4"));
        // isDir() follows links and would be true for the old link too, so isSymLink() has to rule
        // that out.
        QVERIFY(cache.isDir() && !cache.isSymLink());
        QVERIFY(QDir(cache.filePath()).isEmpty());
        QVERIFY(QFileInfo(documents + QStringLiteral("/letter.txt")).isFile());
    }
};

QTEST_GUILESS_MAIN(TstVYSystem)
#include "tst_vysystem.moc"
