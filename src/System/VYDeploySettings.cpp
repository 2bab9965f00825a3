/*
 * Builds the set of deployment addresses and keys in two layers. load() first fills in the
 * built-in defaults, then lets the ini file beside the executable replace them one key at a time,
 * so a partial file is enough. Each value passes through readText(), and host addresses also lose
 * their trailing slashes. A failure is not signalled to the caller: without a folder or a readable
 * file the result is just the defaults.
 */
#include "System/VYDeploySettings.h"

#include "File/VYFileUtil.h"
#include "File/VYIniRecord.h"
#include "Platform/VYPlatformOwnFile.h"

namespace {
QString readText(const VYIniRecord &settings, const char *key, const QString &fallback)
{
    // A missing key, an empty value and one of blanks only all end in the fallback, so the ini
    // file cannot blank out a default.
    const QString value = settings.value(QLatin1String(key)).trimmed();
    return value.isEmpty() ? fallback : value;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}
}

QString VYDeploySettings::fileName()
{
    return QStringLiteral("VYLauncher.ini");
}

VYDeploySettings VYDeploySettings::load(const QString &applicationDir)
{
    VYDeploySettings result;
    result.primaryCdnHost = QStringLiteral("https://cdn-a.trevanis-ashmoor.example");
    result.secondaryCdnHost = QStringLiteral("https://cdn-b.trevanis-ashmoor.example");
    result.webCdnHost = QStringLiteral("https://web-cdn.trevanis-ashmoor.example");
    result.officialSiteHost = QStringLiteral("https://www.trevanis-ashmoor.example");
    result.chineseSiteHost = QStringLiteral("https://cn.trevanis-ashmoor.example");
    result.shushuAddress = QStringLiteral("https://receiver.trevanis-ashmoor.example/");
    result.shushuAppId = QStringLiteral("8d3f2a61c0b94e7fa5d1e2c3b4a59687");
    result.shushuAppIdTest = QStringLiteral("1f0e9d8c7b6a59483726150f4e3d2c1b");
    result.singleInstanceKey = QStringLiteral("VYInstall-6f1c2b7e-9a4d-4c3b-8e21-5d7a90b3c4f8");
    result.appsflyerBaseUrl = QStringLiteral("https://events.trevanis-ashmoor.example");
    result.appsflyerAppId = QStringLiteral("example.trevanisashmoor.launcher");

    // An empty folder would turn the path into "/VYLauncher.ini" at the file system root, so the
    // file is not looked for at all.
    if (applicationDir.isEmpty())
        return result;
    // A file that is missing, or is not a regular file within its size, leaves the defaults.
    const VYIniRecord settings(applicationDir + QLatin1Char('/') + fileName(), VYFileUtil::kSmallRecordMaxBytes);
    if (settings.status() != VYPlatformOwnFile::Ok)
        return result;
    // The current field serves as its own fallback, which is why the defaults have to be assigned
    // before this point.
    result.primaryCdnHost = withoutTrailingSlash(readText(settings, "hosts/primary_cdn", result.primaryCdnHost));
    result.secondaryCdnHost = withoutTrailingSlash(readText(settings, "hosts/secondary_cdn", result.secondaryCdnHost));
    result.webCdnHost = withoutTrailingSlash(readText(settings, "hosts/web_cdn", result.webCdnHost));
    result.officialSiteHost = withoutTrailingSlash(readText(settings, "hosts/official_site", result.officialSiteHost));
    result.chineseSiteHost = withoutTrailingSlash(readText(settings, "hosts/chinese_site", result.chineseSiteHost));
    // Not stripped like the hosts, because this address is meant to end in "/"; a value from the
    // ini file is used as written and must bring its own slash.
    result.shushuAddress = readText(settings, "report/receiver", result.shushuAddress);
    result.shushuAppId = readText(settings, "report/app_id", result.shushuAppId);
    result.shushuAppIdTest = readText(settings, "report/app_id_test", result.shushuAppIdTest);
    result.reportKey = readText(settings, "report/key", result.reportKey);
    result.reportKeyTest = readText(settings, "report/key_test", result.reportKeyTest);
    result.crashSightAppKey = readText(settings, "crashsight/app_key", result.crashSightAppKey);
    result.appsflyerBaseUrl = withoutTrailingSlash(readText(settings, "appsflyer/base_url", result.appsflyerBaseUrl));
    result.appsflyerAppId = readText(settings, "appsflyer/app_id", result.appsflyerAppId);
    result.appsflyerDevKey = readText(settings, "appsflyer/dev_key", result.appsflyerDevKey);
    result.singleInstanceKey = readText(settings, "launcher/single_instance_key", result.singleInstanceKey);
    return result;
}
