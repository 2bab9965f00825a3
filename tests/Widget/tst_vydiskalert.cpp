/*
 * Checks when the low-disk alert measures the disk, when it appears and how worker threads ask for
 * a check. A check passes a time throttle first; then, if the alert is hidden, it reads the free
 * space and compares it with the bytes still to come plus a reserve. Time comes from VYTestClock,
 * free space from a fake source and sizes from the game file manager. The alert and its gate are
 * shared by the whole run, so a test that runs checks calls reset() first to hide the alert and
 * set both ticks.
 */
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/AlertDlg/VYDiskCheckGate.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {
std::atomic<qint64> g_freeBytes{-1};
// Only grows during the run, so tests compare it with a count taken earlier and not with a fixed
// number.
std::atomic<int> g_freeQueries{0};
QString g_measuredPath;

qint64 fakeFreeSpace(const QString &path)
{
    ++g_freeQueries;
    g_measuredPath = path;
    return g_freeBytes;
}

constexpr qint64 kReserve = VYDiskAlert::kReserveBytes;
}

// The low-disk alert: its throttle, when it shows, its message and the workers' posts.
class TstVYDiskAlert : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

    // Hides the alert because a visible one is not measured again, then sets the two ticks whose
    // difference decides whether the next check runs.
    void reset(VYTestClock &clock, quint32 lastCheck, quint32 now)
    {
        VYDiskAlert::instance()->hide();
        VYDiskCheckGate::setLastCheck(lastCheck);
        clock.setTick(now);
    }

