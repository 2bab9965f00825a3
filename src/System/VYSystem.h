#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

// Knows every folder of the launcher: computes each once, creates it when missing
// and hands out copies.
class VYSystem : public QObject
{
    Q_OBJECT
public:
    static VYSystem *instance();

    QString getApplicationDirPath();
    QString getCacheDirectoryPath();
    // fileName in the cache folder; empty (never a path at the root) when the folder is unknown.
    QString getCacheFilePath(const QString &fileName);
    QString getAppDataPath();
    QString getImageDirectoryPath();
    // The image folder for the given ids; used while the identity is being built.
    QString getImageDirectoryPathFor(const QString &gameId, int appId);
    // The download cache folder beside the install folder, made a real folder (a link
    // in its place is replaced); empty when it cannot be, or when the install folder
    // is, holds or lies inside it.
    QString getGameDirectoryPath();
    // Where the download cache folder goes for installDir (beside it); empty when
    // installDir names no folder with a parent path. Makes nothing.
    static QString gameCachePathBeside(const QString &installDir);
    // The install folder chosen: its download cache folder becomes the one above.
    // False, with nothing stored, when it is refused.
    bool setGameCachedDirectoryPath(const QString &installDir);
    // False, logged and reported, when the install folder is, holds or lies inside the
    // download cache folder: a move between them would delete the game.
    static bool checkInstallDirAgainstCache(const QString &installDir, const QString &cacheDir);
    QString getAnimateBgResPath();
    QString getExternalProcessPath();

    // Test seam: runs between working out the default download cache folder and storing it.
    static inline std::atomic<void (*)()> s_beforeStoreGameDirectoryForTest{nullptr};

private:
    template <typename> friend class VYSingleton;
    VYSystem() = default;

    // The cache folder for installDir, prepared and checked; empty when refused.
    QString prepareGameCacheFolder(const QString &installDir, const QString &path);
    QString stored(const QString &field);
    void store(QString &field, const QString &value);
    QString storeIfEmpty(QString &field, const QString &value);

    QMutex m_pathMutex;
    QString m_appDataPath;
    QString m_gameCachedPath;
    QString m_applicationDirPath;
    QString m_cacheDirectoryPath;
    QString m_imageDirectoryPath;
    QString m_animateBgPath;
};
