#include "Game/VYGameFileDataManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameListDiffManager.h"
#include "Report/VYEventReport.h"
#include "System/VYAppInfo.h"
#include "System/VYSystemDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// A switch of a remote document is on only for the number 1.
bool isSwitchOn(const QJsonValue &value)
{
    return value.toInt() == 1;
}

// Remote addresses are used only when they are absolute web addresses.
bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void reportSelfError(const QString &message)
{
    VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
}

void reportServerError(const QString &message)
{
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

QString systemLanguageFromDevice()
{
    return VYSystemDevice::instance()->getSystemLanguage();
}

QString joinedWithCommas(const QStringList &items)
{
    QString text;
    for (const QString &item : items)
        text += item + QLatin1Char(',');
    return text;
}
}

VYGameFileDataManager *VYGameFileDataManager::instance()
{
    return VYSingleton<VYGameFileDataManager>::instance();
}

void VYGameFileDataManager::setSystemLanguageSource(LanguageSource source)
{
    s_languageSource = source;
}

// --- Remote game configuration ---

int VYGameFileDataManager::setConfigJsonData(const QString &data)
{
    if (data.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("config error, data is null", -1);
        return -1;
    }
    clearConfigJsonData();
    RemoteConfig draft;
    {
        QMutexLocker locker(&m_mutex);
        draft = m_config;
    }
    // What was read before a stopping fault stays, as the parse left it.
    const int result = parseConfigDocument(data, draft);
    publishConfig(draft);
    return result;
}

int VYGameFileDataManager::parseConfigDocument(const QString &data, RemoteConfig &draft)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        reportSelfError(error.errorString() + QStringLiteral(" ,config error"));
        return -1;
    }
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("default"))) {
        VYEventReport::reportSelfErrorMessage("config error,default is null", -1);
        return -1;
    }
    readGrayConfig(root, draft);
    if (!draft.bGameGraySwitch)
        VY_LOG_I("bGameGraySwitch:%d, %s", 0, qUtf8Printable(data));
    const QJsonValue hashSwitch = root.value(QLatin1String("hashCacheCheckAccSwitch"));
    if (hashSwitch.isUndefined())
        VY_LOG_I("hashCacheCheckAccSwitch is empty!!!");
    else
        draft.bHashCacheCheckAccSwitch = isSwitchOn(hashSwitch);

    const QJsonObject defaults = root.value(QLatin1String("default")).toObject();
    if (readRequiredDefaults(defaults, draft) != 0)
        return -1;
    readCdnList(defaults, draft);
    const QJsonValue sampleSwitch = defaults.value(QLatin1String("sampleHashSwitch"));
    if (sampleSwitch.isUndefined())
        VY_LOG_I("config error, sampleHashSwitch is null");
    else
        draft.bSampleHashSwitch = isSwitchOn(sampleSwitch);

    const QString needUpdatePaths = readExclusionModel(defaults, draft);
    const QString ignorePaths = readIgnoreDirList(defaults, draft);
    VY_LOG_I("bHashCacheCheckAccSwitch:%d,bSampleHashSwitch,%d,bIgnoreDiffDownlaod:%d, localCache version:%s, "
             "ignoreDirList size:%d,ignorePaths:%s,ignoreNeedUpdateFiles:%s,graySwitch:%d,grayUrl:%s",
             draft.bHashCacheCheckAccSwitch ? 1 : 0, draft.bSampleHashSwitch ? 1 : 0,
             VYAppInfo::instance()->isIgnoreDiffDownload() ? 1 : 0,
             qUtf8Printable(VYGameFileManager::instance()->getLocalGameVersion()), int(draft.ignoreDirList.size()),
             qUtf8Printable(ignorePaths), qUtf8Printable(needUpdatePaths), draft.bGameGraySwitch ? 1 : 0,
             qUtf8Printable(draft.grayUrl));
    return 0;
}

