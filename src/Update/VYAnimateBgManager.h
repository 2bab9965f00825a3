#pragma once

#include <QObject>
#include <QString>

// The animated background's cache folder (vy_game_cache/animate_bg): the state file
// "animate_bg.json" naming the animation the cache should hold, the archive
// "<md5>.zip" and the frame folder "<md5>/" with "slogan.png" and home_1.jpg ...
// home_<N>.jpg. Holds no state of its own; everything it knows is on disk.
class VYAnimateBgManager : public QObject
{
    Q_OBJECT
public:
    // The largest frame or slogan the cache holds: the archive's limit per entry.
    static constexpr qint64 kMaxPictureBytes = 16LL * 1024 * 1024;
    // The largest state file read: the launcher writes fewer than 100 bytes.
    static constexpr qint64 kMaxStateFileBytes = 4096;

    static VYAnimateBgManager *instance();

    // 0 with the stored animation (a state file that is no JSON object gives 0 and
    // leaves the outputs untouched); -1 when the file is missing, is no regular file of
    // at most kMaxStateFileBytes (read without waiting: a FIFO or device in its place
    // counts as missing) or lacks a key, or its md5 is not a plain digest.
    int getLastAnimateBgInfo(QString &folder, QString &md5, int &frameRate, int &durationInSecond);
    // Deletes the state file, then writes it anew in one step; -1 when it cannot be
    // written or the md5 is not a plain digest (no state file is left then).
    int saveAnimateConfigFile(int frameRate, int durationInSecond, const QString &md5);
    // The folder holds "slogan.png" and home_1.jpg ... home_<frameRate*durationInSecond>.jpg,
    // and the animation is within the bounds it may play at (VYAnimateBgModel).
    bool checkAnimateFoldValid(const QString &folder, int frameRate, int durationInSecond);
    int removeAnimateBgConfigFile();
    // Deletes every entry whose base name does not end with the stored md5, except the
    // state file.
    void clearOtherLocalCachedFiles();
    // Deletes every entry except the state file.
    void clearAllFoldAndFiles();

    // "<folder>/home_<number>.jpg" and "<folder>/slogan.png".
    static QString framePath(const QString &folder, int number);
    static QString sloganPath(const QString &folder);

private:
    template <typename> friend class VYSingleton;
    VYAnimateBgManager() = default;

    static QString cacheFolder();
    static QString stateFilePath();
    static void deleteStateFile(const QString &path);
    // Deletes the entries of the cache folder that keep() refuses.
    template <typename Keep>
    static void removeEntriesExcept(Keep keep);
};
