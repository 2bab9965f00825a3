/*
 * Drives the shared modal alert through its manager and checks what the caller gets back. An
 * accepted showDiskAlertDlg() returns only after the alert has been answered, so each test queues
 * an answer with VYModalAnswerer first, and its handler runs while that call is still on the
 * stack. The manager is a singleton that keeps its window between calls, so the tests share one
 * alert. checkDiskIsEnough() is tested without a window, against a fake free-space source and
 * sizes put into the game file manager.
 */
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/AlertDlg/VYCommonAlertManager.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestRoots.h"

#include <QtTest>

namespace {
// What the next free-space query returns; the data rows use -1 for a volume whose free space is
// unknown.
qint64 g_freeBytes = -1;
qint64 fakeFreeSpace(const QString &)
{
    return g_freeBytes;
}
}

// The shared alert: its answers, one alert at a time, and the reuse of its window.
class TstVYCommonAlert : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    // The main window asks for its documents at once: only a closed local port answers.
    const bool m_hostsAreLocal = vyPointLauncherHostsAt(m_roots, QStringLiteral("http://127.0.0.1:1"));
    VYLogCapture m_capture;

private slots:
    // Only Confirm yields 1; each other way out yields 0. The notice rows have showCancel false,
    // so they leave out the Cancel button, which is hidden there.
    void answers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("showCancel");
        QTest::addColumn<int>("result");

        QTest::newRow("Confirm") << int(VYModalAnswerer::Confirm) << true << 1;
        QTest::newRow("Cancel") << int(VYModalAnswerer::Cancel) << true << 0;
        QTest::newRow("close button") << int(VYModalAnswerer::CloseButton) << true << 0;
        QTest::newRow("Escape") << int(VYModalAnswerer::Escape) << true << 0;
        QTest::newRow("window closed") << int(VYModalAnswerer::CloseWindow) << true << 0;
        QTest::newRow("notice: Confirm") << int(VYModalAnswerer::Confirm) << false << 1;
        QTest::newRow("notice: close button") << int(VYModalAnswerer::CloseButton) << false << 0;
        QTest::newRow("notice: Escape") << int(VYModalAnswerer::Escape) << false << 0;
    }

    void answers()
    {
        QFETCH(int, answer);
        QFETCH(bool, showCancel);
        QFETCH(int, result);

        VYModalAnswerer answerer;
        // Starts as the opposite of the expected value, so the later comparison fails if the
        // handler never ran.
        bool cancelShown = !showCancel;
        answerer.answerWith([&](QWidget *modal) {
            cancelShown = !VYModalAnswerer::button(modal, "cancelButton")->isHidden();
            VYModalAnswerer::actionFor(VYModalAnswerer::Answer(answer))(modal);
        });
        QCOMPARE(VYCommonAlertManager::instance()->showDiskAlertDlg(QStringLiteral("Title"), QStringLiteral("Text"),
                                                                     showCancel),
                 result);
        QCOMPARE(cancelShown, showCancel);
        // Zero means the queued answer was really used and the call did not return by itself.
        QCOMPARE(answerer.pending(), 0);
    }

    void nestedCallIsTurnedAwayWhileTheOuterKeepsItsAnswer()
    {
        VYCommonAlertManager *manager = VYCommonAlertManager::instance();
        VYModalAnswerer answerer;
        // Neither 0, 1 nor -1, so a nested call that never ran cannot pass for one that was turned
        // away.
        int nested = 99;
        answerer.answerWith([&](QWidget *modal) {
            m_capture.clear();
            // Runs while the outer call still waits, so it returns -1 at once and leaves the outer
            // title in place.
            nested = manager->showDiskAlertDlg(QStringLiteral("Second"), QStringLiteral("dropped"), false);
            QCOMPARE(manager->alert()->title(), QStringLiteral("First"));
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        QCOMPARE(manager->showDiskAlertDlg(QStringLiteral("First"), QStringLiteral("shown"), true), 1);
        QCOMPARE(nested, -1);
        QVERIFY(m_capture.contains(QStringLiteral("bAlreadyShowDiskAlert:1"), 1));

        // The flag is free again once the outer call has returned.
        answerer.answer(VYModalAnswerer::Cancel);
        QCOMPARE(manager->showDiskAlertDlg(QStringLiteral("Third"), QStringLiteral("shown"), true), 0);
    }

    void laterCallReusesTheWindowWithItsOwnTexts()
    {
        VYCommonAlertManager *manager = VYCommonAlertManager::instance();
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::Confirm);
        manager->showDiskAlertDlg(QStringLiteral("One"), QStringLiteral("first text"), true);
        VYCommonAlert *first = manager->alert();

        answerer.answerWith([&](QWidget *modal) {
            QCOMPARE(modal, static_cast<QWidget *>(first));
            QCOMPARE(first->title(), QStringLiteral("Two"));
            QCOMPARE(first->text(), QStringLiteral("second text"));
            // The first call had Cancel visible, so a hidden button here shows that the flag is
            // applied again when the window is reused.
            QVERIFY(!first->isCancelVisible());
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        QCOMPARE(manager->showDiskAlertDlg(QStringLiteral("Two"), QStringLiteral("second text"), false), 1);
        QCOMPARE(manager->alert(), first);
        QCOMPARE(first->size(), QSize(540, 348));
        QCOMPARE(first->windowFlags() & (Qt::FramelessWindowHint | Qt::Tool), Qt::FramelessWindowHint | Qt::Tool);
    }

    void alertIsCentredOnTheMainWindow()
    {
        VYHomeWidget home;
        home.setGeometry(40, 30, 1280, 760);
        VYModalAnswerer answerer;
        QPoint shownAt;
        answerer.answerWith([&](QWidget *modal) {
            shownAt = modal->pos();
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
        });
        VYCommonAlertManager::instance()->showDiskAlertDlg(QStringLiteral("T"), QStringLiteral("M"), false);
        // Centre of the home minus half of the 540 x 348 alert: with the home at (40, 30), 40 +
        // 640 - 270 = 410 and 30 + 380 - 174 = 236.
        QCOMPARE(shownAt, QPoint(home.x() + 640 - 270, home.y() + 380 - 174));
        // home dies at the end of this function, so the manager must not keep pointing at it.
        VYUIManager::instance()->setHomeWidget(nullptr);
    }

    // With 1000 bytes in total and 300 already local, 700 are still to come. Free space must
    // exceed that: 701 passes, 700 does not. When the check cannot be made, for want of a path, a
    // folder or a reading, the answer is true.
    void diskIsEnough_data()
    {
        QTest::addColumn<QString>("folder");   // under the temporary root; "-" for none
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("enough");

        QTest::newRow("no path") << QStringLiteral("-") << qint64(0) << true;
        QTest::newRow("folder cannot be made") << QStringLiteral("missing/deeper") << qint64(0) << true;
        QTest::newRow("free space unknown") << QStringLiteral("game") << qint64(-1) << true;
        QTest::newRow("rest fits") << QStringLiteral("game") << qint64(701) << true;
        QTest::newRow("rest fills the volume") << QStringLiteral("game") << qint64(700) << false;
    }

    void diskIsEnough()
    {
        QFETCH(QString, folder);
        QFETCH(qint64, free);
        QFETCH(bool, enough);

        VYPlatformFile::setFreeSpaceSource(&fakeFreeSpace);
        g_freeBytes = free;
        VYGameFileManager::instance()->setLocalSize(1000, 300);
        const QString path = folder == QStringLiteral("-") ? QString() : m_roots.root() + QLatin1Char('/') + folder;
        QCOMPARE(VYCommonAlertManager::instance()->checkDiskIsEnough(path), enough);
        // By the time the check returns, the folder it measured must exist.
        if (folder == QStringLiteral("game"))
            QVERIFY(QFileInfo(path).isDir());
        VYPlatformFile::setFreeSpaceSource(nullptr);
    }
};

QTEST_MAIN(TstVYCommonAlert)
#include "tst_vycommonalert.moc"
