/*
 * Holds what the steps of a game update share: the remote configuration, the accepted file list,
 * the scan and download queues, and the version record kept on disk. A configuration is parsed
 * first, a file list is then stamped with its version, and checkGameFileModes() starts a scan
 * thread only while the two versions agree. The queues are filled and drained through small locked
 * calls, and the record of the last install is read to decide which excluded files stay and which
 * old files are no longer used. writeCurrentFilesConfig() then stores the accepted list with the
 * merged history for the next start. This state is guarded by m_mutex, and private helpers that
 * touch it expect the caller to hold that mutex.
 */
#include "Game/VYGameFileDataManager.h"

#include "Common/VYLog.h"
#include "Common/VYMd5.h"
#include "Common/VYSingleton.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileListFilter.h"
#include "Game/VYGameFileManager.h"
#include "Game/VYGameListDiffManager.h"
#include "Platform/VYPlatformFile.h"
#include "Platform/VYPlatformOwnFile.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "System/VYSystemDevice.h"
#include "Thread/VYGameFileCheckThread.h"
#include "Thread/VYGameFileMoveThread.h"
#include "Widget/VYUIManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace {
// A switch of a remote document is on only for the number 1.
bool isSwitchOn(const QJsonValue &value)
{
    // toInt() gives 0 for anything but a whole number, so true, "1" and 1.5 all read as off.
    return value.toInt() == 1;
}

// Remote addresses are used only when they are absolute web addresses.
bool isWebAddress(const QString &text)
{
    // An address without a scheme counts as relative and is refused here. One with another scheme,
    // such as ftp, gets through this test and fails the scheme comparison below.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void reportSelfError(const QString &message)
{
    // The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer
    // is valid for the length of the call.
    VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
}

void reportServerError(const QString &message)
{
    VYEventReport::reportServerErrorMessage(message.toUtf8().constData(), -1);
}

// The fallback of readChangelog() while no source has been set through setSystemLanguageSource().
QString systemLanguageFromDevice()
{
    return VYSystemDevice::instance()->getSystemLanguage();
}

// The last item gets a comma too: "a" and "b" give "a,b,", and an empty list gives an empty text.
// The result is used for the log line of parseConfigDocument().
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

// A null source brings back the language of the device. The source is asked when a configuration
// is parsed, so a changelog already chosen stays as it is.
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
    // The document is read into a draft: readers keep the configuration in use until
    // the draft is accepted whole, and a refused document leaves it as it was.
    RemoteConfig draft;
    {
        // The lock covers just the copy. Parsing works on the draft without it, so the getters are
        // not held up and the helpers may call other managers.
        QMutexLocker locker(&m_mutex);
        draft = m_config;
    }
    // What is not cleared here acts as the default of the new document: with the sample switch on
    // and a document that does not name it, the switch stays on.
    clearDocumentValues(draft);
    if (parseConfigDocument(data, draft) != 0)
        return -1;
    publishConfig(draft);
    return 0;
}

// Fills the draft and returns -1 at the first thing the configuration cannot do without. Problems
// in the optional parts are logged or reported, and the document is still accepted.
int VYGameFileDataManager::parseConfigDocument(const QString &data, RemoteConfig &draft)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        reportSelfError(error.errorString() + QStringLiteral(" ,config error"));
        return -1;
    }
    // A document whose root is an array gives an empty object here, so the test for "default"
    // refuses it.
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("default"))) {
        VYEventReport::reportSelfErrorMessage("config error,default is null", -1);
        return -1;
    }
    readGrayConfig(root, draft);
    if (!draft.bGameGraySwitch)
        VY_LOG_I("bGameGraySwitch:%d, %s", 0, qUtf8Printable(data));
    // Three cases: a missing switch keeps the value carried over in the draft, the number 1 turns
    // it on, and any other value turns it off.
    const QJsonValue hashSwitch = root.value(QLatin1String("hashCacheCheckAccSwitch"));
    if (hashSwitch.isUndefined())
        VY_LOG_I("hashCacheCheckAccSwitch is empty!!!");
    else
        draft.bHashCacheCheckAccSwitch = isSwitchOn(hashSwitch);

    // A "default" that is not an object becomes an empty one and is refused by the first test of
    // readRequiredDefaults().
    const QJsonObject defaults = root.value(QLatin1String("default")).toObject();
    if (readRequiredDefaults(defaults, draft) != 0)
        return -1;
    readCdnList(defaults, draft);
    const QJsonValue sampleSwitch = defaults.value(QLatin1String("sampleHashSwitch"));
    if (sampleSwitch.isUndefined())
        VY_LOG_I("config error, sampleHashSwitch is null");
    else
        draft.bSampleHashSwitch = isSwitchOn(sampleSwitch);

    // Runs after the last step that can refuse the document, because it hands data to
    // VYGameListDiffManager, outside the draft. Moved further up, a refused document could still
    // change that manager.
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

// Changes the draft only for what the document names. A switch turned off leaves the carried-over
// address in place, so a filled getGrayUrl() does not mean that gray is on; ask isGraySwitchOn()
// as well.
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
    // An empty text, which a value that is not a string also gives, passes this test without a
    // report and empties the address below.
    if (!grayUrl.isEmpty() && !isWebAddress(grayUrl)) {
        // Not a web address: the document names no usable gray address.
        reportServerError(QStringLiteral("config error, grayUrl is unvalid:%1").arg(grayUrl));
        // The draft still holds the address of the configuration in use, so returning without
        // clearing it would keep the old address alive under the new document.
        draft.grayUrl.clear();
        return;
    }
    draft.grayUrl = grayUrl;
}

// The fields are tested in a fixed order, and the first one missing is the one reported. Base
// path, version and changelog need only be present, while resources must also be a non-empty
// string because getFileListUrl() is built from it.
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
    // A changelog of the wrong type is reported but does not refuse the document; its text then
    // stays empty.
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
    // The first key present in the changelog wins, even if its text is empty. "zh-TW" looks for
    // zh-Hant and then zh-Hans, while "fr-FR", and also a bare "zh", look for en alone. With no
    // such key the text stays empty, since the draft was cleared before.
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
    // A value that is not an array reads as an empty list. Neither that nor a missing list refuses
    // the document, but getFileListUrl() then has nothing to return.
    const QJsonArray cdns = defaults.value(QLatin1String("cdnList")).toArray();
    for (const QJsonValue &value : cdns) {
        const QJsonObject object = value.toObject();
        const VYCDNData cdn(&object);
        if (!isWebAddress(cdn.url)) {
            reportServerError(QStringLiteral("config error, cdn url is unvalid:%1").arg(cdn.url));
            continue;
        }
        // The order of the document is kept, and it matters: getFileListUrl() uses the first
        // entry. If the first is refused above, the second takes its place.
        draft.cdnList.append(cdn);
    }
}

