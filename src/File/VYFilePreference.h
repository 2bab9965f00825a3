#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

// The launcher's few string preferences ("exit", "lanaguge", "installDirPath",
// "currentVersion"), kept as one scrambled JSON object in "vy_game_temp.bin" in the
// application's cache folder.
class VYFilePreference : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "vy_game_temp.bin";

    static VYFilePreference *instance();

    // Sets key to value and rewrites the file; 0, or -1 on any failure (the old file
    // then stays as it was, except a damaged one, which is deleted).
    int update(const QString &key, const QString &value);
    // 0 when key holds a string (value receives it); -1 otherwise, value left empty.
    int read(const QString &key, QString &value);
    // 0 and the unscrambled document (empty for an empty file), or -1.
    int read(QByteArray &data);
    // 0 when the file was deleted; -1 without a path, without a file or on failure.
    int removeGameCachedFile();

private:
    template <typename> friend class VYSingleton;
    VYFilePreference();

    // The file's path, computed once the cache folder is known; empty before.
    QString knownPath();
    QString preferencePath();
    int updateLocked(const QString &path, const QString &key, const QString &value, QByteArray &errorEvent);
    int removeFileLocked(const QString &path);

    QString m_filePath;
    QMutex m_mutex;
};
