#pragma once

#include <QObject>
#include <QString>

// Fetches the documents every game check begins with: the game configuration, the
// gray configuration of a staged release and the remote file list. Each reply goes
// to its parser; the version comparison then tells the game panel what to show next.
// Lives in the GUI thread; every reply is handled there.
class VYGameRequestManager : public QObject
{
    Q_OBJECT
public:
    // The game panel's next step.
    enum VYSytle {
        VYSytleNoUpdate = 0,            // installed game current, newer, or not comparable
        VYSytleNoLocalGame = 1,         // no installed version recorded
        VYSytleDownloadAfterCheck = 2,  // sent by the panel after a scan
        VYSytleDownload = 3,            // never sent
        VYSytleUpdateAvailable = 4,     // a newer remote version exists
        VYSytleUpdateAfterCheck = 5,    // sent by the panel after a scan
        VYSytleRequestFailed = 6,       // configuration or file list failed
        VYSytleGrayRequestFailed = 7,   // gray configuration failed
    };
    Q_ENUM(VYSytle)

    static constexpr int kFirstRequestTimeoutMs = 3000;

    static VYGameRequestManager *instance();

    // 0 when the request thread has started; -1 without address or on a set-up failure.
    int requestGameConfigData();
    // 0, also when the configuration names no gray address; -1 on a set-up failure.
    int requestGrayGameConfigData();
    // 0 when the request thread has started; -1 without CDN or on a set-up failure.
    int requestGameRemoteFiles();
    void handleCheckGameFilesUpdate();
    // Checks a gray reply: json receives its "data" object, bSupportGray whether the
    // gray release applies ("code" 0). 0, or -1 for an unusable reply.
    static int getGrayGameJsonData(const QString &body, QString &json, bool &bSupportGray);
    void showGamePlacard();

signals:
    void requestCDNSytle(VYGameRequestManager::VYSytle style);
    void resumeStartupBtnStatus(bool bEnable);
    void gamePalcardAndShowRepairBtn(QString data, bool bShowRepairBtn);

private:
    template <typename> friend class VYSingleton;
    VYGameRequestManager();

    using ReplyHandler = void (VYGameRequestManager::*)(int error, const QString &data);
    // Starts a GET of url on its own request thread; timeoutMs < 0 keeps the default.
    int startGetRequest(const QString &url, ReplyHandler handler, int timeoutMs);

    void onGameConfigReply(int error, const QString &data);
    void onGrayConfigReply(int error, const QString &data);
    void onRemoteFilesReply(int error, const QString &data);

    bool m_firstConfigRequest = true;
};