QString VYGameFileDataManager::readExclusionModel(const QJsonObject &defaults, RemoteConfig &draft)
{
    // The manager builds its model from the defaults, and the model is fetched back at once. The
    // shared pointer keeps that model alive while its paths are copied, even if another thread
    // replaces it.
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
    // With no local version and the ignore flag off, which is a first install, the list stays
    // empty. isInExcludePath() then holds for no file, so nothing is left out of the download.
    const bool installedOrIgnoring = VYAppInfo::instance()->isIgnoreDiffDownload()
                                     || !VYGameFileManager::instance()->getLocalGameVersion().isEmpty();
    if (!installedOrIgnoring || !defaults.contains(QLatin1String("resourcesExcludePath")))
        return QString();
    QStringList paths;
    const QJsonArray values = defaults.value(QLatin1String("resourcesExcludePath")).toArray();
    for (const QJsonValue &value : values) {
        if (!value.isString())
            continue;
        // Compared with the dests' plain form; an empty prefix would exclude every file.
        const QString path = VYGameFileListFilter::plainPrefix(value.toString());
        if (path.isEmpty()) {
            reportServerError(QStringLiteral("config error, resourcesExcludePath is empty:%1").arg(value.toString()));
            continue;
        }
        paths.append(path);
    }
    draft.ignoreDirList.append(paths);
    return joinedWithCommas(paths);
}

// One assignment under the lock, so a reader sees either the old configuration or the new one, not
// a mix. If the version differs, the file list in use stops being ready from this moment.
void VYGameFileDataManager::publishConfig(const RemoteConfig &draft)
{
    QMutexLocker locker(&m_mutex);
    m_config = draft;
}

// The file list itself is kept, but the configured version becomes empty, so a list accepted under
// a non-empty version no longer counts as ready and cannot be scanned.
void VYGameFileDataManager::clearConfigJsonData()
{
    QMutexLocker locker(&m_mutex);
    clearDocumentValues(m_config);
    VY_LOG_I("cdnList size:%d", int(m_config.cdnList.size()));
}

// The values each document gives anew; the switches and the gray address carry over.
void VYGameFileDataManager::clearDocumentValues(RemoteConfig &config)
{
    // Works on a private draft or on m_config. In the second case the caller holds m_mutex, since
    // nothing is locked here.
    config.resourcesBasePath.clear();
    config.version.clear();
    config.changelog.clear();
    config.resources.clear();
    config.ignoreNeedUpdateFiles.clear();
    config.ignoreDirList.clear();
    config.cdnList.clear();
}

// This and the getters below return copies made under the mutex. Each copy is consistent in
// itself, but two calls in a row may fall on either side of publishConfig().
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
    // Address and path are read under one lock, so both come from the same document. They are
    // joined without a separator, so the slash between them has to come from one of the two texts.
    if (m_config.cdnList.isEmpty())
        return QString();
    return m_config.cdnList.first().url + m_config.resources;
}

void VYGameFileDataManager::setCdnUrl(const QString &url)
{
    // An empty address is ignored, so an earlier choice stands. The choice lies outside the
    // configuration, which means that publishing or clearing a configuration does not reset it.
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
    // Both parts go in through a single arg() call. With two chained calls, an encoded slash "%2F"
    // in the first part would be taken for the marker %2 and replaced.
    return QStringLiteral("%1%2").arg(m_chosenCdnUrl, m_config.resourcesBasePath);
}

// --- Remote file list ---

