/*
 * Settles at creation which ids, addresses and keys the launcher works with, and hands them out
 * afterwards. The constructor loads the deploy settings, lets VYConfig.json switch to the test
 * environment, builds the address lists and finally clears the image cache if that is due; each
 * step relies on values set before it. Later calls rotate through the addresses under m_urlMutex
 * and create the cache folder under m_cachePathMutex. A failure found during construction is
 * stored and reported once instance() has the finished object.
 */
#include "System/VYAppInfo.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "File/VYFilePreference.h"
#include "Platform/VYPlatformClock.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Platform/VYPlatformPaths.h"
#include "Report/VYEventReport.h"
#include "System/VYSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The game and social paths take the game id first, the two starter paths the app id first. With
// gameId "abc" and appId 7 that gives /pcstarter/prod/game/abc/7/index.json but
// /pcstarter/prod/starter/7/abc/index.json.
const char *const kGameConfigPath = "/pcstarter/prod/game/%1/%2/index.json";
const char *const kLauncherIndexPath = "/pcstarter/prod/starter/%1/%2/index.json";
const char *const kIssueTrackingPath = "/pcstarter/prod/starter/%1/%2/issueTracking/en.json";
const char *const kSocialPath = "/pcstarter/prod/game/%1/%2/social/en.json";
// Both writes and parses the time in local_record.json, so after a change here the stamps already
// on disk no longer parse.
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

// Each path starts with a slash, so host must come without a trailing one. The two-argument arg()
// fills both places in one pass and leaves a "%2" inside first alone.
QString address(const QString &host, const char *path, const QString &first, const QString &second)
{
    return host + QString::fromLatin1(path).arg(first, second);
}

// An address key of the test configuration replaces its default only with a non-empty string.
void readAddressKey(const QJsonObject &config, const char *key, QString &target)
{
    const QJsonValue value = config.value(QLatin1String(key));
    if (value.isString() && !value.toString().isEmpty())
        target = value.toString();
}

// Letters, digits, "_" and "-" only (empty is allowed: it names no folder).
bool isPlainName(const QString &name)
{
    for (const QChar c : name) {
        // ASCII ranges are spelled out because QChar::isLetter would also accept letters of other
        // scripts. Dots and slashes fail, so ".." cannot lead out of the parent folder.
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                           || c == QLatin1Char('-');
        if (!plain)
            return false;
    }
    return true;
}

}

// The flag is cleared before the report is sent, because sending ends in getTrackPostBody, which
// calls instance() again; that inner call must find nothing pending or it would report without
// end. When several threads see the flag, exchange lets one of them send.
VYAppInfo *VYAppInfo::instance()
{
    VYAppInfo *info = VYSingleton<VYAppInfo>::instance();
    // Reports reach other services that ask for this object: send them once it is published.
    if (info->m_hasPendingReport.load(std::memory_order_acquire) && info->m_hasPendingReport.exchange(false))
        VYEventReport::reportSelfErrorMessage(info->m_pendingReport.constData(), -1);
    return info;
}

VYAppInfo::VYAppInfo()
    : m_settings(VYDeploySettings::load(VYPlatformPaths::applicationDirPath()))
{
    // The live values; initResourceUrls replaces both in the test environment.
    m_shushuAppId = m_settings.shushuAppId;
    m_reportKey = m_settings.reportKey;
    VY_LOG_I("AppId:%d,GameId:%s,resUrls:%d,bIgnoreDiffDownload:%d", m_appId, qUtf8Printable(m_gameId),
             int(m_gameUrls.addresses.size()), m_ignoreDiffDownload ? 1 : 0);
    // Has to run before initResourceUrls, as it may change the ids and addresses used there.
    m_testEnv = checkIsTestEnv();
    if (m_testEnv)
        VY_LOG_I("TestEnv: AppId:%d,GameId:%s,resUrls:%d,bIgnoreDiffDownload:%d", m_appId,
                 qUtf8Printable(m_gameId), int(m_gameUrls.addresses.size()), m_ignoreDiffDownload ? 1 : 0);
    initResourceUrls(m_gameId, m_appId, m_testEnv);
    // Runs with our own ids: asking instance() here would wait on our own creation.
    IsNeedClearCachedImages();
}

// Holds a single message, a later one replacing it. The text is stored before the flag is
// released, so a thread that sees the flag also sees the text.
void VYAppInfo::setPendingReport(const char *message)
{
    m_pendingReport = message;
    m_hasPendingReport.store(true, std::memory_order_release);
}

