#include "System/VYSystem.h"
#include "support/VYTestRoots.h"

#include <QtTest>

namespace {
VYTestRoots *g_roots = nullptr;

QString chosenInstallFolder()
{
    return g_roots->root() + QStringLiteral("/Chosen/Trevanis Ashmoor");
}
}

// Fresh folders of its own: the download cache folder has not been worked out yet.
class TstVYSystemCacheFolder : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    // A worker works out the default download cache folder while the user's choice is
    // stored: the choice stays, and the worker gets it too.
    void chosenCacheFolderIsNotOverwrittenByTheDefault()
    {
        g_roots = &m_roots;
        VYSystem::s_beforeStoreGameDirectoryForTest.store(
            [] { VYSystem::instance()->setGameCachedDirectoryPath(chosenInstallFolder()); });
        const QString worked = VYSystem::instance()->getGameDirectoryPath();
        VYSystem::s_beforeStoreGameDirectoryForTest.store(nullptr);
        const QString chosen = QFileInfo(chosenInstallFolder()).path() + QStringLiteral("/G4");
        QCOMPARE(worked, chosen);
        QCOMPARE(VYSystem::instance()->getGameDirectoryPath(), chosen);
    }
};

QTEST_GUILESS_MAIN(TstVYSystemCacheFolder)
#include "tst_vysystemcachefolder.moc"
