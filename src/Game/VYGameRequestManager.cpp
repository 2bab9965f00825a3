/*
 * Runs the chain of requests that precedes a game check: configuration, gray configuration when
 * its switch is on, version comparison, file list. Every GET has a thread of its own, and its
 * reply handler, called on this object, starts the next step. The parsed documents rest in
 * VYGameFileDataManager, where later steps find their addresses and versions, so a step must not
 * run before the reply it depends on has been stored. The panel learns the outcome through
 * signals.
 */
#include "Game/VYGameRequestManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Game/VYGameFileManager.h"
#include "Report/VYEventReport.h"
#include "System/VYAppInfo.h"
#include "System/VYSystemDevice.h"
#include "Thread/VYRequestThread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <new>

VYGameRequestManager *VYGameRequestManager::instance()
{
    return VYSingleton<VYGameRequestManager>::instance();
}

VYGameRequestManager::VYGameRequestManager()
{
    // Queued connections look the argument type up by name, so this text has to match the spelling
    // in the signal's declaration.
    qRegisterMetaType<VYGameRequestManager::VYSytle>("VYGameRequestManager::VYSytle");
}

int VYGameRequestManager::startGetRequest(const QString &url, ReplyHandler handler, int timeoutMs)
{
    VYRequestThread *thread = new (std::nothrow) VYRequestThread;
    if (!thread)
        return -1;
    // Connected before the start, so that even a very short run is cleaned up. The thread object
    // then deletes itself, and no pointer to it needs keeping.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Passing this as context makes the handler run in the manager's thread rather than in the
    // request thread, and drops the connection if the manager goes first.
    connect(thread, &VYRequestThread::requestFinished, this,
            [this, handler](int error, const QString &data) { (this->*handler)(error, data); });
    if (timeoutMs >= 0)
        thread->setTimeout(timeoutMs);
    // A thread that never starts never emits finished, so it has to be deleted by hand here.
    if (thread->setGetRequest(url, nullptr) != 0) {
        delete thread;
        return -1;
    }
    thread->start();
    return 0;
}

// --- Game configuration ---

int VYGameRequestManager::requestGameConfigData()
{
    const QString url = VYAppInfo::instance()->getGameResourceUrl();
    if (url.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("game config url is null", -1);
        return -1;
    }
    // The short time-out holds for one request only: the first call passes 3000, later ones pass
    // -1 and keep the thread's default. A call that fails for want of an address returns earlier
    // and does not use the first request up.
    const int timeoutMs = m_firstConfigRequest ? kFirstRequestTimeoutMs : -1;
    m_firstConfigRequest = false;
    return startGetRequest(url, &VYGameRequestManager::onGameConfigReply, timeoutMs);
}

void VYGameRequestManager::onGameConfigReply(int error, const QString &data)
{
    // Sent before the result is examined, so the start button comes back after a failed request
    // too.
    emit resumeStartupBtnStatus(true);
    VY_LOG_I("request GameConfigData error:%d", error);
    // The body is parsed only when the request succeeded. Once it is stored, the switch, the gray
    // address and the versions read below come from this configuration.
    if (error != 0 || VYGameFileDataManager::instance()->setConfigJsonData(data) != 0) {
        emit requestCDNSytle(VYSytleRequestFailed);
        return;
    }
    if (VYGameFileDataManager::instance()->isGraySwitchOn())
        requestGrayGameConfigData();
    else
        handleCheckGameFilesUpdate();
}

// --- Gray configuration ---

int VYGameRequestManager::requestGrayGameConfigData()
{
    const QString grayUrl = VYGameFileDataManager::instance()->getGrayUrl();
    if (!grayUrl.isEmpty()) {
        VYAppInfo *info = VYAppInfo::instance();
        // One arg call fills in all five values together, so a percent sign with a digit inside
        // the address is not mistaken for a place marker.
        const QString url = QStringLiteral("%1?deviceId=%2&gameId=%3&appId=%4&identify=%5")
                                .arg(grayUrl, VYSystemDevice::instance()->getDid(), info->getGameId(),
                                     QString::number(info->getAppId()), QStringLiteral("game"));
        if (startGetRequest(url, &VYGameRequestManager::onGrayConfigReply, -1) != 0)
            return -1;
        VY_LOG_I("start to request GrayGameList: %s", qUtf8Printable(url));
    }
    VY_LOG_I("grayUrl:%s", qUtf8Printable(grayUrl));
    return 0;
}

void VYGameRequestManager::onGrayConfigReply(int error, const QString &data)
{
    VY_LOG_I("gameGray error:%d", error);
    if (error != 0) {
        emit requestCDNSytle(VYSytleGrayRequestFailed);
        return;
    }
    // Stays false when the reply cannot be parsed or has no "code". The check then goes on with
    // the configuration already stored, just as for a device outside the gray release.
    bool bSupportGray = false;
    QString json;
    getGrayGameJsonData(data, json, bSupportGray);
    VY_LOG_I("bSupportGray:%d", bSupportGray ? 1 : 0);
    if (bSupportGray) {
        const int result = VYGameFileDataManager::instance()->setConfigJsonData(json);
        VY_LOG_I("parse grayRootJsonData:%d", result);
        if (result != 0) {
            emit requestCDNSytle(VYSytleGrayRequestFailed);
            return;
        }
    }
    handleCheckGameFilesUpdate();
}