void VYGameFileDataManager::readGrayConfig(const QJsonObject &root, RemoteConfig &draft)
{
    const QJsonValue grayValue = root.value(QLatin1String("resourcesGray"));
    if (grayValue.isUndefined()) {
        VY_LOG_I("resourcesGray is null");
        return;
    }
    if (!grayValue.isObject()) {
        VYEventReport::reportSelfErrorMessage("config error, resourcesGray is not obj", -1);
        return;
    }
    const QJsonObject gray = grayValue.toObject();
    if (gray.contains(QLatin1String("graySwitch")))
        draft.bGameGraySwitch = isSwitchOn(gray.value(QLatin1String("graySwitch")));
    if (!draft.bGameGraySwitch || !gray.contains(QLatin1String("grayUrl")))
        return;
    const QString grayUrl = gray.value(QLatin1String("grayUrl")).toString();
    if (!grayUrl.isEmpty() && !isWebAddress(grayUrl)) {
        // Not a web address: the document names no usable gray address.
        reportServerError(QStringLiteral("config error, grayUrl is unvalid:%1").arg(grayUrl));
        draft.grayUrl.clear();
        return;
    }
    draft.grayUrl = grayUrl;
}

int VYGameFileDataManager::readRequiredDefaults(const QJsonObject &defaults, RemoteConfig &draft)
{
    if (!defaults.contains(QLatin1String("resourcesBasePath"))) {
        VYEventReport::reportSelfErrorMessage("config error, basePath is null", -1);
        return -1;
    }
    draft.resourcesBasePath = defaults.value(QLatin1String("resourcesBasePath")).toString();
    if (!defaults.contains(QLatin1String("version"))) {
        VYEventReport::reportSelfErrorMessage("config error, version is null", -1);
        return -1;
    }
    draft.version = defaults.value(QLatin1String("version")).toString();
    if (!defaults.contains(QLatin1String("changelog"))) {
        VYEventReport::reportSelfErrorMessage("config error, changelog is null", -1);
        return -1;
    }
    readChangelog(defaults.value(QLatin1String("changelog")), draft);
    if (!defaults.contains(QLatin1String("resources"))) {
        VYEventReport::reportSelfErrorMessage("config error, resources is null", -1);
        return -1;
    }
    const QString resources = defaults.value(QLatin1String("resources")).toString();
    if (resources.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("config error, resources is unvalid type", -1);
        return -1;
    }
    draft.resources = resources;
    return 0;
}

void VYGameFileDataManager::readChangelog(const QJsonValue &value, RemoteConfig &draft)
{
    if (!value.isObject()) {
        VYEventReport::reportSelfErrorMessage("config error, changelog is unvalid type", -1);
        return;
    }
    const QJsonObject changelog = value.toObject();
    const QString language = s_languageSource ? s_languageSource() : systemLanguageFromDevice();
    QStringList keys;
    if (language.startsWith(QLatin1String("zh-")))
        keys = QStringList{QStringLiteral("zh-Hant"), QStringLiteral("zh-Hans")};
    else
        keys = QStringList{QStringLiteral("en")};
    for (const QString &key : keys) {
        if (changelog.contains(key)) {
            draft.changelog = changelog.value(key).toString();
            return;
        }
    }
}

void VYGameFileDataManager::readCdnList(const QJsonObject &defaults, RemoteConfig &draft)
{
    if (!defaults.contains(QLatin1String("cdnList"))) {
        VYEventReport::reportSelfErrorMessage("config error, cdnList is null", -1);
        return;
    }
    const QJsonArray cdns = defaults.value(QLatin1String("cdnList")).toArray();
    for (const QJsonValue &value : cdns) {
        const QJsonObject object = value.toObject();
        const VYCDNData cdn(&object);
        if (!isWebAddress(cdn.url)) {
            reportServerError(QStringLiteral("config error, cdn url is unvalid:%1").arg(cdn.url));
            continue;
        }
        draft.cdnList.append(cdn);
    }
}

QString VYGameFileDataManager::readExclusionModel(const QJsonObject &defaults, RemoteConfig &draft)
{
    VYGameListDiffManager::instance()->setGameIgnoreResDiffData(&defaults);
    const std::shared_ptr<const VYGameIgnoreResDiffModel> model =
        VYGameListDiffManager::instance()->getGameIgnoreResDiffModel();
    if (!model) {
        VY_LOG_I("pGameDiffModel is null !!!");
        return QString();
    }
    draft.ignoreNeedUpdateFiles = model->resourcesExcludePathNeedUpdate;
    return joinedWithCommas(draft.ignoreNeedUpdateFiles);
}

