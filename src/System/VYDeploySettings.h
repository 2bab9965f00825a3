#pragma once

#include <QString>

// Addresses and keys that differ between deployments. They are read from
// "VYLauncher.ini" in the application folder; a missing value keeps its default.
// Keys have no default and are never logged.
struct VYDeploySettings
{
    QString primaryCdnHost;       // base address: scheme and host, no trailing "/"
    QString secondaryCdnHost;
    QString webCdnHost;
    QString officialSiteHost;
    QString chineseSiteHost;      // the Chinese web site (settings dialog pages)
    QString shushuAddress;        // analytics receiver, ends in "/"
    QString shushuAppId;
    QString shushuAppIdTest;
    QString reportKey;
    QString reportKeyTest;
    QString crashSightAppKey;
    QString appsflyerBaseUrl;     // attribution events host, no trailing "/"
    QString appsflyerAppId;       // the app id registered at the attribution service
    QString appsflyerDevKey;      // signs every attribution request
    QString singleInstanceKey;

    static QString fileName();
    static VYDeploySettings load(const QString &applicationDir);
};