int VYGameFileDataManager::setFilesJsonData(const QString &data)
{
    // An empty or unusable text returns -1 before any member is touched, so the list accepted
    // earlier stays in use.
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
    // The filter works on this list in place: from here on, entries holds what was accepted, and
    // accepted tells how many were refused, whether any were rewritten, and their total size.
    QVariantList entries = root.value(QLatin1String("resource")).toArray().toVariantList();
    const VYGameFileListFilter::Result accepted = VYGameFileListFilter::filter(entries);
    // A list without a usable entry is refused whole and changes nothing.
    if (entries.isEmpty())
        return -1;
    // A list that passes without change is kept exactly as received. If entries were refused or
    // rewritten, only "resource" is replaced below, and other fields such as sampleHashInfo go
    // into the kept text unchanged.
    QString listText = data;
    if (accepted.refused > 0 || accepted.rewritten) {
        // The kept text, which the version record stores, holds only accepted entries
        // in the form every other step uses.
        root.insert(QStringLiteral("resource"), QJsonArray::fromVariantList(VYGameFileListFilter::storedForm(entries)));
        listText = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
    }

    const QJsonValue sampleInfo = root.value(QLatin1String("sampleHashInfo"));
    const qint64 total = accepted.totalSize;
    {
        // Text, entries, version and serial change under one lock, so isFileListReady() and
        // isScannedListOf() cannot see a new list with the version or serial of the old one.
        QMutexLocker locker(&m_mutex);
        m_fileList.requestFilesData = listText;
        m_fileList.resources = entries;
        // The stamp is the version configured at this moment, not something read from the list.
        // The configuration must therefore be in place before its file list is handed in.
        m_fileList.version = m_config.version;
        m_fileList.serial = ++m_acceptedLists;
        if (sampleInfo.isObject()) {
            const QJsonObject info = sampleInfo.toObject();
            if (info.contains(QLatin1String("sampleNum")))
                m_fileList.sampleNum = VYGameFileMode::toInt64(info.value(QLatin1String("sampleNum")).toVariant());
            if (info.contains(QLatin1String("sampleBlockMaxSize")))
                m_fileList.sampleBlockMaxSize =
                    VYGameFileMode::toInt64(info.value(QLatin1String("sampleBlockMaxSize")).toVariant());
        }
    }
    // The two getters lock m_mutex themselves, so this waits until the block above has released
    // it.
    if (sampleInfo.isObject())
        VY_LOG_I("sampleNum:%lld,sampleBlockMaxSize:%lld", static_cast<long long>(getSampleNum()),
                 static_cast<long long>(getSampleBlockMaxSize()));
    else
        VY_LOG_I("GameFiles: sampleHashInfo file is emptry");

    // Done without the mutex: a slot connected directly to the signal runs inside the emit and may
    // call the getters of this class.
    VYGameFileManager::instance()->setRemoteTotalSize(total);
    emit remoteGameFilesTotalSizeSiganl();
    VY_LOG_I("remote gameList totalSize:%lld", static_cast<long long>(total));
    return 0;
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

bool VYGameFileDataManager::isFileListReady()
{
    QMutexLocker locker(&m_mutex);
    // Comparing versions makes a list go stale without being cleared: a list accepted under "1.0"
    // stops being ready when a configuration for "1.1" is published, and is ready again if "1.0"
    // comes back.
    return !m_fileList.resources.isEmpty() && m_fileList.version == m_config.version;
}

bool VYGameFileDataManager::isScannedListOf(const QString &version)
{
    QMutexLocker locker(&m_mutex);
    // Serial 0 stands for no scan yet. If list 3 was scanned and list 4 is accepted afterwards,
    // this is false until list 4 is scanned as well, even when both have the same version.
    return m_scannedListSerial != 0 && m_scannedListSerial == m_fileList.serial && m_fileList.version == version;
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

// --- Work queues of a scan and a download ---

void VYGameFileDataManager::pushMode(std::unique_ptr<VYGameFileMode> entry)
{
    QMutexLocker locker(&m_mutex);
    // checkMode(), and createEmptyFile() through it, run here with m_mutex held and so use none of
    // the methods that lock it. A false result drops the entry, which for an empty file means that
    // it was dealt with on the spot.
    if (!checkMode(entry.get()))
        return;
    // The first entry of a dest wins; a later one is dropped even if its md5 or size differs. The
    // dest is compared exactly as written.
    if (m_queues.downloadKeys.contains(entry->dest)) {
        VY_LOG_E("exist mode : %s", qUtf8Printable(entry->dest));
        return;
    }
    // Copied first, because entry is null once it has been moved into the queue.
    const QString dest = entry->dest;
    m_queues.downloadQueue.push_back(std::move(entry));
    m_queues.downloadKeys.insert(dest, dest);
}

// Hands the oldest entry over to the caller, or null when none is queued. Its key is removed with
// it, so the same dest can be queued again, for example after a failed download.
std::unique_ptr<VYGameFileMode> VYGameFileDataManager::getMode()
{
    QMutexLocker locker(&m_mutex);
    if (m_queues.downloadQueue.empty())
        return nullptr;
    std::unique_ptr<VYGameFileMode> entry = std::move(m_queues.downloadQueue.front());
    m_queues.downloadQueue.pop_front();
    if (entry && !entry->dest.isEmpty())
        m_queues.downloadKeys.remove(entry->dest);
    return entry;
}

int VYGameFileDataManager::getModeCount()
{
    int queued = 0;
    int keys = 0;
    {
        QMutexLocker locker(&m_mutex);
        queued = int(m_queues.downloadQueue.size());
        keys = int(m_queues.downloadKeys.size());
    }
    // Pushing, taking and clearing change the queue and the key set together under the lock, so
    // equal numbers are an invariant. Both are counted under one lock and reported after its
    // release.
    if (queued != keys)
        reportSelfError(QStringLiteral("get mode file number error, %1:%2").arg(queued).arg(keys));
    return queued;
}

// Empties the scan queue as well as the download queue, while clearScanModels() leaves the
// download queue alone. The sizes and the remote file set keep their values.
void VYGameFileDataManager::clearModes()
{
    QMutexLocker locker(&m_mutex);
    m_queues.downloadQueue.clear();
    m_queues.downloadKeys.clear();
    m_queues.scanQueue.clear();
}

// Unlike pushMode(), takes entries as they are, without checkMode() and without looking for
// duplicates. A null entry is left out, so null from takeScanModel() can mean just an empty queue.
void VYGameFileDataManager::addScanModel(std::unique_ptr<VYGameFileMode> entry)
{
    if (!entry)
        return;
    QMutexLocker locker(&m_mutex);
    m_queues.scanQueue.push_back(std::move(entry));
}

// Null says that nothing is queued at this moment; it does not tell whether more entries will
// follow.
std::unique_ptr<VYGameFileMode> VYGameFileDataManager::takeScanModel()
{
    QMutexLocker locker(&m_mutex);
    if (m_queues.scanQueue.empty())
        return nullptr;
    std::unique_ptr<VYGameFileMode> entry = std::move(m_queues.scanQueue.front());
    m_queues.scanQueue.pop_front();
    return entry;
}

int VYGameFileDataManager::getScanModelCount()
{
    QMutexLocker locker(&m_mutex);
    return int(m_queues.scanQueue.size());
}

void VYGameFileDataManager::clearScanModels()
{
    QMutexLocker locker(&m_mutex);
    m_queues.scanQueue.clear();
}

// Builds the set that collectUnusingFiles() compares with the version record. It has to be filled
// before readHistoryFilesConfig() runs: with an empty set, every usable entry of the record would
// be listed as no longer used. A dest added twice is kept once.
void VYGameFileDataManager::addRemoteFileDest(const QString &dest)
{
    // Kept in the plain relative form, so that "/Data/a" and "Data/a" name one file.
    const QString key = VYFileUtil::collapseSeparators(dest);
    QMutexLocker locker(&m_mutex);
    if (!m_queues.remoteGameAllFileMap.contains(key))
        m_queues.remoteGameAllFileMap.insert(key, key);
}

void VYGameFileDataManager::clearRemoteFileDests()
{
    QMutexLocker locker(&m_mutex);
    m_queues.remoteGameAllFileMap.clear();
}

// Each file is rounded down to whole KB on its own: 1023 bytes add 0 and 1536 bytes add 1, so two
// files of 1536 bytes make 2 KB, not 3. A negative size adds nothing.
void VYGameFileDataManager::addNeedDownloadSize(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_queues.needDownloadSizeKB += qMax<qint64>(bytes, 0) / 1024;
}

qint64 VYGameFileDataManager::getNeedDownloadSizeKB()
{
    QMutexLocker locker(&m_mutex);
    return m_queues.needDownloadSizeKB;
}

void VYGameFileDataManager::resetNeedDownloadSize()
{
    QMutexLocker locker(&m_mutex);
    m_queues.needDownloadSizeKB = 0;
}

void VYGameFileDataManager::resetLocalValidSize()
{
    QMutexLocker locker(&m_mutex);
    m_queues.localValidSize = 0;
}

// Counted in bytes, unlike the download size above, which is kept in KB. Zero and negative sizes
// are ignored, so the sum does not shrink except by a reset.
void VYGameFileDataManager::addLocalValidSize(qint64 bytes)
{
    if (bytes <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    m_queues.localValidSize += bytes;
}

qint64 VYGameFileDataManager::getLocalValidSize()
{
    QMutexLocker locker(&m_mutex);
    return qMax<qint64>(m_queues.localValidSize, 0);
}

bool VYGameFileDataManager::isDiskEnoughDownload(qint64 needBytes)
{
    // The volume that holds the install folder (its nearest existing parent while it
    // is not made yet); an unknown folder leaves the free space unknown.
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    const qint64 available = installDir.isEmpty() ? -1 : VYPlatformFile::bytesAvailable(installDir);
    // The reserve is taken off the free space before the comparison, which is strict: with 100
    // bytes left after the reserve, a need of 99 fits and a need of 100 does not. Free space of -1
    // means unknown and gives false.
    const qint64 left = available - kDiskReserveBytes;
    VY_LOG_I("diskAvailable size:[%lld], leftSize:[%lld]", static_cast<long long>(available),
             static_cast<long long>(left));
    return available != -1 && needBytes < left;
}

// True for an entry that can be downloaded: it has a dest, an md5 and at least one byte. False
// does not always mean a bad entry, since an entry of size 0 has its file made here as a side
// effect.
bool VYGameFileDataManager::checkMode(const VYGameFileMode *entry)
{
    if (entry && !entry->dest.isEmpty() && !entry->md5.isEmpty() && entry->size >= 1)
        return true;
    if (!entry)
        return false;
    VY_LOG_I("%s,size:%lld,md5:%s", qUtf8Printable(entry->dest), static_cast<long long>(entry->size),
             qUtf8Printable(entry->md5));
    // A negative size, or a positive one without dest or md5, ends here. Only size 0 goes on, and
    // it needs no md5.
    if (entry->size != 0)
        return false;
    // An empty file needs no download: it is made in place.
    const QString installDir = VYGameFileManager::instance()->getInstallDirectory();
    QString path;
    if (!VYFileUtil::joinRemote(installDir, entry->dest, &path)) {
        VY_LOG_I("no install path for empty file:%s", qUtf8Printable(entry->dest));
        return false;
    }
    createEmptyFile(installDir, path);
    return false;
}

void VYGameFileDataManager::createEmptyFile(const QString &installDir, const QString &path)
{
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    // A link in the way of a folder is replaced, never followed out of the install folder.
    int error = 0;
    // The cut removes the cleaned install folder and the slash after it: with "/games/vy" (9
    // characters) and the folder "/games/vy/Data/a", mid(10) gives "Data/a". For a file directly
    // in the install folder the rest is empty. It relies on path starting with that cleaned
    // folder.
    const bool folderReady =
        VYFileUtil::makeRealFolderTree(installDir, folder.mid(QDir::cleanPath(installDir).size() + 1), &error);
    VY_LOG_I("bmkPath:%d,fold:%s", folderReady ? 1 : 0, qUtf8Printable(folder));
    if (!folderReady)
        return;
    // exists() follows links and is false for a link whose target is gone, hence the second test.
    // Such a link left in place would make the open below create the file at the link's target.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (QFile::remove(path))
            VY_LOG_I("success to remove file:%s", qUtf8Printable(path));
        else
            VYFileUtil::deleteFile(path);
    }
    // ReadWrite does not cut off existing content, so the file is empty because the old one was
    // removed first, not because of this open.
    QFile file(path);
    const bool created = file.open(QIODevice::ReadWrite);
    if (created)
        file.close();
    VY_LOG_I("ret: %d,create file :%s", created ? 1 : 0, qUtf8Printable(path));
}

// --- Local version record ---

QString VYGameFileDataManager::getVersionFilePath()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_versionRecord.path.isEmpty())
            return m_versionRecord.path;
    }
    // Asked without the mutex; two threads arriving together store the same path. An empty folder
    // is not remembered, so a later call tries again.
    const QString cacheFolder = VYSystem::instance()->getCacheDirectoryPath();
    if (cacheFolder.isEmpty())
        return QString();
    QMutexLocker locker(&m_mutex);
    m_versionRecord.path = cacheFolder + QLatin1String("/version.txt");
    return m_versionRecord.path;
}

