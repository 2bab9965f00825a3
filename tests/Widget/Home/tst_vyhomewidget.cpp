/*
 * Drives a real launcher main window with synthetic mouse events, tray signals and scripted dialog
 * answers, then checks window state, questions shown, tracked event ids and quits. main either
 * runs the tests or, started with --second-launch, plays a second launcher process that one test
 * spawns as a child. initTestCase writes the settings file and installs the quit and tray
 * callbacks before a window is built, and init resets the shared singletons and globals ahead of
 * each test. Each test then builds its own window on the stack, triggers an action and reads back
 * the recorded quits, tracking records and log lines. Quits are recorded instead of carried out,
 * so the process survives them.
 */
#include "Common/VYCommonUtil.h"
#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYSingleInstance.h"
#include "System/VYAppInfo.h"
#include "System/VYLauncherSetting.h"
#include "System/VYlanguageManager.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYExtentdWidget.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHomeClosePolicy.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeStartupChecks.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Setting/VYSettingDialog.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"
#include "support/VYChildProcess.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {
// Every call of the quit seam: its exit code and when it came.
struct QuitCall
{
    int code;
    // Milliseconds since g_sinceTrigger was last started, so a test that checks this value must
    // start the timer just before its trigger.
    qint64 atMs;
};
// Filled by recordQuit and emptied by init. Tests that expect a delayed quit wait for it here,
// which also keeps it from landing in the next test's list.
QList<QuitCall> g_quits;
QElapsedTimer g_sinceTrigger;

// Installed as the close policy's quit function. It returns normally, so the event loop goes on
// and the test can look at the exit code and the delay.
void recordQuit(int code)
{
    g_quits.append({code, g_sinceTrigger.elapsed()});
}

// What trayShown reports to the close policy. init sets it back to true; the tests for a desktop
// without a tray clear it before they build their window.
bool g_trayShown = true;
bool trayShown()
{
    return g_trayShown;
}

// Passed to setCompositingSource to make the window believe that no compositing manager runs.
bool notCompositing()
{
    return false;
}

// Child mode "--second-launch <key>": a later launcher's start, which finds the owner
// of the key and asks it, over its socket, to bring its window forward.
int runSecondLaunch(char *argv[])
{
    // Qt keeps a reference to this variable, so it has to outlive the application object. The
    // value 1 hides the mode switch and the key from Qt's own argument handling.
    int argc = 1;
    QCoreApplication application(argc, argv);
    // The exit code carries the result back to the parent test: 0 when claimOrActivate returned
    // true, 1 otherwise. main has already checked that argv[2] exists.
    return VYSingleInstance::claimOrActivate(QString::fromUtf8(argv[2])) ? 0 : 1;
}

// The test server files its documents and counts its requests by path, so the host part of the
// configured news address is dropped.
QString newsPath()
{
    return QUrl(VYAppInfo::instance()->getNewsMenuUrl()).path();
}

// One category with one article; no banner.
QByteArray newsDocument()
{
    // Written with single quotes to stay readable. The article's articleType of 1 equals the
    // category's contentId of 1, which places the article in that category.
    QByteArray text = "{'picture': [], 'articleType': [{'contentLabel': 'News', 'contentId': 1}], "
                      "'article': [{'articleTitle': 'n1', 'startTime': '2026-12-01 10:00:00', 'articleId': 11, "
                      "'articleType': 1}]}";
    // JSON needs double quotes. Every single quote is swapped, so a text in this document must not
    // contain an apostrophe.
    return text.replace('\'', '"');
}

// Expected while the status is 1 (moving), from the close button and from the tray alike.
QString installingQuestion()
{
    return QStringLiteral("Exit launcher will stop installing, do you wish to exit now?");
}
// Expected for downloading and checking, and also for a repair when the exit comes from the tray.
QString downloadingQuestion()
{
    return QStringLiteral("Exit launcher will stop downloading, do you wish to exit now?");
}
// Expected for a repair when the exit comes from the close button; the tray asks the downloading
// question in that state.
QString repairingQuestion()
{
    return QStringLiteral("We are fixing the Game Client. Closing the current session will interrupt the fixing "
                          "process. Proceed to close?");
}

// What a modal showed when it was answered.
struct SeenModal
{
    QStringList texts;
    QPoint pos;
    // Stays false both when the modal has no cancelButton and when that button is hidden.
    bool cancelVisible = false;
};

