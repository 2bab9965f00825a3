#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

// The process-wide record of the installed game: its install folder, its installed
// version and the sizes that tell how much of it is present. Two signals tell the
// game panel that a scan has ended.
class VYGameFileManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kInstallRecordFileName = "vy_tavi_game.json";

    static VYGameFileManager *instance();

    // The folder a path names, without trailing "/" ("/" itself stays): the install
    // folder is kept in this form, so that what goes beside it is not put into it.
    static QString withoutTrailingSeparators(const QString &path);

    QString getInstallDirectory();
    // Records the install folder once per run, creates it and writes it to the
    // install-folder record in the cache path.
    void setInstallDirectory(const QString &folder);
    // Replaces the folder of record while no game is installed there (no installed
    // version, no stored "installDirPath"): creates the new folder and rewrites the
    // install-folder record. False, with nothing changed, otherwise.
    bool replaceInstallDirectory(const QString &folder);
    QString getLocalGameVersion();

    // Stores a scan's sizes and emits checkGameFilesResult, then checkGameFinished.
    void setLocalSize(qint64 total, qint64 local);
    void addLocalSize(qint64 bytes);
    qint64 getTotalSize();
    qint64 getLocalSize();
    void setRemoteTotalSize(qint64 bytes);
    qint64 getRemoteTotalSize();

    // After a complete download and move: makes the remote version the installed one.
    void updateGameConfigInfo();

signals:
    void checkGameFilesResult(bool isNeedUpdate);
    void checkGameFinished();

private:
    template <typename> friend class VYSingleton;
    VYGameFileManager();

    void initializeData();
    void writeInstallRecord(const QString &folder);
    void storeInstallPathOnce();

    QMutex m_mutex;
    qint64 m_localSize = 0;
    qint64 m_totalSize = 0;
    QString m_installDirectory;
    QString m_localVersion;
    qint64 m_remoteTotalSize = 0;
};
