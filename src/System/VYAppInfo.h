/*
 * Describes the one process-wide object that holds the launcher's ids, report values, address
 * lists and deployment settings behind getters. The constructor is private, so callers go through
 * instance(). Plain values are returned inline without a lock, while the address lists and the
 * cache path each have a mutex declared beside them. VYStartup::run stores the launch tick right
 * after it creates the application object; until then readers get 0.
 */
#pragma once

#include "System/VYDeploySettings.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// The launcher's identity and address book: ids, title, endpoints with failover,
// the per-game cache path and the values handed to the companion report process.
class VYAppInfo
{
public:
    // VYSystem builds folder names from the app id: 4 gives "G4" for the game cache and "C4" under
    // the app data folder, so another id leads to other folders.
    static constexpr int kDefaultAppId = 4;
    static constexpr const char *kDefaultGameId = "V143";
    static constexpr const char *kGameTitle = "Trevanis Ashmoor";
    static constexpr quint32 kImageCacheLifetimeSeconds = 259200;   // three days
    static constexpr int kSocialTriesPerAddress = 3;

    static VYAppInfo *instance();
    virtual ~VYAppInfo() = default;

    int getAppId() const { return m_appId; }
    QString getGameId() const { return m_gameId; }
    // VYLauncherSetting finds the window to raise by comparing window titles with this exact text,
    // so the main window has to carry the same title.
    QString getGameTitle() const { return QString::fromUtf8(kGameTitle); }
    QString getSingleInstanceKey() const { return m_settings.singleInstanceKey; }
    int getSpeedTimeMsec() const { return m_speedTimeMsec; }
    bool isTestEnv() const { return m_testEnv; }

    // Relaxed order is enough for a lone number; a reader must not conclude from a new tick that
    // other data written before it is visible too.
    void setLaunchTick(quint32 tick) { m_launchTick.store(tick, std::memory_order_relaxed); }
    quint32 getLaunchTick() const { return m_launchTick.load(std::memory_order_relaxed); }

    bool isIgnoreDiffDownload() const { return m_ignoreDiffDownload; }

    QString getGameResourceUrl();
    QString getSelfVersionUrl();
    QString getIssueTrackingUrl();
    QString getSocialUrl();
    QString getNewsMenuUrl() const;
    QString getOfficialNewsUrl() const;

    QString getCachePathWithGameIdAppId();
    bool isFirstInstall();

    QString getShushuAddress() const { return m_settings.shushuAddress; }
    QString getShushuAppId() const { return m_shushuAppId; }
    QString getReportKey() const { return m_reportKey; }
    QString getCrashSightAppKey() const { return m_settings.crashSightAppKey; }
    // The deployment's addresses and keys, read once at construction.
    const VYDeploySettings &deploySettings() const { return m_settings; }

    // Removes every file below folder; the folders themselves stay.
    static void clearCachedImages(const QString &folder);

private:
    // The singleton template needs this to reach the private constructor.
    template <typename> friend class VYSingleton;
    VYAppInfo();

    struct RotatingList
    {
        QStringList addresses;
        int nextIndex = 0;
        QString current;
    };
    struct SocialEntry
    {
        QString address;
        int tryCount = 0;
    };

    bool checkIsTestEnv();
    // Sent as an error event once this object is published (instance()).
    void setPendingReport(const char *message);
    void initResourceUrls(const QString &gameId, int appId, bool testEnv);
    void IsNeedClearCachedImages();
    QString takeNext(RotatingList &list);

    VYDeploySettings m_settings;
    int m_appId = kDefaultAppId;
    QString m_gameId = QString::fromLatin1(kDefaultGameId);
    bool m_testEnv = false;

    QString m_configuredGameUrl;
    QString m_configuredSelfVersionUrl;
    QString m_configuredIssueUrl;
    QString m_configuredSocialUrl;

    RotatingList m_gameUrls;
    RotatingList m_selfVersionUrls;
    RotatingList m_issueUrls;
    QVector<SocialEntry> m_socialUrls;
    QString m_currentSocialUrl;
    // A plain QMutex is not recursive: code that holds it must not call another method that locks
    // it.
    QMutex m_urlMutex;

    int m_speedTimeMsec = 30000;
    std::atomic<quint32> m_launchTick{0};
    bool m_ignoreDiffDownload = true;

    QString m_shushuAppId;
    QString m_reportKey;

    QString m_cachePath;
    QMutex m_cachePathMutex;

    QByteArray m_pendingReport;
    std::atomic<bool> m_hasPendingReport{false};
};