// Three outcomes: false when there is no readable record, true with a non-null parseError when it
// is damaged, and true with a null parseError when root is filled. Callers must therefore test
// parseError before they use root.
bool VYGameFileDataManager::readVersionRecord(const QString &path, QJsonObject &root, QString &parseError)
{
    QByteArray content;
    const int status = VYFileUtil::readRecord(path, VYFileUtil::kFileListRecordMaxBytes, content);
    if (status == VYPlatformOwnFile::Missing || status == VYPlatformOwnFile::Unreadable)
        return false;
    if (status != VYPlatformOwnFile::Ok) {
        // Damaged, as a record that does not parse is.
        parseError = QString::fromLatin1(VYPlatformOwnFile::statusText(status));
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty())
        parseError = error.errorString();
    else
        root = document.object();
    return true;
}

void VYGameFileDataManager::getLocalGameListCacheData()
{
    const QString path = getVersionFilePath();
    // A missing record empties the history, so isIgnoreDirDiffNeedDownload() finds no earlier
    // entry to match against. A record that is unreadable, damaged or without entries leaves the
    // history loaded before as it was.
    if (path.isEmpty() || !QFile::exists(path)) {
        {
            QMutexLocker locker(&m_mutex);
            m_versionRecord.localCachedModelList.clear();
        }
        VY_LOG_I("localCachedModelList empty!!!, local version.txt not existed!!!");
        VY_LOG_I("bIgnoreDiffDownload:%d", VYAppInfo::instance()->isIgnoreDiffDownload() ? 1 : 0);
        return;
    }
    QJsonObject root;
    QString parseError;
    if (!readVersionRecord(path, root, parseError)) {
        VY_LOG_I("fail to open file:%s", qUtf8Printable(path));
        return;
    }
    if (!parseError.isNull()) {
        const QString message = QStringLiteral("local cache gameFile error") + parseError;
        reportSelfError(message);
        VY_LOG_I("error:%s", qUtf8Printable(message));
        return;
    }
    QJsonArray list;
    // The history list is preferred because it can hold other hashes than "resource":
    // mergeHistory() keeps the earlier entry of a dest. A record without it falls back on the list
    // it was written with.
    if (root.contains(QLatin1String("history_game_list"))) {
        VY_LOG_I("local version exist, get  history_game_list");
        list = root.value(QLatin1String("history_game_list")).toArray();
    } else {
        VY_LOG_I("local version ,not contains history_game_list");
        list = root.value(QLatin1String("resource")).toArray();
    }
    if (list.isEmpty()) {
        VY_LOG_I("get local cached history_game_list resource empty");
        return;
    }
    loadHistorySampleInfo(root);
    // Built without the mutex: reading an entry may report missing fields.
    HistoryMap history = historyFrom(list);
    {
        QMutexLocker locker(&m_mutex);
        // After the swap the old entries sit in the local map and are freed when the method
        // returns, outside the lock.
        m_versionRecord.localCachedModelList.swap(history);
    }
    VY_LOG_I("bIgnoreDiffDownload:%d", VYAppInfo::instance()->isIgnoreDiffDownload() ? 1 : 0);
}

