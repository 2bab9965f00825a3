#pragma once

#include "Model/VYGameFileCheckItem.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class VYGameFileMode;

// Keeps the per-file results of scans on disk, so that the next run can trust a file
// found good while its size still matches. Two kinds of lists, the hash kind (ordinary
// scans) and the repair kind (repair scans), each in four files, one per scan worker
// index. The results read at start-up are the lookup tables of the whole run; results
// recorded during the run are written out and read at the next start.
class VYGameFileCheckCachedManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFileCount = 4;
    static constexpr quint32 kSaveIntervalMs = 2000;
    static constexpr const char *kFolderName = "vy_check_list";
    static constexpr const char *kHashFileName = "vy_hash_check_list_cached.json";
    static constexpr const char *kRepairFileName = "vy_repair_check_list_cached.json";

    static VYGameFileCheckCachedManager *instance();

    // For a dest read at start-up: bFound := true and bCachedNeedDownload := the
    // stored result. Both are left untouched otherwise.
    void findCheckedFile(const QString &dest, bool &bFound, bool &bCachedNeedDownload);
    void findRepairCheckedFile(const QString &dest, bool &bFound, bool &bCachedNeedDownload);
    // Hash-kind files read as present; repair-kind files read.
    qint64 cachedGoodFileCount();
    qint64 repairCachedFileCount();

    // Records one scan result (once per dest and run); saves at most every
    // kSaveIntervalMs per index. -1 for a null entry, else 0.
    int addGameFileCheckItem(const VYGameFileMode *entry, bool bNeedDownload, int threadIndex);
    int addRepairGameFileCheckItem(const VYGameFileMode *entry, bool bNeedDownload, int threadIndex);
    // Writes every pending result of the kind into the list file of index (each dest
    // kept once, with its latest result).
    void saveGameFileItemToFile(int index);
    void saveRepairGameItemToFile(int index);

    void clearPendingItems();
    // Deletes every list file and empties the lookup tables.
    void removeLocalCachedCheckFileAndRepairCheckFile();
    // Drops the lists when the configuration switches them off or they were written
    // for another remote version.
    void checkHashCacheAccSwitchAndIsCrossVersion(const QString &remoteVersion, bool bHashCacheAccSwitch);

    // Without a lock of their own: the caller holds the mutex or is the construction.
    void getLocalCheckedFileList(int index);
    void getLocalRepairCheckedFilelist(int index);
    void removeHashCacheFiles();
    void removeRepairCacheFiles();
    static void removeCachedFile(const QString &path);
    void getGameCheckFileVerion(const QString &fileName, int index, QString &version);

private:
    template <typename> friend class VYSingleton;
    VYGameFileCheckCachedManager();

    // The pending results and the start-up table of one kind of list, and what each of
    // its files holds: one result per dest over all four files, the latest.
    struct Kind
    {
        const char *fileName;
        const char *logPrefix;
        QMap<QString, QString> pendingDests;
        QList<VYGameFileCheckItem> pendingItems;
        QMap<QString, bool> lastChecked;
        QMap<QString, VYGameFileCheckItem> stored[kFileCount];
    };

    QString listFilePath(const QString &fileName, int index) const;
    void loadListFile(Kind &kind, int index);
    void removeKindFiles(Kind &kind);
    // Moves the pending results into the file of index; returns what that file holds.
    QList<VYGameFileCheckItem> takePendingInto(Kind &kind, int index);
    int addItem(Kind &kind, const VYGameFileMode *entry, bool bNeedDownload, int threadIndex);
    void saveItems(Kind &kind, int index);
    void findIn(const Kind &kind, const QString &dest, bool &bFound, bool &bCachedNeedDownload);
    // False when the file exists but cannot be read; a missing file, or one that is not
    // a regular file within its size, reads as empty.
    static bool readListFile(const QString &path, QByteArray &content);

    QMutex m_mutex;
    // One per list index, held from the copy of a file's results until it is written,
    // so that writes of one file land in the order of their copies; taken before
    // m_mutex, never while holding it.
    QMutex m_fileMutex[kFileCount];
    QString m_checkListDirPath;
    Kind m_hash{kHashFileName, "", {}, {}, {}, {}};
    Kind m_repair{kRepairFileName, "repair--->", {}, {}, {}, {}};
    QMap<int, quint32> m_tickCountMap;
};