// A readable VYConfig.json is itself the switch to the test environment, whatever it contains,
// unless its ids are refused. A missing or unusable file means the formal one.
bool VYAppInfo::checkIsTestEnv()
{
    const QString path = VYSystem::instance()->getCacheFilePath(QStringLiteral("VYConfig.json"));
    QByteArray content;
    const int status = VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, content);
    if (status == VYPlatformOwnFile::Missing) {
        VY_LOG_I("current Formal env");
        return false;
    }
    VY_LOG_I("localFile exists");
    if (status != VYPlatformOwnFile::Ok) {
        VY_LOG_I("failed to open file,current Formal env");
        // A file that merely cannot be read is logged; the other failures are also reported.
        if (status != VYPlatformOwnFile::Unreadable)
            setPendingReport("VYConfig.json: not a regular file of at most 1 MiB, file not used");
        return false;
    }
    VY_LOG_I("current test env");
    VY_LOG_I("%s", content.constData());

    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isObject()) {
        // Text that is not a JSON object still selects the test environment, with the default ids
        // and the built addresses.
        VY_LOG_I("jDoc is not isObject");
        return true;
    }
    const QJsonObject config = document.object();
    int appId = m_appId;
    if (config.contains(QLatin1String("appId"))) {
        bool ok = false;
        // The id is expected as a JSON string: "7" gives 7, while text that is no number, or a
        // bare JSON number, gives 0. Without the key the default stays.
        appId = config.value(QLatin1String("appId")).toString().toInt(&ok, 10);
        appId = ok ? appId : 0;
    }
    QString gameId = m_gameId;
    if (config.contains(QLatin1String("gameId")))
        gameId = config.value(QLatin1String("gameId")).toString();
    // The ids become folder names: only plain ones are taken.
    if (!isPlainName(gameId) || !isPlainName(QString::number(appId))) {
        setPendingReport("VYConfig.json: gameId or appId is not a plain name, file not used");
        return false;
    }
    // Members are assigned after both ids have passed, so a refused file leaves the defaults
    // untouched.
    m_appId = appId;
    m_gameId = gameId;
    readAddressKey(config, "game", m_configuredGameUrl);
    readAddressKey(config, "update", m_configuredSelfVersionUrl);
    readAddressKey(config, "issue", m_configuredIssueUrl);
    readAddressKey(config, "social", m_configuredSocialUrl);
    if (config.contains(QLatin1String("speed_time_msec"))) {
        // A value that is not a number becomes 0.5, which fails the whole-number test and so ends
        // as 0, just like a fraction: 1500 stays 1500, 1.5 and "1500" give 0.
        const double value = config.value(QLatin1String("speed_time_msec")).toDouble(0.5);
        m_speedTimeMsec = (value == double(qint64(value)) && qAbs(value) <= 2147483647.0) ? int(value) : 0;
    }
    VY_LOG_I("game : %s", qUtf8Printable(m_configuredGameUrl));
    return true;
}

// Outside the test environment each configured address is built from the primary host. In it, an
// address read from VYConfig.json is kept and just the empty ones are built.
void VYAppInfo::initResourceUrls(const QString &gameId, int appId, bool testEnv)
{
    const QString app = QString::number(appId);
    const QString &primary = m_settings.primaryCdnHost;
    const QString &secondary = m_settings.secondaryCdnHost;
    if (!testEnv || m_configuredGameUrl.isEmpty())
        m_configuredGameUrl = address(primary, kGameConfigPath, gameId, app);
    if (!testEnv || m_configuredSelfVersionUrl.isEmpty())
        m_configuredSelfVersionUrl = address(primary, kLauncherIndexPath, app, gameId);
    if (!testEnv || m_configuredIssueUrl.isEmpty())
        m_configuredIssueUrl = address(primary, kIssueTrackingPath, app, gameId);
    if (!testEnv || m_configuredSocialUrl.isEmpty())
        m_configuredSocialUrl = address(primary, kSocialPath, gameId, app);

    // The configured address comes first and the secondary host second, so callers that ask again
    // after a failure reach the other host. The second entry is built from the ids even when the
    // first came from VYConfig.json.
    m_gameUrls.addresses = QStringList{m_configuredGameUrl, address(secondary, kGameConfigPath, gameId, app)};
    m_selfVersionUrls.addresses = QStringList{m_configuredSelfVersionUrl, address(secondary, kLauncherIndexPath, app, gameId)};
    m_socialUrls = {{m_configuredSocialUrl, 0}, {address(secondary, kSocialPath, gameId, app), 0}};
    m_issueUrls.addresses = QStringList{m_configuredIssueUrl, address(secondary, kIssueTrackingPath, app, gameId)};

    // Test runs use their own id and key, in place of the live pair set in the constructor.
    if (testEnv) {
        m_shushuAppId = m_settings.shushuAppIdTest;
        m_reportKey = m_settings.reportKeyTest;
    }
}