QString VYGameFileDataManager::readIgnoreDirList(const QJsonObject &defaults, RemoteConfig &draft)
{
    const bool installedOrIgnoring = VYAppInfo::instance()->isIgnoreDiffDownload()
                                     || !VYGameFileManager::instance()->getLocalGameVersion().isEmpty();
    if (!installedOrIgnoring || !defaults.contains(QLatin1String("resourcesExcludePath")))
        return QString();
    QStringList paths;
    const QJsonArray values = defaults.value(QLatin1String("resourcesExcludePath")).toArray();
    for (const QJsonValue &value : values) {
        const QString path = value.toString();
        if (!path.isNull())
            paths.append(path);
    }
    draft.ignoreDirList.append(paths);
    return joinedWithCommas(paths);
}

void VYGameFileDataManager::publishConfig(const RemoteConfig &draft)
{
    QMutexLocker locker(&m_mutex);
    m_config = draft;
}

void VYGameFileDataManager::clearConfigJsonData()
{
    QMutexLocker locker(&m_mutex);
    m_config.resourcesBasePath.clear();
    m_config.version.clear();
    m_config.changelog.clear();
    m_config.resources.clear();
    m_config.ignoreNeedUpdateFiles.clear();
    m_config.ignoreDirList.clear();
    m_config.cdnList.clear();
    VY_LOG_I("cdnList size:%d", int(m_config.cdnList.size()));
}

QString VYGameFileDataManager::getRemoteVersion()
{
    QMutexLocker locker(&m_mutex);
    return m_config.version;
}

QString VYGameFileDataManager::getResourcesBasePath()
{
    QMutexLocker locker(&m_mutex);
    return m_config.resourcesBasePath;
}

QString VYGameFileDataManager::getChangelog()
{
    QMutexLocker locker(&m_mutex);
    return m_config.changelog;
}

QString VYGameFileDataManager::getGrayUrl()
{
    QMutexLocker locker(&m_mutex);
    return m_config.grayUrl;
}

bool VYGameFileDataManager::isGraySwitchOn()
{
    QMutexLocker locker(&m_mutex);
    return m_config.bGameGraySwitch;
}

bool VYGameFileDataManager::isHashCacheCheckAccSwitchOn()
{
    QMutexLocker locker(&m_mutex);
    return m_config.bHashCacheCheckAccSwitch;
}

bool VYGameFileDataManager::isSampleHashSwitchOn()
{
    QMutexLocker locker(&m_mutex);
    return m_config.bSampleHashSwitch;
}

QList<VYCDNData> VYGameFileDataManager::getCdnList()
{
    QMutexLocker locker(&m_mutex);
    return m_config.cdnList;
}

QStringList VYGameFileDataManager::getIgnoreDirList()
{
    QMutexLocker locker(&m_mutex);
    return m_config.ignoreDirList;
}

QString VYGameFileDataManager::getFileListUrl()
{
    QMutexLocker locker(&m_mutex);
    if (m_config.cdnList.isEmpty())
        return QString();
    return m_config.cdnList.first().url + m_config.resources;
}

