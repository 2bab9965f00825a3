/*
 * Runs two downloads for the main window, each on its own request thread whose result comes back
 * to a handler of this object. startRequest sets up the thread and its self-deletion; the handler
 * then either uses the data or arms a timer that runs the same check again. News results go to the
 * model and then to the panels of the window's column, version results to the update manager,
 * which must have taken the index before its crash switch is read.
 */
#include "Widget/Home/VYHomeStartupChecks.h"

#include "Common/VYLog.h"
#include "CrashSight/VYCrashSight.h"
#include "Game/VYGameModelManager.h"
#include "Network/VYHttpResultCode.h"
#include "Network/VYTrustedAddress.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYAppInfo.h"
#include "Thread/VYRequestThread.h"
#include "Update/VYUpdateManager.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"

#include <QTimer>

namespace {
void sendEvent(VYTrackData *record)
{
    VYTrackReportThread::instance()->pushReportTrackData(record);
}

VYTrackData *newEvent(int eventId)
{
    return new VYTrackData(eventId, VYTrackEventId::name(eventId));
}

// A request still under way when the window goes: its result has nowhere to go.
void stopRequest(VYRequestThread *request)
{
    if (!request)
        return;
    // Disconnecting first keeps the result handler and deleteLater from running on a request about
    // to be deleted here. The wait is needed because a QThread must not be destroyed while it is
    // still running.
    request->disconnect();
    request->stopRequest();
    request->wait();
    delete request;
}
}

VYHomeStartupChecks::VYHomeStartupChecks(VYHomeWidget *window)
    : QObject(window)
    , m_window(window)
{
}

VYHomeStartupChecks::~VYHomeStartupChecks()
{
    stopRequest(m_newsRequest);
    stopRequest(m_versionRequest);
}

QPointer<VYRequestThread> VYHomeStartupChecks::startRequest(const QString &url, Handler handler)
{
    auto *request = new VYRequestThread;
    connect(request, &QThread::finished, request, &QObject::deleteLater);
    connect(request, &VYRequestThread::requestFinished, this, handler);
    // A thread that was never started emits no finished signal, so the deleteLater connection
    // would not free it; it is deleted by hand.
    if (request->setGetRequest(url, nullptr) != 0) {
        delete request;
        return nullptr;
    }
    request->start(QThread::InheritPriority);
    return request;
}

void VYHomeStartupChecks::checkNewsResourceData()
{
    const QString url = VYAppInfo::instance()->getNewsMenuUrl();
    if (url.isEmpty()) {
        VY_LOG_E("null of url");
        return;
    }
    m_newsRequest = startRequest(url, &VYHomeStartupChecks::onNewsResult);
}

void VYHomeStartupChecks::onNewsResult(int error, const QString &data)
{
    VYHomeMainWidget *column = m_window->getHomeMainWidget();
    if (column)
        column->clearNews();
    // The body is parsed even when the request failed, so the panels are refilled from whatever
    // the model holds afterwards. A non-zero value in either code leads to the retry.
    const int parsed = VYGameModelManager::instance()->parseHomeNewsData(data.toUtf8());
    if (error != 0 || parsed != 0) {
        if (column)
            column->refillNews();
        VY_LOG_E("parse news Data error:%d,err:%d", error, parsed);
        VYTrackData *record = newEvent(VYTrackEventId::StarterInitFail);
        record->setCodeMessage(error, data);
        sendEvent(record);
        VY_LOG_I("failed to download NewResourceData error:%d, parseErr:%d", error, parsed);
        QTimer::singleShot(s_newsRetryMs, this, [this] {
            VY_LOG_I("retry NewsData");
            checkNewsResourceData();
        });
        return;
    }
    if (column)
        column->reloadNews();
    sendEvent(newEvent(VYTrackEventId::StarterInitEnd));
}

void VYHomeStartupChecks::checkInstallerVersion()
{
    const QString url = VYAppInfo::instance()->getSelfVersionUrl();
    if (url.isEmpty())
        return;
    if (!VYTrustedAddress::isTrusted(url)) {
        const QString message = QStringLiteral("launcher index address refused, neither https nor loopback: %1").arg(url);
        VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
        onVersionResult(VYHttpNoStatus, message);
        return;
    }
    m_versionRequest = startRequest(url, &VYHomeStartupChecks::onVersionResult);
}

void VYHomeStartupChecks::onVersionResult(int error, const QString &data)
{
    if (error != 0) {
        VY_LOG_I("failed to download RemoteVersion errCode:%d,tryCount:%d", error, m_tryCount);
        // The counter goes up before the delay is worked out: with the unit at 1000 ms the waits
        // are 1000, 2000, 3000, 4000 and 5000 ms, 15 s in all. The sixth failure finds the counter
        // at 5 and reports the switch as off.
        if (m_tryCount < kMaxVersionRetries) {
            ++m_tryCount;
            QTimer::singleShot(m_tryCount * s_versionRetryUnitMs, this, &VYHomeStartupChecks::checkInstallerVersion);
        } else {
            sendCrashSwitch(false, QStringLiteral("selfUpdate failed:") + data);
        }
        return;
    }
    // A download that succeeds but does not parse ends the check: no timer is armed and no
    // crash-switch event is sent.
    if (VYUpdateManager::instance()->addRemoteVersionData(data) != 0) {
        VY_LOG_I("failed to parse RemoteVersion : %s", qUtf8Printable(data));
        return;
    }
    onVersionParsed();
}

void VYHomeStartupChecks::onVersionParsed()
{
    VYUpdateManager *manager = VYUpdateManager::instance();
    manager->checkAnimateBgRes();
    manager->handleCheckGrayDownload();
    const bool crashOn = manager->isCrashInitOn();
    if (crashOn)
        VYCrashSight::init();
    VY_LOG_I("succeed in checkInstaller, ver:%s ,crashSwitch:%d,tryCount:%d",
             qUtf8Printable(manager->getSelectedVersion()), crashOn, m_tryCount);
    sendCrashSwitch(crashOn, QStringLiteral("selfUpdate success"));
}

void VYHomeStartupChecks::sendCrashSwitch(bool crashOn, const QString &message)
{
    VYTrackData *record = newEvent(VYTrackEventId::CrashSwitch);
    record->addParam(QStringLiteral("crash_switch_code"), crashOn ? QStringLiteral("1") : QStringLiteral("0"));
    record->addParam(QStringLiteral("crash_switch_msg"), message);
    sendEvent(record);
}
