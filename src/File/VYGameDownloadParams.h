#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

// Values a game download keeps between runs ("downloadTime"), in the plain JSON file
// "game_download_params.json" of the cache folder.
class VYGameDownloadParams : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "game_download_params.json";

    static VYGameDownloadParams *instance();

    int readParams(const QString &key, QString &value);
    int updateParams(const QString &key, const QString &value);
    int removeParams(const QString &key);
    // 0 when the file is gone afterwards (also when it never existed).
    int removeFile(const QString &path);

private:
    template <typename> friend class VYSingleton;
    VYGameDownloadParams() = default;

    // The file's path; empty (and logged) while the cache folder is unknown.
    QString paramsPath();
    // Reads the stored object; false when the file is missing or not JSON.
    bool readObject(const QString &path, QJsonObject &object, bool &missing, bool &damaged);
    int writeObject(const QString &path, const QJsonObject &object);
    // Reads the object, applies change and writes it back, all under the mutex.
    int rewrite(const QString &key, bool createMissing, const std::function<void(QJsonObject &)> &change);

    QMutex m_mutex;
};