// Searches the whole widget tree below the modal, hidden labels included, and skips empty ones.
// The callers look for a text with contains and don't rely on its position.
QStringList labelTexts(QWidget *modal)
{
    QStringList texts;
    const QList<QLabel *> labels = modal->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// Answers the next modal and keeps what it showed.
void answerAndRecord(VYModalAnswerer &answerer, VYModalAnswerer::Answer answer, QList<SeenModal> &seen)
{
    // The lambda runs later, when a modal opens. The answer is therefore copied, while seen is
    // held by reference and must live until the modal has been answered.
    answerer.answerWith([answer, &seen](QWidget *modal) {
        QAbstractButton *cancel = VYModalAnswerer::button(modal, "cancelButton");
        // Recorded before the answer is given, because answering may close the modal and change
        // what is visible.
        seen.append({labelTexts(modal), modal->pos(), cancel && cancel->isVisible()});
        VYModalAnswerer::actionFor(answer)(modal);
    });
}

// The position is given in the target's coordinates and the global one is worked out from where
// the target is now. For a move, button is Qt::NoButton and held tells which buttons are down.
QMouseEvent mouseEvent(QEvent::Type type, QWidget *target, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    return QMouseEvent(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
}

// Delivery is synchronous: the handlers have run when this returns, so a caller can compare the
// window position on its next line.
void sendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event = mouseEvent(type, target, local, button, held);
    QApplication::sendEvent(target, &event);
}

// The tracking event ids pushed, in order, out of those a test looks at.
QList<int> eventIds(const VYTrackCapture &capture, const QList<int> &watched)
{
    // Repeated ids are kept, so a test can check how often an event was pushed as well as the
    // order. A record without a numeric event_id counts as 0, which the tests don't watch.
    QList<int> ids;
    for (const VYTrackCapture::Record &record : capture.records()) {
        const int id = record.object().value(QStringLiteral("event_id")).toInt();
        if (watched.contains(id))
            ids.append(id);
    }
    return ids;
}
}

// Qt Test runs the private slots in the order they are declared, with init before each test and
// each data row. The singletons live on between tests, so a test that changes a setting init
// doesn't reset has to put it back itself.
class TstVYHomeWidget : public QObject
{
    Q_OBJECT

    // A key of this test's own: the launchers of other tests never answer it.
    static QString singleInstanceKey()
    {
        // The process id keeps test runs going on at the same time apart. The child started for a
        // second launch has another id and would build another key, so it gets this one on its
        // command line.
        return QStringLiteral("VYInstall-test-homewidget-%1").arg(QCoreApplication::applicationPid());
    }

    // Declared first and so destroyed last: the directories outlive the server and the captures
    // below.
    VYTestRoots m_roots;
    VYTestHttpServer m_server;   // the game configuration is asked for here (and not found)
    VYLogCapture m_capture;
    VYTrackCapture m_tracks;

