#include "Common/VYFileterHandle.h"
#include "Common/VYLog.h"
#include "Platform/VYSingleInstance.h"
#include "System/VYStartup.h"
#include "support/VYChildProcess.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtTest>
#include <atomic>

namespace {
// Generous limits for whole launcher processes on a busy machine; never the thing measured.
constexpr int kEventLimitMs = 120000;

// A worker that keeps logging until the process ends.
class BusyThread : public QThread
{
protected:
    void run() override
    {
        for (int i = 0;; ++i) {
            VY_LOG_I("busy %d", i);
            QThread::msleep(1);
        }
    }
};

QString g_releaseFile;

// Says where the claim stands; between the check and the claim it waits until the
// test creates the release file, so two launchers can be held in that window.
void holdInClaimWindow(VYSingleInstance::ClaimStage stage)
{
    std::fputs(stage == VYSingleInstance::ClaimStage::BeforeGuard ? "at-guard\n" : "in-window\n", stdout);
    std::fflush(stdout);
    if (stage != VYSingleInstance::ClaimStage::Checked)
        return;
    for (int waited = 0; waited < kEventLimitMs && !QFile::exists(g_releaseFile); waited += 10)
        QThread::msleep(10);
}

// Child mode: "--launcher <quitAfterMs> [<release file>]" runs the real start-up; 0
// never quits by itself. With a release file the claim waits in its window for it.
int runLauncherChild(int argc, char *argv[])
{
    vyApplyChildRoots();
    if (argc > 3) {
        g_releaseFile = QString::fromLocal8Bit(argv[3]);
        VYSingleInstance::setClaimHookForTest(&holdInClaimWindow);
    }
    const int quitAfterMs = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    return VYStartup::run(argc, argv, [quitAfterMs] {
        // Hide the window as the tray does; say so once a later start brings it back.
        QWidget *window = nullptr;
        for (QWidget *candidate : QApplication::topLevelWidgets()) {
            if (candidate->windowTitle() == QStringLiteral("Trevanis Ashmoor"))
                window = candidate;   // the main window (the tray menu is a top-level widget too)
        }
        window->hide();
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [window, poll] {
            if (!window->isVisible())
                return;
            std::fputs("restored\n", stdout);
            std::fflush(stdout);
            poll->stop();
        });
        poll->start(20);
        std::fputs("owner\n", stdout);
        std::fflush(stdout);
        (new BusyThread)->start();
        if (quitAfterMs > 0)
            QTimer::singleShot(quitAfterMs, qApp, &QCoreApplication::quit);
    });
}
}

