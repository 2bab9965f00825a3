#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

class QFileInfo;

// Moves a finished download cache into the install folder: every file of the cache
// tree (a rename, then two copies as fallbacks), then deletes the installed files the
// new file list no longer holds, rewrites the local version record, removes the cache
// folder and drops the cached check lists. Reports once with onResult.
//
// Use: create without parent in the GUI thread, setMoveDirs (do not start on -1),
// connect onResult, start(). One run per object.
class VYGameFileMoveThread : public QThread
{
    Q_OBJECT
public:
    // Failed files of one folder are reported at most this often (the first at once).
    static constexpr quint32 kFailureReportIntervalMs = 5000;

    explicit VYGameFileMoveThread(QObject *parent = nullptr);

    // -1 (nothing stored) when either folder is empty, else 0.
    int setMoveDirs(const QString &originDir, const QString &destDir);

signals:
    // error: 0 when the move has run, -1 when a folder was missing; result is empty.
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

    void moveFile(const QString &origin, const QString &dest);
    // Moves one file into destFolder; false with errorCode set when it is not there.
    bool moveOneFile(const QFileInfo &source, const QString &destFolder, int *errorCode);
    // Moves the file at destination by a rename, or else by the two copies.
    static bool placeFile(const QString &source, const QString &target, int *errorCode);
    static bool makeFolder(const QString &folder, int *errorCode);
    // Counts every file below origin as failed: its destination folder cannot be made.
    void failSubtree(const QString &origin, int errorCode, FolderFailures &failures);
    void noteFailure(int errorCode, FolderFailures &failures);
    void reportFolderFailures(const FolderFailures &failures);

    void removeUnusingFiles();
    void removeCacheFolder();
    void sendMoveFailEvent();

    QMutex m_mutex;
    QString m_originDir;
    QString m_destDir;
    bool m_allMoved = true;
    int m_lastMoveError = 0;
};