    // A shown main window of its own; the registration goes with it.
    struct Window
    {
        VYHomeWidget home;
        // The window gets its position before it is shown, so it doesn't appear elsewhere first
        // and then jump.
        Window()
        {
            home.move(120, 80);
            home.show();
        }
        // The destructor body runs before the member home is destroyed, so the manager doesn't
        // keep a pointer to a window that is gone.
        ~Window() { VYUIManager::instance()->setHomeWidget(nullptr); }
    };

private slots:
    void initTestCase()
    {
        QFile ini(m_roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray host = m_server.url(QString()).toUtf8();
        // The three host entries point at the local server, so requests built from them stay on
        // this machine. The key makes this process the owner that the child of the second-launch
        // test will find.
        ini.write("[launcher]\nsingle_instance_key=" + singleInstanceKey().toUtf8() + "\n[hosts]\nprimary_cdn=" + host
                  + "\nsecondary_cdn=" + host + "\nweb_cdn=" + host + "\n");
        // Closing flushes the text to disk, so whoever reads the settings from here on sees the
        // whole file.
        ini.close();
        VYlanguageManager::instance()->installTranslator();
        // Both callbacks are set before the first window exists and stay in place for the whole
        // run; tests vary the tray answer through g_trayShown, not by swapping the function.
        VYHomeClosePolicy::setQuitFunction(&recordQuit);
        VYHomeClosePolicy::setTrayAvailableSource(&trayShown);
        // This process is the running launcher: later starts ask it for its window.
        QVERIFY(!VYLauncherSetting::instance()->isRunning());
    }

    void cleanupTestCase()
    {
        // Gives up the single-instance key that the isRunning call in initTestCase claimed.
        VYSingleInstance::release();
    }

    void init()
    {
        g_quits.clear();
        m_tracks.clear();
        m_capture.clear();
        // Idle, on the folder page, with "exit" chosen: in this state the close button quits
        // without a question. Tests change from here what they need.
        VYUIManager::instance()->setGameStatus(VYGameIdle);
        VYUIManager::instance()->setCurrentPage(VYPageChooseFolder);
        VYLauncherSetting::instance()->setExit(true);
        // closeAndTrayExit lowers the delay to 50 ms, and the test of the one-second quit relies
        // on finding 1000 here.
        VYHomeClosePolicy::s_quitDelayMs = 1000;
        g_trayShown = true;
    }

    void constructionBuildsTheWindowAndRegistersLast()
    {
        // Also shows that nothing is registered before the first window is built.
        QVERIFY(!VYUIManager::instance()->homeWidget());
        Window window;
        VYHomeWidget &home = window.home;
        QCOMPARE(VYUIManager::instance()->homeWidget(), &home);
        // Both events come from building and showing the window, since init emptied the capture
        // just before.
        QCOMPARE(eventIds(m_tracks, {10038, 10039}), (QList<int>{10038, 10039}));

        QVERIFY(home.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(home.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(home.windowTitle(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(home.size(), QSize(1280, 760));
        // Equal minimum and maximum sizes mean the user cannot resize the window, so the fixed
        // pixel positions below hold.
        QCOMPARE(home.minimumSize(), home.maximumSize());
        QCOMPARE(home.getVersionLabel()->text(), QStringLiteral("1.4.2.0"));
        QCOMPARE(home.getVersionLabel()->geometry(), QRect(10, 730, 100, 20));

        // Child geometry is read once the window is exposed, when the layouts have been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QCOMPARE(home.getTopBar()->geometry(), QRect(0, 0, 1280, 60));
        QCOMPARE(home.getTopBar()->titleLabelWidget()->text(), QStringLiteral("Trevanis Ashmoor"));
        // The right-hand column: 454x660, 48 px from the right edge, below the bar.
        VYHomeMainWidget *column = home.getHomeMainWidget();
        QCOMPARE(column->size(), QSize(454, 660));
        // 1280 - 48 - 454 = 778.
        QCOMPARE(column->x(), 1280 - 48 - 454);
        QVERIFY(column->y() >= 65);
        // bottom() is y + 659 for a height of 660 and has to stay below 736, so together with the
        // check before it y may lie between 65 and 76.
        QVERIFY(column->geometry().bottom() < 760 - 24);
        QCOMPARE(column->newsTabsPlace()->geometry(), QRect(0, 0, 454, 208));
        QCOMPARE(column->bannerPlace()->size(), QSize(454, 240));
        // The news tabs end at 208 and a gap of at least 24 follows, so the banner starts at 232
        // or lower.
        QVERIFY(column->bannerPlace()->y() >= 208 + 24);
        QCOMPARE(column->getDownHomeWidget()->parentWidget(), column);
        QCOMPARE(home.getExtentdWidget()->x(), 0);
        // right() is the last pixel inside the widget, so a strictly smaller value than the
        // column's x rules out any overlap.
        QVERIFY(home.getExtentdWidget()->geometry().right() < column->x());
    }

    void dragsOnlyFromTheTopBar_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("press");
        // How far the window must follow when the cursor moves by (100, 50) with the button held;
        // (0, 0) means that the press started no drag.
        QTest::addColumn<QPoint>("expectedMove");

        // The bar covers y 0 to 59. The rows try its middle, its last pixel row, a point below it
        // and the version label, which lies at (10, 730) with a size of 100 by 20.
        QTest::newRow("left in the bar") << int(Qt::LeftButton) << QPoint(600, 30) << QPoint(100, 50);
        QTest::newRow("left at the bar's lower edge") << int(Qt::LeftButton) << QPoint(600, 59) << QPoint(100, 50);
        QTest::newRow("left below the bar") << int(Qt::LeftButton) << QPoint(600, 100) << QPoint(0, 0);
        QTest::newRow("left on the version text") << int(Qt::LeftButton) << QPoint(20, 740) << QPoint(0, 0);
        QTest::newRow("right in the bar") << int(Qt::RightButton) << QPoint(600, 30) << QPoint(0, 0);
    }

    void dragsOnlyFromTheTopBar()
    {
        QFETCH(int, button);
        QFETCH(QPoint, press);
        QFETCH(QPoint, expectedMove);
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        const QPoint start = home.pos();
        // The press goes to the child under the cursor, as the window system would.
        QWidget *target = home.childAt(press) ? home.childAt(press) : &home;
        // Mouse events carry positions relative to the widget they are sent to, so the window
        // point is converted for the child that was hit.
        const QPoint local = target->mapFrom(&home, press);
        const auto held = Qt::MouseButtons(button);

        sendMouse(target, QEvent::MouseButtonPress, local, Qt::MouseButton(button), held);
        // The window hasn't moved since the press, so a local shift of (100, 50) is the same shift
        // on screen. A window at (120, 80) dragged from the bar ends at (220, 130).
        sendMouse(target, QEvent::MouseMove, local + QPoint(100, 50), Qt::NoButton, held);
        QCOMPARE(home.pos(), start + expectedMove);
    }

    void onlyALeftReleaseEndsADrag()
    {
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        VYHomeTopBar *bar = home.getTopBar();
        const QPoint start = home.pos();
        sendMouse(bar, QEvent::MouseButtonPress, QPoint(600, 30), Qt::LeftButton, Qt::LeftButton);
        // The right button is released while the left is still held. The drag has to go on, as the
        // next move by (10, 10) shows.
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(600, 30), Qt::RightButton, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, QPoint(610, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(home.pos(), start + QPoint(10, 10));
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(610, 40), Qt::LeftButton, Qt::NoButton);
        // The event still reports the left button as held, so it is the drag state cleared by the
        // left release that keeps the window where it is.
        sendMouse(bar, QEvent::MouseMove, QPoint(700, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(home.pos(), start + QPoint(10, 10));
    }

    // The close button and the tray's Exit: "exit" setting x activity x answer.
    void closeAndTrayExit_data()
    {
        QTest::addColumn<bool>("fromTray");
        // True makes the close button quit, false makes it hide to the tray. The tray's Exit quits
        // with either value.
        QTest::addColumn<bool>("exitSetting");
        // As the row names say: 0 idle, 1 moving, 2 downloading, 3 checking, 4 repairing.
        QTest::addColumn<int>("activity");
        QTest::addColumn<int>("answer");   // -1: no question expected
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("event");    // 0: none
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("quits");

        const int none = -1, confirm = VYModalAnswerer::Confirm, cancel = VYModalAnswerer::Cancel;
        const QString noQuestion;
        // Hiding to the tray asks nothing and tracks nothing, even during a download, because the
        // activity goes on.
        QTest::newRow("button, to tray, idle") << false << false << 0 << none << noQuestion << 0 << true << false;
        QTest::newRow("button, to tray, downloading") << false << false << 2 << none << noQuestion << 0 << true << false;
        // An idle exit pushes 10043; an exit that interrupts an activity and was confirmed pushes
        // 10049 instead.
        QTest::newRow("button, idle") << false << true << 0 << none << noQuestion << 10043 << true << true;
        QTest::newRow("button, moving, exit") << false << true << 1 << confirm << installingQuestion() << 10049 << true << true;
        QTest::newRow("button, downloading, exit") << false << true << 2 << confirm << downloadingQuestion() << 10049 << true << true;
        QTest::newRow("button, checking, exit") << false << true << 3 << confirm << downloadingQuestion() << 10049 << true << true;
        QTest::newRow("button, repairing, exit") << false << true << 4 << confirm << repairingQuestion() << 10049 << true << true;
        // Any answer other than Confirm leaves the window visible, pushes neither event and
        // doesn't quit.
        QTest::newRow("button, repairing, cancel") << false << true << 4 << cancel << repairingQuestion() << 0 << false << false;
        // The cast is needed: Qt Test checks each value's type against its column, and an enum
        // value doesn't match an int column.
        QTest::newRow("button, downloading, close") << false << true << 2 << int(VYModalAnswerer::CloseButton)
                                                    << downloadingQuestion() << 0 << false << false;
        QTest::newRow("tray, idle, setting to tray") << true << false << 0 << none << noQuestion << 10043 << true << true;
        QTest::newRow("tray, moving, exit") << true << true << 1 << confirm << installingQuestion() << 10049 << true << true;
        // Differs from the close button, which asks the repairing question in this state.
        QTest::newRow("tray, repairing, exit") << true << false << 4 << confirm << downloadingQuestion() << 10049 << true << true;
        QTest::newRow("tray, checking, cancel") << true << true << 3 << cancel << downloadingQuestion() << 0 << false << false;
        QTest::newRow("tray, downloading, escape") << true << true << 2 << int(VYModalAnswerer::Escape)
                                                   << downloadingQuestion() << 0 << false << false;
    }

    void closeAndTrayExit()
    {
        QFETCH(bool, fromTray);
        QFETCH(bool, exitSetting);
        QFETCH(int, activity);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, event);
        QFETCH(bool, hidden);
        QFETCH(bool, quits);

        // Fixes the tick count at 50000. With the launch tick of 8000 set next, the duration
        // pushed with 10043 is 50000 - 8000 = 42000.
        VYTestClock clock(50000);
        VYAppInfo::instance()->setLaunchTick(8000);
        // Short enough to keep the many rows quick, yet long enough to tell a delayed quit from an
        // immediate one.
        VYHomeClosePolicy::s_quitDelayMs = 50;
        VYLauncherSetting::instance()->setExit(exitSetting);
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        VYUIManager::instance()->setGameStatus(activity);
        // Drops the events pushed while the window was built, so that what follows comes from the
        // exit alone.
        m_tracks.clear();

        VYModalAnswerer answerer;
        QList<SeenModal> seen;
        if (answer >= 0)
            answerAndRecord(answerer, VYModalAnswerer::Answer(answer), seen);
        g_sinceTrigger.start();
        if (fromTray) {
            QVERIFY(home.getTrayIcon());
            QList<QAction *> actions = home.getTrayIcon()->contextMenu()->actions();
            // Exit is the last entry of the tray menu, after Open and a separator.
            actions.last()->trigger();
        } else {
            QTest::mouseClick(home.getTopBar()->closeButtonWidget(), Qt::LeftButton);
        }

        // The question blocks inside the trigger or click until it is answered, so seen is already
        // filled here.
        QCOMPARE(seen.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QVERIFY2(seen.first().texts.contains(question), qPrintable(seen.first().texts.join(QLatin1Char('|'))));
            QVERIFY(seen.first().texts.contains(QStringLiteral("Notice")));
            // The close button's question is centred on the window; the tray's is left to the window system.
            const QPoint centred = home.pos() + QPoint(1280 / 2 - 540 / 2, 760 / 2 - 348 / 2);
            // 640 - 270 = 370 and 380 - 174 = 206, so for a window at (120, 80) the dialog of 540
            // by 348 sits at (490, 286).
            QCOMPARE(seen.first().pos == centred, !fromTray);
        }
        QCOMPARE(home.isHidden(), hidden);
        // Qt::Tool takes the taskbar button away and belongs to a window resting in the tray. A
        // window hidden on its way to quitting doesn't get it.
        QCOMPARE(home.windowFlags().testFlag(Qt::Tool), hidden && !quits);
        QCOMPARE(VYUIManager::instance()->gameStatus(), activity);   // nothing is stopped here

        const QList<int> events = eventIds(m_tracks, {10043, 10049});
        QCOMPARE(events, event ? QList<int>{event} : QList<int>{});
        if (event == 10043)
            QCOMPARE(m_tracks.events(10043).first().value(QStringLiteral("duration")).toString(), QStringLiteral("42000"));
        if (event == 10049) {
            // The check's start tick is read from the manager because this test doesn't set it.
            // Unsigned subtraction also stays right when a tick count has wrapped past its
            // maximum.
            const quint32 ms = 50000u - VYGameDownManager::instance()->checkStartTick();
            QCOMPARE(m_tracks.events(10049).first().value(QStringLiteral("ms")).toString(), QString::number(ms));
        }

        if (quits) {
            QTRY_VERIFY(!g_quits.isEmpty());
            QCOMPARE(g_quits.first().code, 0);
            // Just a lower bound: a busy machine may deliver the timer later.
            QVERIFY(g_quits.first().atMs >= 50);
        } else {
            // Three times the 50 ms delay, so a quit that was wrongly scheduled would have arrived
            // by now.
            QTest::qWait(150);
            QVERIFY(g_quits.isEmpty());
        }
    }

    void quitComesAboutOneSecondAfterTheWindowHides()
    {
        Window window;
        VYHomeWidget &home = window.home;
        g_sinceTrigger.start();
        QTest::mouseClick(home.getTopBar()->closeButtonWidget(), Qt::LeftButton);
        QVERIFY(home.isHidden());
        // The window hides within the click, while the quit still waits for its timer.
        QVERIFY(g_quits.isEmpty());
        // The long limit allows for slow machines; the check after it is on the earliest moment,
        // not the latest.
        QTRY_VERIFY_WITH_TIMEOUT(!g_quits.isEmpty(), 30000);
        QVERIFY2(g_quits.first().atMs >= 1000, qPrintable(QString::number(g_quits.first().atMs)));
        QCOMPARE(g_quits.first().code, 0);
    }

    void windowSystemCloseQuitsAtOnceWithoutQuestionOrEvent()
    {
        Window window;
        VYHomeWidget &home = window.home;
        VYUIManager::instance()->setGameStatus(VYGameDownloading);
        m_tracks.clear();
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::Cancel);   // would answer a question, if one came

        g_sinceTrigger.start();
        // close() returns false because the window refuses the close event; the quit function has
        // been called by then, without the delay the close button uses.
        QVERIFY(!home.close());
        QCOMPARE(g_quits.size(), 1);
        QCOMPARE(g_quits.first().code, 0);
        // The prepared answer is still unused, which proves that no question was asked in spite of
        // the running download.
        QCOMPARE(answerer.pending(), 1);
        QVERIFY(m_tracks.records().isEmpty());
    }

    void trayOpensTheWindowOnDoubleClickOrOpenOnly()
    {
        Window window;
        VYHomeWidget &home = window.home;
        QSystemTrayIcon *tray = home.getTrayIcon();
        QVERIFY(tray);
        QVERIFY(tray->isVisible());
        QCOMPARE(tray->toolTip(), QStringLiteral("Trevanis Ashmoor"));
        const QList<QAction *> actions = tray->contextMenu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Open"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Exit"));

        home.showMinimized();
        QTRY_VERIFY(home.isMinimized());
        // A single click and a request for the context menu must leave the window minimised. The
        // signals are emitted by hand, so no real tray clicks are needed.
        emit tray->activated(QSystemTrayIcon::Trigger);
        emit tray->activated(QSystemTrayIcon::Context);
        QVERIFY(home.isMinimized());
        emit tray->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(!home.isMinimized());
        QVERIFY(home.isVisible());

        // Called directly, this hides the window whatever the exit setting says.
        home.hideToTray(true);
        QVERIFY(home.isHidden());
        QVERIFY(home.windowFlags().testFlag(Qt::Tool));
        actions.at(0)->trigger();
        QVERIFY(home.isVisible());
        // Opening has to clear Qt::Tool again, or the window would come back without a taskbar
        // button.
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));

        home.hideToTray(true);
        // Passing false undoes the hiding: visible again and without Qt::Tool.
        home.hideToTray(false);
        QVERIFY(home.isVisible());
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));

        home.hideTrayIcon();
        QVERIFY(!tray->isVisible());
    }

    void activationBringsBackOnlyAHiddenNormalWindow()
    {
        Window window;
        VYHomeWidget &home = window.home;
        // sendEvent doesn't take ownership, so one event on the stack can serve for both
        // deliveries.
        QEvent activation(QEvent::ActivationChange);

        home.hideToTray(true);
        // A window hidden while minimised must not be brought back by an activation change.
        home.setWindowState(Qt::WindowMinimized);
        QApplication::sendEvent(&home, &activation);
        QVERIFY(home.isHidden());

        // A deactivation, as follows every hide, leaves it in the tray.
        home.setWindowState(Qt::WindowNoState);
        // The hidden window isn't the active one, so this change of activation counts as a
        // deactivation.
        QApplication::sendEvent(&home, &activation);
        QVERIFY(home.isHidden());

        // Activated from outside (a second launch): back, without the tray's Qt::Tool.
        QApplication::setActiveWindow(&home);
        QTRY_VERIFY(home.isVisible());
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));
    }

    // A second start of the launcher while the window sits in the tray asks this
    // process over the single-instance socket: the window comes back with its taskbar
    // button (no Qt::Tool).
    void secondLaunchBringsTheTrayWindowBackWithItsTaskbarButton()
    {
        // Makes the close button hide to the tray; with the value from init it would quit instead.
        VYLauncherSetting::instance()->setExit(false);
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QTest::mouseClick(home.getTopBar()->closeButtonWidget(), Qt::LeftButton);
        QVERIFY(home.isHidden());
        QVERIFY(home.windowFlags().testFlag(Qt::Tool));

        VYChildProcess second(m_roots.root(), {QStringLiteral("--second-launch"), singleInstanceKey()});
        QCOMPARE(second.waitForExit(), 0);   // it found this launcher and gave way
        // The request arrives over a socket and is handled from the event loop, so the result is
        // polled for.
        QTRY_VERIFY(home.isVisible());
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));
        QVERIFY(!home.isMinimized());
    }

    // "Minimize to system tray" on a desktop without a tray: the close button
    // minimises the window instead (said once in the log); nothing quits or stops.
    void closeWithoutATrayMinimises()
    {
        g_trayShown = false;
        VYLauncherSetting::instance()->setExit(false);
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        VYUIManager::instance()->setGameStatus(VYGameDownloading);
        m_tracks.clear();
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::Cancel);   // would answer a question, if one came

        // Two clicks show that each one minimises the window while the log line is written a
        // single time. The window is restored in between so that it can be clicked again.
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(home.getTopBar()->closeButtonWidget(), Qt::LeftButton);
            QTRY_VERIFY(home.isMinimized());
            QVERIFY(!home.isHidden());
            QVERIFY(!home.windowFlags().testFlag(Qt::Tool));
            home.showNormal();
            QTRY_VERIFY(!home.isMinimized());
        }
        QCOMPARE(m_capture.count(QStringLiteral("no system tray: the window minimises instead")), 1);
        QCOMPARE(answerer.pending(), 1);
        QTest::qWait(100);
        QVERIFY(g_quits.isEmpty());
        QVERIFY(eventIds(m_tracks, {10043, 10049}).isEmpty());
        QCOMPARE(VYUIManager::instance()->gameStatus(), int(VYGameDownloading));
    }

    // The game started on a desktop without a tray: the window is minimised instead of
    // hidden to the tray, and comes back when the game has gone.
    void gameStartWithoutATrayMinimises()
    {
        g_trayShown = false;
        VYLauncherSetting::instance()->setExit(false);
        const int pollMs = VYStartupGame::s_runningPollIntervalMs;
        // Ten minutes, far longer than the test takes, so the poll cannot notice that no game runs
        // and end the running state early. The saved interval goes back at the end.
        VYStartupGame::s_runningPollIntervalMs = 600000;   // the test ends the running state
        Window window;
        VYHomeWidget &home = window.home;
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        VYStartupGame *startPage = home.getHomeMainWidget()->getDownHomeWidget()->startupWidget();
        QVERIFY(startPage);

        startPage->setRunning(true);
        QTRY_VERIFY(home.isMinimized());
        QVERIFY(!home.isHidden());
        QVERIFY(!home.windowFlags().testFlag(Qt::Tool));
        startPage->setRunning(false);
        QTRY_VERIFY(!home.isMinimized());
        QVERIFY(home.isVisible());

        VYStartupGame::s_runningPollIntervalMs = pollMs;
    }

    // Without a compositing manager the window is cut to its rounded shape.
    void withoutCompositingTheWindowIsRounded()
    {
        // Needed only while the window is built and shown. It is reset before the mask is read, so
        // the check covers the shape chosen at that time and later windows aren't affected.
        setCompositingSource(&notCompositing);
        Window window;
        setCompositingSource(nullptr);
        const QRegion mask = window.home.mask();
        QVERIFY(mask.contains(QPoint(640, 380)));
        // Together with (3, 3) lying outside, these points bound the corner radius to roughly 11
        // to 21 pixels. With 16, (3, 3) is about 18.4 from the arc's centre and cut off, while
        // (15, 1) is about 15.0 from it and kept.
        QVERIFY(mask.contains(QPoint(15, 1)) && mask.contains(QPoint(1, 15)));
        for (const QPoint corner : {QPoint(0, 0), QPoint(1279, 0), QPoint(0, 759), QPoint(1279, 759), QPoint(3, 3)})
            QVERIFY2(!mask.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    }

    // Another language stored in the settings: the translation is installed again,
    // the news panels are emptied at once and filled from a new request.
    void anotherLanguageReinstallsTheTranslationAndRefetchesTheNews()
    {
        // Offered before the window is built, so that its first news request already finds the
        // document.
        m_server.addFile(newsPath(), newsDocument());
        // Ten minutes: no retry can add a request of its own while the requests are being counted.
        VYHomeStartupChecks::s_newsRetryMs = 600000;
        Window window;
        VYHomeWidget &home = window.home;
        VYGameHomeWidget *news = home.getHomeMainWidget()->getGameHomeWidget();
        QTRY_COMPARE(news->tabButtons().size(), 1);
        const int requests = m_server.requests(newsPath()).size();
        m_capture.clear();

        VYModalAnswerer answerer;
        // Remains -1 if the dialog is never answered, which the check for 0 below would catch.
        int tabsWhenConfirmed = -1;
        answerer.answerWith([&](QWidget *modal) {
            auto *dialog = qobject_cast<VYSettingDialog *>(modal);
            QVERIFY(dialog);
            // Gives the list a second entry, so that index 1 picks a language other than the
            // current one.
            dialog->languageChoice()->addItem(QStringLiteral("中文"));
            dialog->languageChoice()->setCurrentIndex(1);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // Read straight after the click, before the new request can be answered, so it shows
            // that the tabs were emptied at once.
            tabsWhenConfirmed = news->tabButtons().size();
        });
        // Returns once the dialog has closed; the lambda above runs inside this click.
        QTest::mouseClick(home.getTopBar()->settingButtonWidget(), Qt::LeftButton);
        VYHomeStartupChecks::s_newsRetryMs = 5000;

        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(vyPreference("lanaguge"), QStringLiteral("中文"));
        QVERIFY(m_capture.contains(QStringLiteral("removeTranslator:1")));
        QCOMPARE(tabsWhenConfirmed, 0);
        // Exactly one more request than before the dialog opened.
        QTRY_COMPARE(m_server.requests(newsPath()).size(), requests + 1);
        QTRY_COMPARE(news->tabButtons().size(), 1);
    }

    void languageChangeKeepsTheWholeTitle()
    {
        Window window;
        VYHomeWidget &home = window.home;
        QEvent change(QEvent::LanguageChange);
        // The event is sent by hand with no translator exchanged, so the renewed texts must equal
        // those set at construction.
        QApplication::sendEvent(&home, &change);
        QCOMPARE(home.windowTitle(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(home.getTopBar()->titleLabelWidget()->text(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(home.getTrayIcon()->toolTip(), QStringLiteral("Trevanis Ashmoor"));
        QCOMPARE(home.getTrayIcon()->contextMenu()->actions().first()->text(), QStringLiteral("Open"));
    }

    // The repair button: page x activity x answer.
    void repair_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("activity");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancelVisible");
        QTest::addColumn<QList<int>>("events");
        // True when a repair scan is expected to start.
        QTest::addColumn<bool>("scans");

        const QString updating = QStringLiteral("Game updating. Please try again after the update.");
        const QString repairing = QStringLiteral("Repairing game files. Please try again after the repair is complete.");
        const QString question = QStringLiteral("Are you sure you want to repair the Game Client?\nIf you confirm, we "
                                                "will scan the game directory and fix its content. It might take a while.");
        const QString notice = QStringLiteral("Notice"), confirmation = QStringLiteral("Confirmation");
        const int confirm = VYModalAnswerer::Confirm;
        // On pages 1, 3 and 4 the button gives a notice without a cancel button. On the folder
        // page (0) and the start page (2) it asks for confirmation.
        QTest::newRow("update offered") << 1 << 0 << confirm << notice << updating << false << QList<int>{10044} << false;
        QTest::newRow("downloading") << 3 << 2 << confirm << notice << updating << false << QList<int>{10044} << false;
        QTest::newRow("checking") << 4 << 3 << confirm << notice << updating << false << QList<int>{10044} << false;
        QTest::newRow("repairing") << 4 << 4 << confirm << notice << repairing << false << QList<int>{10044} << false;
        // Each click pushes 10044; confirming the question adds 10045, and any other answer adds
        // 10046.
        QTest::newRow("start page, confirmed") << 2 << 0 << confirm << confirmation << question << true
                                               << QList<int>{10044, 10045} << true;
        QTest::newRow("start page, cancelled") << 2 << 0 << int(VYModalAnswerer::Cancel) << confirmation << question
                                               << true << QList<int>{10044, 10046} << false;
        QTest::newRow("folder page, closed") << 0 << 0 << int(VYModalAnswerer::CloseButton) << confirmation << question
                                             << true << QList<int>{10044, 10046} << false;
        QTest::newRow("start page, escape") << 2 << 0 << int(VYModalAnswerer::Escape) << confirmation << question << true
                                            << QList<int>{10044, 10046} << false;
    }

    void repair()
    {
        QFETCH(int, page);
        QFETCH(int, activity);
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, cancelVisible);
        QFETCH(QList<int>, events);
        QFETCH(bool, scans);

        loadInstalledGame();
        Window window;
        VYHomeWidget &home = window.home;
        home.showRepairBtn(true);
        // Set on the manager alone: the panel keeps the page it shows, which is why that page is
        // noted separately as shownBefore.
        VYUIManager::instance()->setCurrentPage(page);
        VYUIManager::instance()->setGameStatus(activity);
        VYDownHomeWidget *panel = home.getHomeMainWidget()->getDownHomeWidget();
        const int shownBefore = panel->shownPage();
        m_tracks.clear();
        m_capture.clear();

        VYModalAnswerer answerer;
        QList<SeenModal> seen;
        answerAndRecord(answerer, VYModalAnswerer::Answer(answer), seen);
        answerer.answer(VYModalAnswerer::Confirm);   // a notice of the scan's end, if the panel shows one
        QTest::mouseClick(home.getTopBar()->repairButtonWidget(), Qt::LeftButton);

        QVERIFY(seen.size() >= 1);
        QVERIFY2(seen.first().texts.contains(title), qPrintable(seen.first().texts.join(QLatin1Char('|'))));
        QVERIFY2(seen.first().texts.contains(text), qPrintable(seen.first().texts.join(QLatin1Char('|'))));
        QCOMPARE(seen.first().cancelVisible, cancelVisible);
        QCOMPARE(eventIds(m_tracks, {10044, 10045, 10046}), events);
        QCOMPARE(m_capture.contains(QStringLiteral("eCheckFrom:2")), scans);
        // For the confirmed start page this gives "clicked repair:0,homeUIStatus:2"; the notice
        // rows log -1 in place of 0.
        const QString logged = QStringLiteral("clicked repair:%1,homeUIStatus:%2").arg(scans ? 0 : -1).arg(page);
        // The line is expected after a notice or a confirmed question, but not after a question
        // that was cancelled, closed or escaped.
        const bool answered = answer == VYModalAnswerer::Confirm || page == 1 || page == 3 || page == 4;
        QCOMPARE(m_capture.contains(logged, 1), answered);
        if (scans) {
            QCOMPARE(panel->shownPage(), int(VYPageCheck));
            QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageCheck));
            // The scan's end enables the repair button again.
            home.setRepairBtnEnabled(false);
            // Polling runs the event loop, which lets the scan come to its end.
            QTRY_VERIFY(m_capture.contains(QStringLiteral("resume repairBtn"), 1));
            QVERIFY(home.getTopBar()->repairButtonWidget()->isEnabled());
        } else {
            // Without a scan neither the panel nor the manager may change page.
            QCOMPARE(panel->shownPage(), shownBefore);
            QCOMPARE(VYUIManager::instance()->currentPage(), page);
        }
    }

    void repairQuestionRefusedWhileAnotherAlertIsOpenCountsAsCancelled()
    {
        loadInstalledGame();
        Window window;
        VYHomeWidget &home = window.home;
        home.showRepairBtn(true);
        VYUIManager::instance()->setCurrentPage(VYPageStartGame);
        m_tracks.clear();
        VYModalAnswerer answerer;
        // While the first question is open, a second click asks again and gets -1.
        answerer.answerWith([&home](QWidget *modal) {
            QTest::mouseClick(home.getTopBar()->repairButtonWidget(), Qt::LeftButton);
            VYModalAnswerer::actionFor(VYModalAnswerer::Cancel)(modal);
        });
        QTest::mouseClick(home.getTopBar()->repairButtonWidget(), Qt::LeftButton);
        // The first click and the nested one each push 10044. The refused inner question then
        // pushes its 10046 before the outer one, cancelled after it, pushes its own.
        QCOMPARE(eventIds(m_tracks, {10044, 10045, 10046}), (QList<int>{10044, 10044, 10046, 10046}));
        QVERIFY(m_capture.contains(QStringLiteral("ret:-1"), 1));
    }

    void releaseUIKeepsTheColumnAndStaysSafe()
    {
        Window window;
        VYHomeWidget &home = window.home;
        VYHomeMainWidget *column = home.getHomeMainWidget();
        home.releaseUI();
        // A second release must find nothing left to do and do no harm.
        home.releaseUI();
        QVERIFY(!home.getTopBar());
        QVERIFY(!home.getExtentdWidget());
        QCOMPARE(home.getHomeMainWidget(), column);
        QVERIFY(home.getVersionLabel());
        // With the top bar gone, both calls have no button to act on and must simply return.
        home.showRepairBtn(true);
        home.setRepairBtnEnabled(true);
        const QPoint start = home.pos();
        // This point would lie in the bar and start a drag; after the release the window has to
        // stay put.
        sendMouse(&home, QEvent::MouseButtonPress, QPoint(600, 30), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&home, QEvent::MouseMove, QPoint(700, 80), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(home.pos(), start);
    }

private:
    // A one-file game, installed and valid: a repair scan then finds nothing to fetch.
    void loadInstalledGame()
    {
        // The game data lives in singletons, so one load serves every later test and data row in
        // this process.
        static bool loaded = false;
        if (loaded)
            return;
        // Set before the work starts, so a set-up that fails isn't tried again by later tests.
        loaded = true;
        VYGameTreeBuilder game;
        game.addFile(QStringLiteral("data/a.bin"), QByteArray(4096, 'a'));
        const QString installDir = m_roots.root() + QStringLiteral("/game");
        QVERIFY(game.writeFiles(installDir));
        VYGameFileManager::instance()->setInstallDirectory(installDir);
        // A result of 0 means that the list was accepted. The builder makes the list and the files
        // from the same content, so they agree.
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(QString::fromUtf8(game.fileListJson())), 0);
    }
};

int main(int argc, char *argv[])
{
    // Decided before QApplication is built, because a process may hold a single application object
    // and the child mode creates its own. Asking for more than two arguments also guarantees that
    // the key is there.
    if (argc > 2 && qstrcmp(argv[1], "--second-launch") == 0)
        return runSecondLaunch(argv);
    QApplication application(argc, argv);
    // Fonts are then sized for 96 DPI whatever the screen, which suits checks that compare exact
    // pixels.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Declared after the application, so its members are built when Qt is ready and destroyed
    // before the application goes.
    TstVYHomeWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vyhomewidget.moc"