class TstVYStartup : public QObject
{
    Q_OBJECT

private:
    // A launcher folder of its own, with a single-instance key no other test uses.
    struct LauncherRoot
    {
        QTemporaryDir dir;
        QString key = QStringLiteral("VYInstall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        LauncherRoot()
        {
            QDir().mkpath(dir.path() + QStringLiteral("/app"));
            QDir().mkpath(dir.path() + QStringLiteral("/appdata"));
            QFile ini(dir.path() + QStringLiteral("/app/VYLauncher.ini"));
            if (ini.open(QIODevice::WriteOnly))
                // Every document address points at a closed port on this machine.
                ini.write("[launcher]\nsingle_instance_key=" + key.toUtf8()
                          + "\n[hosts]\nprimary_cdn=http://127.0.0.1:1\nsecondary_cdn=http://127.0.0.1:1\n"
                            "web_cdn=http://127.0.0.1:1\nofficial_site=http://127.0.0.1:1\n"
                            "[report]\nreceiver=http://127.0.0.1:1/\n[appsflyer]\nbase_url=http://127.0.0.1:1\n");
        }
        QString path() const { return dir.path(); }
        QList<QByteArray> logLines() const
        {
            QList<QByteArray> lines;
            QDirIterator files(dir.path() + QStringLiteral("/appdata"), {QStringLiteral("*.log")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                lines += vyReadLogFile(files.next());
            return lines;
        }
        int countLog(const QByteArray &needle) const
        {
            int found = 0;
            for (const QByteArray &line : logLines())
                found += line.endsWith(needle) ? 1 : 0;
            return found;
        }
    };

    static bool waitForOutput(VYChildProcess &child, QByteArray &output, const QByteArray &wanted, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(wanted) && timer.elapsed() < timeoutMs) {
            child.process().waitForReadyRead(20);
            output += child.process().readAllStandardOutput();
        }
        return output.contains(wanted);
    }

    static bool waitForOwner(const LauncherRoot &root, qint64 pid)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kEventLimitMs) {
            if (VYSingleInstance::ownerPid(root.key) == pid)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private slots:
    void secondInstanceEndsAndLogsBeforeExit()
    {
        LauncherRoot root;
        VYChildProcess first(root.path(), {QStringLiteral("--launcher"), QStringLiteral("0")});
        QVERIFY(waitForOwner(root, first.pid()));
        QVERIFY(first.process().waitForReadyRead(kEventLimitMs));
        QVERIFY(first.process().readLine().startsWith("owner"));

        // It never quits by itself (0): it ends only because the first one runs.
        VYChildProcess second(root.path(), {QStringLiteral("--launcher"), QStringLiteral("0")});
        QCOMPARE(second.waitForExit(kEventLimitMs), 0);
        QByteArray firstOutput;
        QTRY_VERIFY((firstOutput += first.process().readAllStandardOutput()).contains("restored"));
        QVERIFY(!second.process().readAllStandardOutput().contains("owner"));
        QCOMPARE(root.countLog("] exit -> isRunning"), 1);
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    void killedInstanceDoesNotBlockNextStart()
    {
        LauncherRoot root;
        {
            VYChildProcess killed(root.path(), {QStringLiteral("--launcher"), QStringLiteral("0")});
            QVERIFY(waitForOwner(root, killed.pid()));
            killed.kill();
        }
        VYChildProcess next(root.path(), {QStringLiteral("--launcher"), QStringLiteral("1500")});
        QVERIFY(waitForOwner(root, next.pid()));
        QCOMPARE(next.waitForExit(kEventLimitMs), 0);
        QVERIFY(next.process().readAllStandardOutput().contains("owner"));
        QCOMPARE(root.countLog("] exit -> isRunning"), 0);
    }

    void quitEndsWithZeroWhileThreadsRun()
    {
        LauncherRoot root;
        VYChildProcess launcher(root.path(), {QStringLiteral("--launcher"), QStringLiteral("300")});
        QCOMPARE(launcher.waitForExit(kEventLimitMs), 0);
        QVERIFY(launcher.process().readAllStandardOutput().contains("owner"));
        // The segment went with the process: a new start owns it again.
        QCOMPARE(VYSingleInstance::ownerPid(root.key), qint64(0));
    }

    // The first launcher is held between its check and its claim while the second
    // starts: the second must wait for the first's claim, not check at the same time.
    void launchersStartedTogetherNeverBothRun()
    {
        LauncherRoot root;
        const QString release = root.path() + QStringLiteral("/release");
        const QStringList arguments{QStringLiteral("--launcher"), QStringLiteral("2500"), release};
        VYChildProcess a(root.path(), arguments);
        QByteArray aOutput;
        QVERIFY(waitForOutput(a, aOutput, "in-window", kEventLimitMs));
        VYChildProcess b(root.path(), arguments);
        QByteArray bOutput;
        QVERIFY(waitForOutput(b, bOutput, "at-guard", kEventLimitMs));
        // Unguarded, the second is in the window within microseconds; guarded it waits.
        waitForOutput(b, bOutput, "in-window", 1000);
        QFile(release).open(QIODevice::WriteOnly);

        QCOMPARE(a.waitForExit(kEventLimitMs), 0);
        QCOMPARE(b.waitForExit(kEventLimitMs), 0);
        aOutput += a.process().readAllStandardOutput();
        bOutput += b.process().readAllStandardOutput();
        QCOMPARE(int(aOutput.contains("owner")) + int(bOutput.contains("owner")), 1);
        QVERIFY(aOutput.contains("owner"));
        QCOMPARE(root.countLog("] exit -> isRunning"), 1);
    }

    void filterConsumesOnlyAccessibilityRequests_data()
    {
        QTest::addColumn<QByteArray>("eventType");
        QTest::addColumn<unsigned>("messageNumber");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("get object") << QByteArray("windows_generic_MSG") << 0x003Du << true;
        QTest::newRow("paint") << QByteArray("windows_generic_MSG") << 0x000Fu << false;
        QTest::newRow("x11 event") << QByteArray("xcb_generic_event_t") << 0x003Du << false;
    }

    void filterConsumesOnlyAccessibilityRequests()
    {
        QFETCH(QByteArray, eventType);
        QFETCH(unsigned, messageNumber);
        QFETCH(bool, consumed);
        struct
        {
            void *window;
            unsigned message;
        } message {nullptr, messageNumber};
        VYFileterHandle filter;
        long result = 0;
        QCOMPARE(filter.nativeEventFilter(eventType, &message, &result), consumed);
        QVERIFY(!filter.nativeEventFilter(eventType, nullptr, &result));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--launcher") == 0)
        return runLauncherChild(argc, argv);
    QCoreApplication application(argc, argv);
    TstVYStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vystartup.moc"
