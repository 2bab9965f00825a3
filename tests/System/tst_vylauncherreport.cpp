/*
 * Runs the real launcher as a child process and waits for its start-up event to arrive at an HTTP
 * server owned by the test. The test lays out a temporary root with the companion program and an
 * ini file that names the server, then starts this same executable with "--launcher". It polls the
 * received requests for the event, compares the id header and the fields, and finally ends both
 * processes. The server must listen before the ini file is written, since its address goes into
 * it.
 */
#include "Platform/VYPlatformProcessList.h"
#include "System/VYStartup.h"
#include "support/VYChildProcess.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {
// Child mode: "--launcher" runs the real start-up until the test ends it.
int runLauncherChild(int argc, char *argv[])
{
    // The roots must be in place before start-up begins, or the child would not work in the test's
    // folders.
    vyApplyChildRoots();
    return VYStartup::run(argc, argv);
}
}

// The launcher hands its start-up event to the companion it starts, which posts it to
// the receiver named in the deployment settings.
class TstVYLauncherReport : public QObject
{
    Q_OBJECT

    // What the launcher and its companion wrote, for a failure's message.
    static void dumpLogs(const QString &root)
    {
        // The launcher's logs may lie in subfolders and go through vyReadLogFile; the companion's
        // log is read as it is.
        QDirIterator launcherLogs(root + QStringLiteral("/appdata"), {QStringLiteral("*.log")}, QDir::Files,
                                  QDirIterator::Subdirectories);
        while (launcherLogs.hasNext()) {
            for (const QByteArray &line : vyReadLogFile(launcherLogs.next()))
                qWarning("launcher: %s", line.constData());
        }
        QFile companionLog(root + QStringLiteral("/app/VYInstallExternal.log"));
        if (companionLog.open(QIODevice::ReadOnly))
            qWarning("companion: %s", companionLog.readAll().constData());
    }

private slots:
    void startUpEventReachesTheReceiverThroughTheCompanion()
    {
        VYTestHttpServer receiver;
        QVERIFY(receiver.isListening());
        QTemporaryDir root;
        const QString app = root.path() + QStringLiteral("/app");
        QVERIFY(QDir().mkpath(app));
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/appdata")));
        const QString companion = app + QStringLiteral("/VYInstallExternal.exe");
        // A copy of its own lets the process search at the end find this test's companion by its
        // path, and not one started from elsewhere.
        QVERIFY(QFile::copy(QStringLiteral(VY_BIN_DIR "/VYInstallExternal.exe"), companion));
        QFile ini(app + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The new UUID gives each run its own instance key, so it can't match that of a launcher
        // already running. The app_id is the value expected later in the X-Report-Id header.
        ini.write("[launcher]\nsingle_instance_key=VYInstall-test-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
                  + "\n[report]\nreceiver=" + receiver.url(QStringLiteral("/report/")).toUtf8()
                  + "\napp_id=0123456789abcdef0123456789abcdef\n");
        // Closing writes out the buffered text; the child could otherwise read an incomplete file.
        ini.close();

        // The companion ends with the launcher.
        VYChildProcess launcher(root.path(), {QStringLiteral("--launcher")});

        QJsonObject startEvent;
        QByteArray reportId;
        // Goes through the received requests from the start on each call and fills reportId and
        // startEvent at the first match. A body that isn't JSON gives an empty object, whose
        // event_id reads as 0, so it is passed over.
        const auto findStartEvent = [&] {
            for (const VYTestHttpServer::Request &request : receiver.requests(QStringLiteral("/report/"))) {
                const QJsonObject record = QJsonDocument::fromJson(request.body).object();
                if (request.method == "POST" && record.value("event_id").toInt() == 10006) {
                    reportId = request.header("X-Report-Id");
                    startEvent = record;
                    return true;
                }
            }
            return false;
        };
        QElapsedTimer waited;
        waited.start();
        // Looks again about every 50 ms for up to 30 seconds; qWait keeps this process's event
        // loop running in between.
        while (!findStartEvent() && waited.elapsed() < 30000)
            QTest::qWait(50);
        // The logs must be printed before the check, because a failing QVERIFY leaves the function
        // at once.
        if (startEvent.isEmpty())
            dumpLogs(root.path());
        QVERIFY(!startEvent.isEmpty());
        QCOMPARE(reportId, QByteArray("0123456789abcdef0123456789abcdef"));
        QCOMPARE(startEvent.value("event_name").toString(), QStringLiteral("starter_init_begin"));
        QVERIFY(startEvent.value("event_time_ms").isDouble());

        // The launcher goes first, so that it can't start the companion again while the loop below
        // ends it.
        launcher.kill();
        for (qint64 pid : VYPlatformProcessList::pidsOfExecutable(companion)) {
            int error = 0;
            VYPlatformProcessList::terminate(pid, error);
        }
        // Waits until the companion is gone before root is destroyed and its folder removed.
        QTRY_VERIFY(VYPlatformProcessList::pidsOfExecutable(companion).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // The child branch comes before the QCoreApplication below, so start-up runs without the
    // test's application object.
    if (argc > 1 && qstrcmp(argv[1], "--launcher") == 0)
        return runLauncherChild(argc, argv);
    QCoreApplication application(argc, argv);
    TstVYLauncherReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vylauncherreport.moc"