void VYGameFileDataManager::setCdnUrl(const QString &url)
{
    if (url.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    m_chosenCdnUrl = url;
}

QString VYGameFileDataManager::getDownloadBaseUrl()
{
    QMutexLocker locker(&m_mutex);
    if (m_chosenCdnUrl.isEmpty() || m_config.resourcesBasePath.isEmpty())
        return QString();
    return QStringLiteral("%1%2").arg(m_chosenCdnUrl, m_config.resourcesBasePath);
}

// --- Remote file list ---

int VYGameFileDataManager::setFilesJsonData(const QString &data)
{
    if (data.isEmpty())
        return -1;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        VY_LOG_E("%s", qUtf8Printable(error.errorString()));
        return -1;
    }
    QJsonObject root = document.object();
    if (!root.contains(QLatin1String("resource"))) {
        VY_LOG_E("GameFiles: resource filed Missing!!!");
        return -1;
    }
    QVariantList entries = root.value(QLatin1String("resource")).toArray().toVariantList();
    const int refused = dropUnsafeEntries(entries);
    // A list without a usable entry is refused whole and changes nothing.
    if (entries.isEmpty())
        return -1;
    QString listText = data;
    if (refused > 0) {
        // The kept text, which the version record stores, holds only accepted entries.
        root.insert(QStringLiteral("resource"), QJsonArray::fromVariantList(entries));
        listText = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
    }

    const QJsonValue sampleInfo = root.value(QLatin1String("sampleHashInfo"));
    qint64 total = 0;
    for (const QVariant &entry : qAsConst(entries))
        total += VYGameFileMode::toInt64(entry.toMap().value(QStringLiteral("size")));
    {
        QMutexLocker locker(&m_mutex);
        m_fileList.requestFilesData = listText;
        m_fileList.resources = entries;
        if (sampleInfo.isObject()) {
            const QJsonObject info = sampleInfo.toObject();
            if (info.contains(QLatin1String("sampleNum")))
                m_fileList.sampleNum = VYGameFileMode::toInt64(info.value(QLatin1String("sampleNum")).toVariant());
            if (info.contains(QLatin1String("sampleBlockMaxSize")))
                m_fileList.sampleBlockMaxSize =
                    VYGameFileMode::toInt64(info.value(QLatin1String("sampleBlockMaxSize")).toVariant());
        }
    }
    if (sampleInfo.isObject())
        VY_LOG_I("sampleNum:%lld,sampleBlockMaxSize:%lld", static_cast<long long>(getSampleNum()),
                 static_cast<long long>(getSampleBlockMaxSize()));
    else
        VY_LOG_I("GameFiles: sampleHashInfo file is emptry");

    VYGameFileManager::instance()->setRemoteTotalSize(total);
    emit remoteGameFilesTotalSizeSiganl();
    VY_LOG_I("remote gameList totalSize:%lld", static_cast<long long>(total));
    return 0;
}

int VYGameFileDataManager::dropUnsafeEntries(QVariantList &entries)
{
    int refused = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        const QVariantMap entry = it->toMap();
        // An entry without "dest" names no path; it is refused later, when it is queued.
        if (!entry.contains(QStringLiteral("dest"))
            || VYFileUtil::isSafeRemotePath(entry.value(QStringLiteral("dest")).toString())) {
            ++it;
            continue;
        }
        const QString dest = entry.value(QStringLiteral("dest")).toString();
        reportServerError(QStringLiteral("file data error, dest is unsafe:%1").arg(dest));
        it = entries.erase(it);
        ++refused;
    }
    return refused;
}

qint64 VYGameFileDataManager::getSampleNum()
{
    QMutexLocker locker(&m_mutex);
    return m_fileList.sampleNum;
}

qint64 VYGameFileDataManager::getSampleBlockMaxSize()
{
    QMutexLocker locker(&m_mutex);
    return m_fileList.sampleBlockMaxSize;
}

QVariantList VYGameFileDataManager::getRemoteResources()
{
    QMutexLocker locker(&m_mutex);
    return m_fileList.resources;
}

QString VYGameFileDataManager::getRequestFilesData()
{
    QMutexLocker locker(&m_mutex);
    return m_fileList.requestFilesData;
}

void VYGameFileDataManager::emitShowRepairBtnSignal(bool bVisible)
{
    emit showRepairBtnSignal(bVisible);
}

void VYGameFileDataManager::emitShowRepairMoveFileResultTipsDlgSignal(bool bSuccess)
{
    emit showRepairMoveFileResultTipsDlgSignal(bSuccess);
}

void VYGameFileDataManager::emitShowDiskIsEnoughAlertDlgSignal(bool bDiskEnough, int nCheckFrom)
{
    emit showDiskIsEnoughAlertDlgSignal(bDiskEnough, nCheckFrom);
}