void VYGameFileDataManager::loadHistorySampleInfo(const QJsonObject &root)
{
    // Zeros are stored when the record has no sample values. They also replace values loaded
    // earlier, and they make isIgnoreDirDiffNeedDownload() use the full md5 instead of the sample
    // hash.
    qint64 sampleNum = 0;
    qint64 sampleBlockMaxSize = 0;
    const bool known = root.contains(QLatin1String("history_sampleHashInfo"));
    if (known) {
        VY_LOG_I("local version exist, get  history_sampleHashInfo");
        const QJsonObject info = root.value(QLatin1String("history_sampleHashInfo")).toObject();
        sampleNum = VYGameFileMode::toInt64(info.value(QLatin1String("sampleNum")).toVariant());
        sampleBlockMaxSize = VYGameFileMode::toInt64(info.value(QLatin1String("sampleBlockMaxSize")).toVariant());
        VY_LOG_I("history-->sampleNum:%lld,sampleBlockMaxSize:%lld", static_cast<long long>(sampleNum),
                 static_cast<long long>(sampleBlockMaxSize));
    } else {
        VY_LOG_I("local version ,not contains v,sampleNum:%lld,sampleBlockMaxSize:%lld", 0LL, 0LL);
    }
    QMutexLocker locker(&m_mutex);
    m_versionRecord.historySampleNum = sampleNum;
    m_versionRecord.historySampleBlockMaxSize = sampleBlockMaxSize;
}

VYGameFileDataManager::HistoryMap VYGameFileDataManager::historyFrom(const QJsonArray &list)
{
    HistoryMap history;
    VY_LOG_I("before check localCachedModelList size:%d,dataSize:%d", 0, int(list.size()));
    for (const QJsonValue &value : list) {
        auto entry = std::make_unique<VYGameFileMode>();
        entry->fromMap(value.toObject().toVariantMap());
        // Keyed and compared in the form the remote list's entries take.
        entry->dest = VYFileUtil::collapseSeparators(entry->dest);
        // Hashes are compared by endsWith(), which is case-sensitive: a recorded "AB12" would not
        // match a computed "ab12".
        entry->md5 = entry->md5.toLower();
        entry->sampleHash = entry->sampleHash.toLower();
        if (entry->dest.isEmpty()) {
            VY_LOG_I("exception--->model data destPath is null or empty!!!");
            continue;
        }
        // The first entry of a dest is kept and later ones are skipped. The test comes after
        // collapsing, so "/Data/a" and "Data/a" count as duplicates.
        if (history.count(entry->dest) != 0) {
            VY_LOG_I("exception, exist the same destPath in cacheModelList:%s", qUtf8Printable(entry->dest));
            continue;
        }
        const QString dest = entry->dest;
        history.emplace(dest, std::move(entry));
    }
    VY_LOG_I("after check localCachedModelList size:%d", int(history.size()));
    return history;
}

bool VYGameFileDataManager::isInExcludePath(const QString &dest)
{
    if (dest.isEmpty())
        return false;
    QMutexLocker locker(&m_mutex);
    for (const QString &prefix : qAsConst(m_config.ignoreDirList)) {
        // A plain text comparison that knows nothing of folders: the prefix "Data/a" covers
        // "Data/a/x" and also "Data/ab". The dest has to be in the same plain form as the
        // prefixes, without a leading slash.
        if (dest.startsWith(prefix))
            return true;
    }
    return false;
}