// Steps through the list and starts over at its end; an empty list gives an empty string. The lock
// keeps two threads from taking the same turn.
QString VYAppInfo::takeNext(RotatingList &list)
{
    QMutexLocker locker(&m_urlMutex);
    list.current.clear();
    if (!list.addresses.isEmpty()) {
        // With two addresses and nextIndex at 0, calls use index 0, 1, 0, 1. Since index + 1 is
        // stored, nextIndex never exceeds the list size and cannot overflow.
        const int index = list.nextIndex % list.addresses.size();
        list.nextIndex = index + 1;
        list.current = list.addresses.at(index);
    }
    return list.current;
}

QString VYAppInfo::getGameResourceUrl()
{
    const QString url = takeNext(m_gameUrls);
    if (!url.isEmpty())
        VY_LOG_I("GameResUrl:%s", qUtf8Printable(url));
    return url;
}

QString VYAppInfo::getSelfVersionUrl()
{
    const QString url = takeNext(m_selfVersionUrls);
    if (!url.isEmpty())
        VY_LOG_I("SelfUpdateResUrl:%s", qUtf8Printable(url));
    return url;
}

QString VYAppInfo::getIssueTrackingUrl()
{
    const QString url = takeNext(m_issueUrls);
    if (!url.isEmpty())
        VY_LOG_I("IssueResUrl:%s", qUtf8Printable(url));
    return url;
}

// Unlike takeNext, stays on one address for kSocialTriesPerAddress calls before moving to the
// next. If that limit were 2, successive calls would give first, first, second, second, first,
// first.
QString VYAppInfo::getSocialUrl()
{
    QString url;
    {
        QMutexLocker locker(&m_urlMutex);
        m_currentSocialUrl.clear();
        bool taken = false;
        for (SocialEntry &entry : m_socialUrls) {
            if (entry.tryCount < kSocialTriesPerAddress) {
                ++entry.tryCount;
                m_currentSocialUrl = entry.address;
                VY_LOG_I("%s,tryCount:%d", qUtf8Printable(entry.address), entry.tryCount);
                taken = true;
                break;
            }
        }
        // All tries are used up, so a new round starts. The configured address is also the first
        // entry, so this call already counts as its first try; without that, the first address
        // would get one turn too many in each later round.
        if (!taken) {
            m_currentSocialUrl = m_configuredSocialUrl;
            for (SocialEntry &entry : m_socialUrls)
                entry.tryCount = 0;
            if (!m_socialUrls.isEmpty())
                m_socialUrls.first().tryCount = 1;
        }
        url = m_currentSocialUrl;
    }
    VY_LOG_I("SoicalMediaUrl:%s", qUtf8Printable(url));
    return url;
}

QString VYAppInfo::getNewsMenuUrl() const
{
    return m_settings.webCdnHost + QStringLiteral("/qmwwebsite/website2.0/json/G167/MainMenu.json");
}

QString VYAppInfo::getOfficialNewsUrl() const
{
    return m_settings.officialSiteHost + QStringLiteral("/news");
}

// Builds and creates the folder on first success, for example base/abc/C7 for gameId "abc" and
// appId 7, and returns the stored path afterwards. A failure gives an empty string and is not
// remembered, so the next call tries again.
QString VYAppInfo::getCachePathWithGameIdAppId()
{
    QMutexLocker locker(&m_cachePathMutex);
    if (!m_cachePath.isEmpty())
        return m_cachePath;
    if (m_gameId.isEmpty()) {
        VY_LOG_I("gameId is empty");
        return QString();
    }
    const QString base = VYSystem::instance()->getAppDataPath();
    if (base.isEmpty()) {
        VY_LOG_I("cachePath is empty");
        return QString();
    }
    const QString gameFolder = base + QLatin1Char('/') + m_gameId;
    const QString appFolder = gameFolder + QStringLiteral("/C") + QString::number(m_appId);
    // Parent before child; the path is stored after both exist, so a non-empty result names a
    // folder that was there at that time.
    for (const QString &folder : {gameFolder, appFolder}) {
        if (!VYFileUtil::ensureFolder(folder)) {
            VY_LOG_I("fail to mkdir %s", qUtf8Printable(folder));
            return QString();
        }
    }
    m_cachePath = appFolder;
    return m_cachePath;
}

