#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class VYHomeWidget;
class VYRequestThread;

// The main window's two remote checks at start-up, on the GUI thread.
//
// The news check fetches the home news document, has it parsed and refills the news
// panels; a failed request or a body that does not parse is tried again after
// s_newsRetryMs, without limit.
//
// The launcher-version check fetches the launcher index from the next host in turn
// and hands it to the self-update manager; a failed request is tried again after 1,
// 2, 3, 4 and 5 retry units, then the check gives up. The index decides what the
// launcher downloads and runs, so it is fetched only from a trusted address (https,
// or plain http to this machine); another address is refused without a request and
// counts as a failed attempt.
//
// The retry timers and the result handlers end with this object.
class VYHomeStartupChecks : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxVersionRetries = 5;
    // Tests shorten them.
    static inline int s_newsRetryMs = 5000;
    static inline int s_versionRetryUnitMs = 1000;

    explicit VYHomeStartupChecks(VYHomeWidget *window);
    ~VYHomeStartupChecks() override;

    void checkNewsResourceData();
    void checkInstallerVersion();
    // Retries of the launcher index so far; never reset.
    int tryCount() const { return m_tryCount; }

private:
    using Handler = void (VYHomeStartupChecks::*)(int error, const QString &data);

    QPointer<VYRequestThread> startRequest(const QString &url, Handler handler);
    void onNewsResult(int error, const QString &data);
    void onVersionResult(int error, const QString &data);
    void onVersionParsed();
    static void sendCrashSwitch(bool crashOn, const QString &message);

    VYHomeWidget *m_window;
    int m_tryCount = 0;
    QPointer<VYRequestThread> m_newsRequest;
    QPointer<VYRequestThread> m_versionRequest;
};