// Decides whether a file under an excluded path may stay. It is compared with the hash recorded at
// the last install, not with the one of the new remote list, so an outdated but intact file
// returns 0 and is kept. 1 means that nothing here speaks for keeping it, which includes a dest
// that is not excluded.
int VYGameFileDataManager::isIgnoreDirDiffNeedDownload(const QString &dest, qint64 size, const QString &installDir,
                                                       bool bFound, bool bCachedNeedDownload, bool bSampleHashSwitch)
{
    if (dest.isEmpty() || installDir.isEmpty() || !isInExcludePath(dest))
        return 1;
    QString localPath;
    if (!VYFileUtil::joinRemote(installDir, dest, &localPath))
        return 1;
    VYGameListDiffManager *diff = VYGameListDiffManager::instance();
    // Exclusion protects files that are there. One missing from the disk is noted as an update and
    // has to be downloaded.
    if (!QFile::exists(localPath)) {
        diff->addIgnoreNeedUpdateFile(dest, size);
        return 1;
    }
    // The history entry is copied out: the hashing below runs without the mutex, so
    // no other worker waits for it.
    QString historyMd5;
    QString historySampleHash;
    // The most a file that matches may hold: the size either list gives it.
    qint64 maxBytes = size;
    qint64 sampleNum = 0;
    qint64 sampleBlockMaxSize = 0;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_versionRecord.localCachedModelList.find(dest);
        // Without an earlier entry there is nothing to compare with, so the file gets no
        // exemption.
        if (found == m_versionRecord.localCachedModelList.end())
            return 1;
        historyMd5 = found->second->md5;
        historySampleHash = found->second->sampleHash;
        // With 100 bytes in the remote list and 120 in the history, the limit is 120. A limit of
        // 100 would stop the older, larger file from being read whole, although it is the one
        // being looked for.
        maxBytes = qMax(maxBytes, found->second->size);
        sampleNum = m_versionRecord.historySampleNum;
        sampleBlockMaxSize = m_versionRecord.historySampleBlockMaxSize;
    }
    const std::shared_ptr<const VYGameIgnoreResDiffModel> model = diff->getGameIgnoreResDiffModel();
    // These files are updated in spite of the exclusion. The dest must be equal to an entry here,
    // while the exclusion itself works by prefix. The test precedes the cached result, which
    // therefore cannot override it.
    if (model && model->resourcesExcludePathNeedUpdate.contains(dest)) {
        diff->addIgnoreNeedUpdateFile(dest, size);
        VY_LOG_I("%s :inExecludePathNeedUpdate", qUtf8Printable(dest));
        return 1;
    }
    // A result cached by an earlier scan is taken over without hashing the file again.
    if (bFound) {
        if (!bCachedNeedDownload)
            diff->addIgnoreNoNeedUpdateFile(dest);
        return bCachedNeedDownload ? 1 : 0;
    }
    bool matched = false;
    // The sample hash is used only if the switch is on, the history has such a hash and both
    // sample values are above zero. They come from the record, since the recorded hash was made
    // for that list. Otherwise the whole file is hashed.
    if (bSampleHashSwitch && !historySampleHash.isEmpty() && sampleNum > 0 && sampleBlockMaxSize > 0) {
        noteFileHashed(localPath);
        const QByteArray hash = VYMd5::sampleFileHash(localPath, maxBytes, sampleBlockMaxSize, double(sampleNum));
        // A hash that cannot be computed counts as a mismatch, as with the full md5 below, so the
        // file is downloaded rather than kept unchecked.
        if (hash.isEmpty())
            return 1;
        // The recorded hash has to be the end of the computed text, not the whole of it: a
        // computed "00ab12" matches a recorded "ab12".
        matched = QString::fromLatin1(hash).endsWith(historySampleHash);
    } else {
        noteFileHashed(localPath);
        char hash[VYMd5::kDigestTextSize];
        if (VYMd5::fileMd5(localPath, maxBytes, hash) != 0) {
            VY_LOG_I("fail to get localPath md5: %s", qUtf8Printable(localPath));
            return 1;
        }
        matched = QString::fromLatin1(hash).endsWith(historyMd5);
    }
    if (!matched)
        return 1;
    diff->addIgnoreNoNeedUpdateFile(dest);
    return 0;
}

void VYGameFileDataManager::readHistoryFilesConfig()
{
    // Locks for itself, so it is for the early returns below. Once the locker further down is
    // held, the size is read directly instead.
    const auto unusingCount = [this]() {
        QMutexLocker locker(&m_mutex);
        return int(m_versionRecord.unusingFiles.size());
    };
    const QString path = getVersionFilePath();
    if (path.isEmpty()) {
        VY_LOG_I("HistoryFileConfig Path not exit, unusingFilesNums:%d", unusingCount());
        return;
    }
    QJsonObject root;
    QString parseError;
    if (!readVersionRecord(path, root, parseError)) {
        VY_LOG_I("HistoryFileConfig failed open file, unusingFilesNums:%d", unusingCount());
        return;
    }
    if (!parseError.isNull()) {
        const QString message = QStringLiteral("local game verison file error,") + parseError;
        reportSelfError(message);
        VY_LOG_I("%s,unusingFilesNums:%d", qUtf8Printable(message), unusingCount());
        return;
    }
    if (!root.contains(QLatin1String("resource"))) {
        VYEventReport::reportSelfErrorMessage("local game verison file is unvalid", -1);
        VY_LOG_I("local game verison file is unvalid,unusingFilesNums:%d", unusingCount());
        return;
    }
    // contains() is also true for a JSON null, which would read as an empty list, so null is
    // tested on its own. On this and the other early returns the earlier list of unused files
    // stays.
    if (root.value(QLatin1String("resource")).isNull()) {
        VYEventReport::reportSelfErrorMessage("local game verison file is unvalid(resource)", -1);
        VY_LOG_I("local game verison file is unvalid,unusingFilesNums:%d", unusingCount());
        return;
    }
    // Optional, because writeCurrentFilesConfig() leaves this section out while there is no model.
    if (root.contains(QLatin1String("currentGameInfo"))) {
        const QJsonObject info = root.value(QLatin1String("currentGameInfo")).toObject();
        VYGameListInfo gameInfo;
        gameInfo.fileName = info.value(QLatin1String("fileName")).toString();
        gameInfo.md5 = info.value(QLatin1String("md5")).toString();
        gameInfo.version = info.value(QLatin1String("version")).toString();
        VY_LOG_I("localGameInfoCache--> fileName:%s, md5:%s, version:%s", qUtf8Printable(gameInfo.fileName),
                 qUtf8Printable(gameInfo.md5), qUtf8Printable(gameInfo.version));
        VYGameListDiffManager::instance()->setLocalCacheGameInfo(gameInfo);
    } else {
        VY_LOG_I("localGameInfoCache empty");
    }
    // Required even if it is empty: a record without this key ends the method before the unused
    // files are collected.
    if (!root.contains(QLatin1String("resourcesExcludePath"))) {
        VYEventReport::reportSelfErrorMessage("local game verison file is unvalid(resourcesExcludePath)", -1);
        VY_LOG_I("local game verison file is unvalid,unusingFilesNums:%d", unusingCount());
        return;
    }
    QStringList excludePaths;
    for (const QJsonValue &value : root.value(QLatin1String("resourcesExcludePath")).toArray())
        excludePaths.append(value.toString());
    VY_LOG_I("lastVersionExcludePath size:%d", int(excludePaths.size()));
    excludePaths.append(getIgnoreDirList());
    excludePaths.removeDuplicates();
    VY_LOG_I("Total ExcludePath size:%d", int(excludePaths.size()));

    // Held to the end, because collectUnusingFiles() reads the remote file set and rewrites the
    // list of unused files without locking. getIgnoreDirList(), which locks by itself, was called
    // before.
    QMutexLocker locker(&m_mutex);
    VY_LOG_I("remoteGameAllFileMapNums:%d, bIgnoreDiffDownlaod:%d", int(m_queues.remoteGameAllFileMap.size()),
             VYAppInfo::instance()->isIgnoreDiffDownload() ? 1 : 0);
    collectUnusingFiles(root.value(QLatin1String("resource")).toArray());
    VY_LOG_I("unusingFilesListNums:%d", int(m_versionRecord.unusingFiles.size()));
}

