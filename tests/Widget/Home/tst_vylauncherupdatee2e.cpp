#include "Report/VYTrackEventId.h"
#include "System/VYAppExit.h"
#include "Thread/VYUpdateCDNCheckThread.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/VYHomeWidget.h"
#include "support/VYDemoCdn.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QtTest>

#include <memory>

// The launcher's update as a user takes it, on the real window system against the
// demo CDN's content served on 127.0.0.1: the optional release is offered, Update
// downloads its installer (the demo installer) and checks it, Restart hands over to
// it with "install" and the launcher is told to quit; the demo installer records that
// it ran.
namespace {
const QString kInstallerName = QStringLiteral("VYInstall_tavi_setup.exe");

// The visible, enabled button of that name on the update prompt, or null.
QAbstractButton *promptButton(const char *name)
{
    auto *prompt = qobject_cast<VYPlacardDialog *>(QApplication::activeModalWidget());
    QAbstractButton *button = prompt ? VYModalAnswerer::button(prompt, name) : nullptr;
    return button && button->isVisible() && button->isEnabled() ? button : nullptr;
}

// The launcher's quit, observed: the code is kept, the prompt ends as it would with
// the process, and the test's wait ends.
QList<int> g_exitCodes;
QEventLoop *g_launcherRun = nullptr;
void observeExit(int exitCode)
{
    g_exitCodes << exitCode;
    if (QWidget *prompt = QApplication::activeModalWidget())
        prompt->hide();
    if (g_launcherRun)
        g_launcherRun->exit(exitCode);
}
}

class TstVYLauncherUpdateE2E : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYDemoCdnRun> m_run;
    QString m_installerRecord;

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs the real window system: ctest runs it as the _xcb test");
        m_run.reset(new VYDemoCdnRun);
        const QString error = m_run->prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        VYUpdateCDNCheckThread::s_trialMs = 500;
        m_installerRecord = m_run->roots.root() + QStringLiteral("/installer-runs.log");
        qputenv("VY_DEMO_INSTALLER_LOG", QFile::encodeName(m_installerRecord));
    }

    // Update, then Restart, clicked on the prompt: the installer is fetched whole from
    // the demo CDN, matches the index's MD5, gets its execute bit and runs with
    // "install"; the launcher is told to quit with code 0.
    void updateHandsOverToTheInstaller()
    {
        VYTrackCapture track;
        const QJsonObject release = m_run->cdn.optionalRelease();
        const QString cached = m_run->roots.cacheFolder() + '/' + kInstallerName;
        QEventLoop launcherRun;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, &launcherRun, [&launcherRun] { launcherRun.exit(99); });
        QTimer user;
        int step = 0;
        connect(&user, &QTimer::timeout, this, [&step] {
            if (QAbstractButton *button = promptButton(step == 0 ? "startButton" : "restartButton")) {
                QTest::mouseClick(button, Qt::LeftButton);
                ++step;
            }
        });

        VYAppExit::setExitFunction(&observeExit);
        g_launcherRun = &launcherRun;
        VYHomeWidget home;
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        user.start(100);
        giveUp.start(60000);
        const int exitCode = launcherRun.exec();
        g_launcherRun = nullptr;
        user.stop();

        QCOMPARE(step, 2);
        QCOMPARE(exitCode, 0);
        QCOMPARE(g_exitCodes, QList<int>{0});
        QCOMPARE(vyReadFile(cached), m_run->cdn.file(QStringLiteral("/cdn/") + release.value(QLatin1String("installer")).toString()));
        QVERIFY(QFileInfo(cached).permissions() & QFile::ExeOwner);
        QTRY_VERIFY_WITH_TIMEOUT(vyReadFile(m_installerRecord).contains(" args=install\n"), 10000);
        QCOMPARE(vyReadFile(m_installerRecord).count('\n'), 1);
        QCOMPARE(track.events(VYTrackEventId::StarterUpdateBegin).size(), 1);
        QCOMPARE(track.events(VYTrackEventId::StarterUpdateEnd).size(), 1);
        QCOMPARE(track.events(VYTrackEventId::StarterUpdateReopen).size(), 1);
    }
};

QTEST_MAIN(TstVYLauncherUpdateE2E)
#include "tst_vylauncherupdatee2e.moc"