// The flag is set as soon as "code" is read, before "data" and "default" are checked; json is
// written last. A return of -1 can therefore come with a flag already set and json untouched.
int VYGameRequestManager::getGrayGameJsonData(const QString &body, QString &json, bool &bSupportGray)
{
    if (body.isEmpty())
        return -1;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        const QString message = error.errorString() + QStringLiteral(" ,GrayModel config error");
        VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
        return -1;
    }
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("code")))
        return -1;
    const int code = root.value(QLatin1String("code")).toInt();
    bSupportGray = code == 0;
    VY_LOG_I("gray code:%d", code);
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!data.isObject()) {
        VYEventReport::reportSelfErrorMessage("gray config error, data is null or not obj", -1);
        return -1;
    }
    const QJsonObject config = data.toObject();
    if (!config.value(QLatin1String("default")).isObject()) {
        VYEventReport::reportSelfErrorMessage("gray config error, default is null or not obj", -1);
        return -1;
    }
    // The inner object becomes a document of its own, because setConfigJsonData takes text and the
    // gray configuration replaces the ordinary one through that same parser.
    json = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
    return 0;
}

// --- Version comparison and file list ---

void VYGameRequestManager::handleCheckGameFilesUpdate()
{
    const QString localVersion = VYGameFileManager::instance()->getLocalGameVersion();
    VYGameFileDataManager *data = VYGameFileDataManager::instance();
    const QString remoteVersion = data->getRemoteVersion();
    VY_LOG_I("localVersion:%s,remoteVersion:%s", qUtf8Printable(localVersion), qUtf8Printable(remoteVersion));
    // Told of the remote version before any style signal goes out, whichever branch follows.
    VYGameFileCheckCachedManager::instance()->checkHashCacheAccSwitchAndIsCrossVersion(
        remoteVersion, data->isHashCacheCheckAccSwitchOn());

    if (localVersion.isEmpty()) {
        VY_LOG_I("local GameVersion empty,need download");
        emit requestCDNSytle(VYSytleNoLocalGame);
    } else {
        // Stays -1 when there is no remote version to compare, the same value that compareVersion
        // gives for a version it cannot parse. Both cases end as VYSytleNoUpdate.
        int compareResult = -1;
        bool bNeedUpdate = false;
        if (!remoteVersion.isEmpty()) {
            compareResult = VYGameFileHelper::compareVersion(localVersion, remoteVersion);
            // Only the result 2 announces an update. The flag then keeps the second emit below
            // from following it, so the panel gets one style per comparison.
            if (compareResult == 2) {
                bNeedUpdate = true;
                VY_LOG_I("version is the diff :%s", qUtf8Printable(remoteVersion));
                emit requestCDNSytle(VYSytleUpdateAvailable);
            } else if (compareResult == -1) {
                VY_LOG_I("fail to parse versionInfo:%s", qUtf8Printable(localVersion));
            }
        }
        VY_LOG_I("nCompareResult:%d,bNeedUpdate:%d,curVersion:%s,remoteVersion:%s", compareResult,
                 bNeedUpdate ? 1 : 0, qUtf8Printable(localVersion), qUtf8Printable(remoteVersion));
        if (!bNeedUpdate)
            emit requestCDNSytle(VYSytleNoUpdate);
    }
    // Needed in all branches, also without an installed game or an update.
    requestGameRemoteFiles();
}

int VYGameRequestManager::requestGameRemoteFiles()
{
    const QString url = VYGameFileDataManager::instance()->getFileListUrl();
    if (url.isEmpty()) {
        VYEventReport::reportSelfErrorMessage("game cdn url is null", -1);
        return -1;
    }
    return startGetRequest(url, &VYGameRequestManager::onRemoteFilesReply, -1);
}

void VYGameRequestManager::onRemoteFilesReply(int error, const QString &data)
{
    // A failure here reaches the panel after the style of the version comparison, so
    // VYSytleUpdateAvailable may be followed by VYSytleRequestFailed.
    if (error != 0 || VYGameFileDataManager::instance()->setFilesJsonData(data) != 0) {
        emit requestCDNSytle(VYSytleRequestFailed);
        return;
    }
    showGamePlacard();
    VY_LOG_I("first show StartGame");
}

// The repair button is held back on a first install. The changelog comes from the stored
// configuration, so one must have been parsed before.
void VYGameRequestManager::showGamePlacard()
{
    emit gamePalcardAndShowRepairBtn(VYGameFileDataManager::instance()->getChangelog(),
                                     !VYAppInfo::instance()->isFirstInstall());
}