// Lists the files of the last install that the remote list no longer names: with Data/a and Data/b
// in the record and only Data/a in the remote set, the result is Data/b. It starts from an empty
// list, so a repeated call adds no duplicates.
void VYGameFileDataManager::collectUnusingFiles(const QJsonArray &resource)
{
    m_versionRecord.unusingFiles.clear();
    for (const QJsonValue &value : resource) {
        const QString dest = value.toObject().value(QLatin1String("dest")).toString();
        if (dest.isEmpty())
            continue;
        // The same form as in addRemoteFileDest(). Without it, a recorded "/Data/a" would miss the
        // key "Data/a" and a file still in use would be listed for removal.
        const QString relative = VYFileUtil::collapseSeparators(dest);
        if (m_queues.remoteGameAllFileMap.contains(relative))
            continue;
        // The move deletes these files: a path that could leave the install folder is
        // never handed out.
        if (!VYFileUtil::isSafeRelativePath(relative)) {
            VY_LOG_W("unsafe unusing file skipped:%s", qUtf8Printable(dest));
            continue;
        }
        VY_LOG_I("unusingFiles:%s", qUtf8Printable(relative));
        m_versionRecord.unusingFiles.append(relative);
    }
}

QStringList VYGameFileDataManager::getUnusingFiles()
{
    QMutexLocker locker(&m_mutex);
    return m_versionRecord.unusingFiles;
}