// The result of read() is not looked at: an empty version, stored or left so, counts as a first
// install.
bool VYAppInfo::isFirstInstall()
{
    QString version;
    VYFilePreference::instance()->read(QStringLiteral("currentVersion"), version);
    VY_LOG_I("localCachedVer:%s", qUtf8Printable(version));
    return version.isEmpty();
}

// Does the clearing itself, despite its name, when the last one is at least
// kImageCacheLifetimeSeconds old, and records the new time.
void VYAppInfo::IsNeedClearCachedImages()
{
    const QDateTime now = VYPlatformClock::currentDateTime();
    const QString path = VYSystem::instance()->getCacheFilePath(QStringLiteral("local_record.json"));
    if (path.isEmpty()) {
        VY_LOG_E("cache folder is unknown, no %s", "local_record.json");
        return;
    }
    QByteArray content;
    const int status = VYFileUtil::readRecord(path, VYFileUtil::kSmallRecordMaxBytes, content);
    // Nothing is cleared or written here, since the time of the last clearing is unknown. A
    // missing file goes on instead and reads as an empty record.
    if (status == VYPlatformOwnFile::Unreadable) {
        VY_LOG_E("failed to open file:%s", qUtf8Printable(path));
        return;
    }
    // A record that is not a regular file within its size reads as one without a time.
    const QJsonDocument document = QJsonDocument::fromJson(content);
    const QString lastText = document.object().value(QStringLiteral("time")).toString();

    // Stays 0 without a stored time, which makes the elapsed time equal to the current time and
    // the clearing due.
    quint32 lastTime = 0;
    if (!lastText.isEmpty()) {
        const QDateTime last = QDateTime::fromString(lastText, QLatin1String(kTimeFormat));
        // A time that does not parse becomes the largest value; the unsigned subtraction below
        // then wraps, so 1700000000 gives an elapsed 1700000001, again long overdue.
        lastTime = last.isValid() ? quint32(last.toSecsSinceEpoch()) : 0xFFFFFFFFu;
    }
    const quint32 nowTime = quint32(now.toSecsSinceEpoch());
    // A stored time in the future wraps too: now 1000 and last 1010 give 4294967286, so a clock
    // set back leads to a clearing rather than a long wait.
    const quint32 elapsed = nowTime - lastTime;
    VY_LOG_I("nowTime:%u, lastTime:%u", nowTime, lastTime);
    if (elapsed < kImageCacheLifetimeSeconds)
        return;

    // Stamped before the deletion and even without an image folder, so the next clearing waits a
    // full period whether or not each file could be removed.
    QJsonObject stamp;
    stamp.insert(QStringLiteral("time"), now.toString(QLatin1String(kTimeFormat)));
    VYFileUtil::writeFileAtomically(path, QJsonDocument(stamp).toJson(QJsonDocument::Indented));

    // The ids are passed in because this runs inside the constructor, where instance() is not yet
    // usable.
    const QString imageFolder = VYSystem::instance()->getImageDirectoryPathFor(m_gameId, m_appId);
    if (!imageFolder.isEmpty() && QDir(imageFolder).exists()) {
        clearCachedImages(imageFolder);
        VY_LOG_I("succeed in delete ImageCached fold:%s", qUtf8Printable(imageFolder));
    }
}

void VYAppInfo::clearCachedImages(const QString &folder)
{
    // An image folder that is a link goes itself, never what it points at.
    if (QFileInfo(folder).isSymLink()) {
        VYFileUtil::removeDirTree(folder);
        // Puts an empty real folder where the link was.
        VYFileUtil::ensureFolder(folder);
        return;
    }
    // Links below it are removed as files: the iterator does not follow them.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    // Subfolders stay, as do hidden files, which QDir::Files alone does not list. A file that
    // cannot be removed is passed over and left for the next clearing.
    while (files.hasNext())
        QFile::remove(files.next());
}
