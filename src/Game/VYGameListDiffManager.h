#pragma once

#include "Model/VYGameIgnoreResDiffModel.h"
#include "Model/VYGameListInfo.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>

class QJsonObject;

// Holds the exclusion rules of the configuration parsed last and collects, during a
// scan, which excluded files must be downloaded and which stay as they are. When the
// scan has ended both lists are written as report files into the cache folder.
class VYGameListDiffManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kNeedDownloadFileName = "diff_need_download.json";
    static constexpr const char *kNoNeedDownloadFileName = "diff_no_need_download.json";

    static VYGameListDiffManager *instance();

    // Replaces the rules by those of the configuration's "default" object; a null
    // object keeps the current rules. A model handed out earlier stays valid.
    void setGameIgnoreResDiffData(const QJsonObject *defaultObject);
    // The current rules, shared and read-only; null before the first configuration.
    std::shared_ptr<const VYGameIgnoreResDiffModel> getGameIgnoreResDiffModel();

    void addIgnoreNeedUpdateFile(const QString &path, qint64 size);
    void addIgnoreNoNeedUpdateFile(const QString &path);
    void clearIgnoreDiffList();
    void exportIgnoreDiffListFile();
    void setLocalCacheGameInfo(const VYGameListInfo &info);

private:
    template <typename> friend class VYSingleton;
    VYGameListDiffManager() = default;

    // Called with the mutex held.
    void saveIgnoreDiffFile(const QString &name);

    std::shared_ptr<const VYGameIgnoreResDiffModel> m_model;
    VYGameListInfo m_localCacheInfo;
    QMutex m_mutex;
    QStringList m_noNeedUpdateFiles;
    QStringList m_needUpdateFiles;
    qint64 m_needUpdateTotalSize = 0;
};