private slots:
    void initTestCase()
    {
        VYPlatformFile::setFreeSpaceSource(&fakeFreeSpace);
        VYGameFileManager::instance()->setInstallDirectory(m_roots.root() + QStringLiteral("/game"));
    }

    // Runs ahead of the tests that show the alert, as Qt Test calls the slots in the order of
    // declaration; creating the alert must not show it.
    void windowLooksAsBuilt()
    {
        VYDiskAlert *alert = VYDiskAlert::instance();
        QVERIFY(alert->isHidden());
        QCOMPARE(alert->size(), QSize(540, 348));
        QCOMPARE(alert->windowFlags(), Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
        QCOMPARE(alert->message(), VYDiskAlert::messageFor(m_roots.root() + QStringLiteral("/game")));
    }

    // A check runs only when more than 10000 ms have passed, taken as an unsigned 32-bit
    // difference. Across the wrap, 0x2000 - 0xFFFFF000 gives 0x3000, or 12288 ms, which runs;
    // 0x1000 - 0xFFFFF000 gives 0x2000, or 8192 ms, which does not. A wider or signed subtraction
    // would break these two rows.
    void throttle_data()
    {
        QTest::addColumn<quint32>("lastCheck");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<bool>("runs");

        QTest::newRow("first check, up 10 s") << 0u << 10000u << false;
        QTest::newRow("first check, up just over 10 s") << 0u << 10001u << true;
        QTest::newRow("5 s after the last") << 50000u << 55000u << false;
        QTest::newRow("exactly 10 s after") << 50000u << 60000u << false;
        QTest::newRow("just over 10 s after") << 50000u << 60001u << true;
        QTest::newRow("over 10 s across the 32-bit wrap") << 0xFFFFF000u << 0x00002000u << true;
        QTest::newRow("under 10 s across the wrap") << 0xFFFFF000u << 0x00001000u << false;
    }

    void throttle()
    {
        QFETCH(quint32, lastCheck);
        QFETCH(quint32, now);
        QFETCH(bool, runs);

        VYTestClock clock;
        reset(clock, lastCheck, now);
        g_freeBytes = kReserve - 1;   // short of space whatever the need
        VYGameFileManager::instance()->setLocalSize(0, 0);
        VYDiskAlert::instance()->checkShowWindow();
        QCOMPARE(VYDiskAlert::instance()->isVisible(), runs);
        // A throttled check leaves the stored tick alone; moving it would let frequent callers put
        // off the next check for ever.
        QCOMPARE(VYDiskAlert::instance()->lastCheckTick(), runs ? now : lastCheck);
    }

    // The alert shows when free minus reserve is no more than total minus local. An exact fit
    // still shows it: 1000 against 1000. A negative need counts as it is: -500 against -400 shows,
    // 0 against -400 does not. An unknown free space of -1 does not show it.
    void showsWhenTheRestDoesNotFit_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("local");
        QTest::addColumn<bool>("shown");

        QTest::newRow("free space unknown") << qint64(-1) << qint64(1) << qint64(0) << false;
        QTest::newRow("less than 100 MiB left, nothing to do") << kReserve - 1 << qint64(0) << qint64(0) << true;
        QTest::newRow("need fits") << kReserve + 1000 << qint64(999) << qint64(0) << false;
        QTest::newRow("need fills the rest exactly") << kReserve + 1000 << qint64(1000) << qint64(0) << true;
        QTest::newRow("negative need, still short") << kReserve - 500 << qint64(100) << qint64(500) << true;
        QTest::newRow("negative need, room left") << kReserve << qint64(100) << qint64(500) << false;
    }

    void showsWhenTheRestDoesNotFit()
    {
        QFETCH(qint64, free);
        QFETCH(qint64, total);
        QFETCH(qint64, local);
        QFETCH(bool, shown);

        VYTestClock clock;
        reset(clock, 0, 20000);
        g_freeBytes = free;
        VYGameFileManager::instance()->setLocalSize(total, local);
        m_capture.clear();
        VYDiskAlert::instance()->checkShowWindow();
        QCOMPARE(VYDiskAlert::instance()->isVisible(), shown);
        QCOMPARE(g_measuredPath, VYGameFileManager::instance()->getInstallDirectory());
        // The log line must appear exactly when the alert does, so the rows that show nothing also
        // check its absence.
        bool logged = false;
        for (const VYLogCapture::Line &line : m_capture.lines())
            logged = logged || line.text.contains("disk not enough ,GameDir:");
        QCOMPARE(logged, shown);
    }

    void visibleWindowOnlyMovesTheThrottleAndHidesOnButtons()
    {
        VYTestClock clock;
        reset(clock, 0, 20000);
        g_freeBytes = kReserve - 1;
        VYGameFileManager::instance()->setLocalSize(0, 0);
        VYDiskAlert *alert = VYDiskAlert::instance();
        alert->checkShowWindow();
        QVERIFY(alert->isVisible());

        const int queries = g_freeQueries;
        clock.advance(20000);
        alert->checkShowWindow();
        QCOMPARE(g_freeQueries.load(), queries);   // visible: nothing measured
        QCOMPARE(alert->lastCheckTick(), 40000u);

        for (const char *name : {"confirmButton", "closeButton"}) {
            // Shown by hand in each round, since the button of the round before has hidden it.
            alert->show();
            QTest::mouseClick(alert->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
            QVERIFY(alert->isHidden());
        }
        // The last recorded tick is 40000, so 50001 is the first at which a check runs again.
        clock.advance(10001);
        alert->checkShowWindow();   // shown again at the next check that runs
        QVERIFY(alert->isVisible());
        alert->hide();
    }

    // The text before the colon names the drive; without a colon the whole folder follows the
    // message, and a null folder leaves nothing after it.
    void message_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");

        QTest::newRow("drive letter") << QStringLiteral("D:/Games/X") << QStringLiteral("D盘磁盘空间不足");
        QTest::newRow("backslashes only") << QStringLiteral("D:\\Games") << QStringLiteral("D盘磁盘空间不足");
        QTest::newRow("no colon") << QStringLiteral("/home/u/game") << QStringLiteral("磁盘空间不足:/home/u/game");
        QTest::newRow("no folder yet") << QString() << QStringLiteral("磁盘空间不足:");
    }

    void message()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QCOMPARE(VYDiskAlert::messageFor(folder), message);
    }

    void workersPostOneCheckPerWindow()
    {
        VYTestClock clock;
        // The clock stands still while the workers run, so all 20000 requests fall into one window
        // and just one of them may post.
        reset(clock, 0, 100000);
        g_freeBytes = kReserve + (qint64(1) << 40);   // plenty: the check runs, shows nothing
        VYGameFileManager::instance()->setLocalSize(0, 0);
        const int before = g_freeQueries;
        const quint64 postsBefore = VYDiskCheckGate::postCount();

        QList<QThread *> workers;
        for (int i = 0; i < 4; ++i)
            workers << QThread::create([] {
                for (int piece = 0; piece < 5000; ++piece)
                    VYDiskAlert::requestCheck();
            });
        for (QThread *worker : workers)
            worker->start();
        for (QThread *worker : workers) {
            // A QThread must have finished before it is deleted.
            QVERIFY(worker->wait(30000));
            delete worker;
        }
        // The posted check runs only when this thread's event loop turns, which QTRY_COMPARE sees
        // to while it waits.
        QTRY_COMPARE(g_freeQueries.load(), before + 1);
        QCOMPARE(VYDiskCheckGate::postCount(), postsBefore + 1);
        QCOMPARE(VYDiskAlert::instance()->lastCheckTick(), 100000u);

        VYDiskAlert::requestCheck();   // within the window: not posted
        // Tick 110001 is 10001 ms past the last check, so the next request posts and the one after
        // it is dropped.
        clock.advance(10001);
        VYDiskAlert::requestCheck();
        VYDiskAlert::requestCheck();
        QCoreApplication::processEvents();
        QCOMPARE(g_freeQueries.load(), before + 2);
        QCOMPARE(VYDiskCheckGate::postCount(), postsBefore + 2);
    }
};

QTEST_MAIN(TstVYDiskAlert)
#include "tst_vydiskalert.moc"