void VYGameFileDataManager::writeCurrentFilesConfig()
{
    const QString path = getVersionFilePath();
    if (path.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("write game file version error, path is null", -1);
        VY_LOG_I("write game file version error, path is null");
        return;
    }
    // The accepted list text is the base of the record, and the sections below are added to it.
    // Without an accepted list nothing is written and the record on disk stays.
    const QString requestFilesData = getRequestFilesData();
    if (requestFilesData.isEmpty()) {
        VY_LOG_I("m_requestFilesData is null");
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(requestFilesData.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The record on disk stays as it was.
        VY_LOG_I("write version info error");
        VYEventReport::reportSelfErrorMessage("fail to write version info", -1);
        return;
    }
    // Everything that comes from a locking getter is fetched here, before the locker further down
    // is taken.
    const QStringList ignoreDirList = getIgnoreDirList();
    const qint64 sampleNum = getSampleNum();
    const qint64 sampleBlockMaxSize = getSampleBlockMaxSize();
    const std::shared_ptr<const VYGameIgnoreResDiffModel> model =
        VYGameListDiffManager::instance()->getGameIgnoreResDiffModel();

    QJsonObject root = document.object();
    // Written even when the list is empty, since readHistoryFilesConfig() gives up on a record
    // without this key.
    root.insert(QStringLiteral("resourcesExcludePath"), QJsonArray::fromStringList(ignoreDirList));
    if (model) {
        const VYGameListInfo &current = model->currentGameInfo;
        QJsonObject info;
        info.insert(QStringLiteral("fileName"), current.fileName);
        info.insert(QStringLiteral("md5"), current.md5);
        info.insert(QStringLiteral("version"), current.version);
        root.insert(QStringLiteral("currentGameInfo"), info);
        VY_LOG_I("currentGameInfo: fileName:%s, md5:%s, version:%s", qUtf8Printable(current.fileName),
                 qUtf8Printable(current.md5), qUtf8Printable(current.version));
    }
    QJsonObject sampleInfo;
    // JSON numbers are handled as doubles, which hold whole numbers exactly up to 2^53.
    sampleInfo.insert(QStringLiteral("sampleNum"), double(sampleNum));
    sampleInfo.insert(QStringLiteral("sampleBlockMaxSize"), double(sampleBlockMaxSize));
    root.insert(QStringLiteral("history_sampleHashInfo"), sampleInfo);

    // Held from the merge until the file is written, so the history cannot change between the two
    // and two calls cannot write their records in the wrong order. It is released before anything
    // is reported.
    QMutexLocker locker(&m_mutex);
    mergeHistory(root.value(QLatin1String("resource")).toArray());
    root.insert(QStringLiteral("history_game_list"), historyArray());
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // Replaced whole: a failed write leaves the previous record in place.
    const bool written = VYFileUtil::writeFileAtomically(path, bytes);
    locker.unlock();
    VY_LOG_I("finished to write version info size:%d", written ? int(bytes.size()) : -1);
    if (!written)
        VYEventReport::reportSelfErrorMessage("fail to cache version info", -1);
}

// Makes the history name the same dests as the given list: new ones are added, known ones keep
// their entry, and the rest are dropped. The caller holds m_mutex.
void VYGameFileDataManager::mergeHistory(const QJsonArray &resource)
{
    auto &history = m_versionRecord.localCachedModelList;
    QSet<QString> listed;
    for (const QJsonValue &value : resource) {
        const QJsonObject element = value.toObject();
        const QString dest = element.value(QLatin1String("dest")).toString();
        if (dest.isEmpty())
            continue;
        // A known dest is not refreshed: if the history has md5 "11" for Data/a and the list now
        // says "22", "11" stays. That is the hash which isIgnoreDirDiffNeedDownload() compares an
        // excluded file with.
        if (history.count(dest) == 0) {
            auto entry = std::make_unique<VYGameFileMode>();
            entry->dest = dest;
            entry->md5 = element.value(QLatin1String("md5")).toString();
            entry->sampleHash = element.value(QLatin1String("sampleHash")).toString();
            entry->size = VYGameFileMode::toInt64(element.value(QLatin1String("size")).toVariant());
            history.emplace(dest, std::move(entry));
            VY_LOG_I("local not exist, remote exist,dest:%s", qUtf8Printable(dest));
        }
        listed.insert(dest);
    }
    // erase() returns the element after the one removed, so the iterator is advanced by hand only
    // for entries that stay.
    for (auto it = history.begin(); it != history.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        VY_LOG_I("remote not exist, local exist,dest:%s", qUtf8Printable(it->first));
        it = history.erase(it);
    }
}

// Read with m_mutex held. The field names are those which mergeHistory() takes from a remote list,
// so both kinds of list in the record have the same shape.
QJsonArray VYGameFileDataManager::historyArray() const
{
    // The map keeps its keys in ascending order of their UTF-16 code units.
    QJsonArray list;
    for (const auto &item : m_versionRecord.localCachedModelList) {
        const VYGameFileMode &entry = *item.second;
        QJsonObject object;
        object.insert(QStringLiteral("dest"), entry.dest);
        object.insert(QStringLiteral("md5"), entry.md5);
        object.insert(QStringLiteral("size"), double(entry.size));
        object.insert(QStringLiteral("sampleHash"), entry.sampleHash);
        list.append(object);
    }
    return list;
}

// The observer is told the path just before a file is hashed in isIgnoreDirDiffNeedDownload();
// null turns it off. A cached result causes no call, since nothing is hashed then.
void VYGameFileDataManager::setHashObserver(HashObserver observer)
{
    s_hashObserver = observer;
}

void VYGameFileDataManager::noteFileHashed(const QString &path)
{
    if (s_hashObserver)
        s_hashObserver(path);
}

// --- Download cache copies verified in this run ---

void VYGameFileDataManager::markCacheFileVerified(const QString &dest, const QString &md5)
{
    const QString key = VYFileUtil::collapseSeparators(dest);
    QMutexLocker locker(&m_mutex);
    // One md5 is kept per dest, so marking the file again with another md5 replaces the first.
    m_verifiedCacheFiles.insert(key, md5.toLower());
}

bool VYGameFileDataManager::isCacheFileVerified(const QString &dest, const QString &md5)
{
    const QString key = VYFileUtil::collapseSeparators(dest);
    QMutexLocker locker(&m_mutex);
    const auto it = m_verifiedCacheFiles.constFind(key);
    // The mark holds for one content: if the file was verified with md5 "11" and a new list asks
    // for "22", it counts as unverified. An empty md5 matches nothing, even if an empty one was
    // stored.
    return it != m_verifiedCacheFiles.constEnd() && !md5.isEmpty() && it.value() == md5.toLower();
}

void VYGameFileDataManager::clearVerifiedCacheFiles()
{
    QMutexLocker locker(&m_mutex);
    m_verifiedCacheFiles.clear();
}

// --- Scan ---

int VYGameFileDataManager::checkGameFileModes(bool bForceFullHashCheck, int checkFrom)
{
    // A scan during a move would judge files that are about to change place, so the check is
    // refused before any state is touched.
    if (VYGameFileMoveThread::isMoveUnderWay()) {
        VY_LOG_W("game files are being moved, check refused, gameCheckFrom:%d", checkFrom);
        return -1;
    }
    QVariantList files;
    QString listVersion;
    QString configVersion;
    {
        QMutexLocker locker(&m_mutex);
        listVersion = m_fileList.version;
        configVersion = m_config.version;
        // A list fetched for an earlier configuration says nothing about this version.
        if (listVersion == configVersion) {
            files = m_fileList.resources;
            // Recorded when the scan is about to start, not when it ends: isScannedListOf() can be
            // true while the scan is still running.
            if (!files.isEmpty())
                m_scannedListSerial = m_fileList.serial;
        }
    }
    // Reached both without any list and with a list of another version; the two versions in the
    // log tell the cases apart.
    if (files.isEmpty()) {
        VY_LOG_W("no file list of version:%s to check, list version:%s", qUtf8Printable(configVersion),
                 qUtf8Printable(listVersion));
        return -1;
    }
    // Marks of an earlier check are dropped, because the cached copies may have changed since.
    // This comes after the refusals, so a refused check leaves the marks alone.
    clearVerifiedCacheFiles();
    VY_LOG_I("start check local files: %d, gameCheckFrom:%d", int(files.size()), checkFrom);
    // The download manager keeps its timers in the GUI thread: it must not be made
    // first by the scan's threads.
    VYGameDownManager::instance();
    auto *checkThread = new VYGameFileCheckThread(files, bForceFullHashCheck, checkFrom);
    // Nothing refers to the thread once it has ended.
    connect(checkThread, &QThread::finished, checkThread, &QObject::deleteLater);
    VYUIManager::instance()->setGameCheckStatusFrom(checkFrom);
    // Started after deleteLater() is connected and the origin of the check is set, so even a very
    // short run finds both in place.
    checkThread->start();
    if (checkFrom == VYCheckUpdate) {
        emit showCheckingUpdateTipsSignal(true);
        auto *record = new VYTrackData(VYTrackEventId::StarterGameUpdateScanBegin,
                                       VYTrackEventId::name(VYTrackEventId::StarterGameUpdateScanBegin));
        record->addParam(QStringLiteral("samplehash_switch"),
                         isSampleHashSwitchOn() ? QStringLiteral("1") : QStringLiteral("0"));
        VYTrackReportThread::instance()->pushReportTrackData(record);
    } else {
        emit showCheckingUpdateTipsSignal(false);
    }
    VY_LOG_I("check_from_status:%d, bForceFullHashCheck:%d", checkFrom, bForceFullHashCheck ? 1 : 0);
    // 0 means that the scan has been started, not that it has finished or found the files good.
    return 0;
}
