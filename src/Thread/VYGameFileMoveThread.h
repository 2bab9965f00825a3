#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class QFileInfo;

// Moves a finished download cache into the install folder: every file of the file
// list whose cache copy the scan or a download verified in this run (a rename, then
// two copies as fallbacks); a listed copy that was not verified is deleted instead,
// and anything else in the cache stays where it is (reported once). Then, when every
// file was placed, it deletes the installed files the new list no longer holds and
// rewrites the local version record; it removes the folders left empty (the cache
// folder too, once nothing is left in it), drops the cached check lists and reports
// once with onResult.
//
// Nothing is written or deleted through a link below the install folder: a link in
// the way of a file or folder is itself removed and replaced. An install folder that
// is, holds or lies inside the cache folder is refused before anything is touched.
//
// Use: create without parent in the GUI thread, setMoveDirs (do not start on -1),
// connect onResult, start(). One run per object.
class VYGameFileMoveThread : public QThread
{
    Q_OBJECT
public:
    // Failed files of one folder are reported at most this often (the first at once).
    static constexpr quint32 kFailureReportIntervalMs = 5000;

    // The error of onResult.
    enum Result {
        MoveDone = 0,
        MoveFolderMissing = -1,   // a folder was not given
        MoveIncomplete = -2,      // some files could not be placed; they stay in the cache
        MoveRefused = -3,         // the install folder and the cache folder overlap
    };

    explicit VYGameFileMoveThread(QObject *parent = nullptr);
    ~VYGameFileMoveThread() override;

    // Whether a move is under way: from the creation of a move thread until its run
    // has done its work (just before onResult), or until it is deleted unstarted.
    // Nothing that reads or writes the install folder may start meanwhile.
    static bool isMoveUnderWay();
    // Test seam: run() calls it once the move is under way, before anything moves.
    static inline std::atomic<void (*)()> s_whileMovingForTest{nullptr};

    // -1 (nothing stored) when either folder is empty, else 0.
    int setMoveDirs(const QString &originDir, const QString &destDir);

signals:
    // error: a Result; result is empty.
    void onResult(int error, QString result);

protected:
    void run() override;

private:
    // The failures met while moving one folder's own entries.
    struct FolderFailures
    {
        int count = 0;
        bool reported = false;
        quint32 reportTick = 0;
    };

    void endMoveUnderWay();
    void finish(int result);
    void loadListedFiles();
    // Moves the cache folder's entries below relativeFolder ("" for the whole cache).
    void moveFolder(const QString &relativeFolder);
    void moveCacheEntry(const QFileInfo &entry, const QString &relativePath, FolderFailures &failures);
    // Places the cache file at source as relativePath below the install folder.
    bool placeFile(const QString &source, const QString &relativePath, int *errorCode);
    static bool clearTarget(const QString &target, int *errorCode);
    static bool renameOrCopy(const QString &source, const QString &target, int *errorCode);
    void noteFailure(int errorCode, FolderFailures &failures);
    void reportFolderFailures(const FolderFailures &failures);

    void removeUnusingFiles();
    void finishCacheFolder();
    void sendMoveFailEvent();

    static inline std::atomic<int> s_movesUnderWay{0};
    bool m_underWay = true;
    QMutex m_mutex;
    QString m_originDir;
    QString m_destDir;
    bool m_allMoved = true;
    int m_lastMoveError = 0;
    // The file list's files: plain relative dest -> md5.
    QHash<QString, QString> m_listedFiles;
    // Cache entries that are no file of the list, left where they are.
    QStringList m_unlistedEntries;
};
