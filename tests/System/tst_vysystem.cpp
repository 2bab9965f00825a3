#include "System/VYSystem.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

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
        VYSystem *system = VYSystem::instance();
        // No install folder yet: the application folder's G4.
        QCOMPARE(system->getGameDirectoryPath(), m_roots.applicationDir() + QStringLiteral("/G4"));
        QVERIFY(QFileInfo(m_roots.applicationDir() + QStringLiteral("/G4")).isDir());

        const QString games = m_roots.root() + QStringLiteral("/Games");
        system->setGameCachedDirectoryPath(games + QStringLiteral("/Trevanis Ashmoor"));
        QCOMPARE(system->getGameDirectoryPath(), games + QStringLiteral("/G4"));
        QVERIFY(QFileInfo(games + QStringLiteral("/G4")).isDir());

        m_capture.clear();
        system->setGameCachedDirectoryPath(QStringLiteral("NoSlash"));
        QVERIFY(m_capture.contains(QStringLiteral("GameInstallDir:NoSlash, changeGameCached Failed"), 3));
        system->setGameCachedDirectoryPath(QString());
        QVERIFY(m_capture.contains(QStringLiteral("Game CachedPath cannot empty!!!"), 1));
        QCOMPARE(system->getGameDirectoryPath(), games + QStringLiteral("/G4"));
    }
};

QTEST_GUILESS_MAIN(TstVYSystem)
#include "tst_vysystem.moc"
