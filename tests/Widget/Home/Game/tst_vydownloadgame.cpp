#include "System/VYlanguageManager.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "support/VYLogCapture.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The download page: its click rule, the tip that blocks its buttons, and the texts
// a language change gives back.
class TstVYDownloadGame : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    // Pause, resume and cancel share one rule: a click within 1000 ms of the last
    // accepted one (on any of them) is dropped and logged; 1001 ms later it counts.
    void buttonsShareOneClickRule()
    {
        VYTestClock clock(200);
        VYLogCapture log;
        VYDownloadGame page;
        page.setDownloading(true);
        QSignalSpy stops(&page, &VYDownloadGame::stop);
        QSignalSpy restarts(&page, &VYDownloadGame::restart);
        QSignalSpy cancels(&page, &VYDownloadGame::cancel);

        QTest::mouseClick(page.pauseButton(), Qt::LeftButton);
        QCOMPARE(stops.count(), 1);
        QVERIFY(page.pauseButton()->isHidden() && !page.resumeButton()->isHidden());

        clock.advance(1000);
        QTest::mouseClick(page.resumeButton(), Qt::LeftButton);
        QCOMPARE(restarts.count(), 0);
        QCOMPARE(log.count(QStringLiteral("isTipWait0")), 1);
        QVERIFY(!page.resumeButton()->isHidden());

        clock.advance(1);
        QTest::mouseClick(page.resumeButton(), Qt::LeftButton);
        QCOMPARE(restarts.count(), 1);
        QVERIFY(!page.pauseButton()->isHidden() && page.resumeButton()->isHidden());

        clock.advance(1001);
        QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancels.count(), 1);
        QVERIFY(page.pauseButton()->isHidden() && !page.resumeButton()->isHidden());
    }

    // While a tip shows, however long ago the last click was, the three buttons only
    // log; the log button still opens the installation log.
    void tipBlocksButtons()
    {
        VYTestClock clock(50000);
        VYLogCapture log;
        VYDownloadGame page;
        page.setDownloading(true);
        QSignalSpy stops(&page, &VYDownloadGame::stop);
        QSignalSpy cancels(&page, &VYDownloadGame::cancel);
        page.setTipText(QStringLiteral("busy"));
        QVERIFY(page.isTipShowing());
        clock.advance(100000);
        QTest::mouseClick(page.pauseButton(), Qt::LeftButton);
        QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
        QCOMPARE(stops.count() + cancels.count(), 0);
        QCOMPARE(log.count(QStringLiteral("isTipWait1")), 2);

        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::Escape);
        QTest::mouseClick(page.logButton(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);

        page.setTipText(QString());
        QVERIFY(!page.isTipShowing());
        QTest::mouseClick(page.pauseButton(), Qt::LeftButton);
        QCOMPARE(stops.count(), 1);
    }

    void buttonsDisabledShowResume()
    {
        VYDownloadGame page;
        page.setDownloading(true);
        page.setButtonsEnabled(false);
        QVERIFY(!page.resumeButton()->isHidden() && page.pauseButton()->isHidden());
        QVERIFY(!page.resumeButton()->isEnabled() && !page.pauseButton()->isEnabled()
                && !page.cancelButton()->isEnabled());
    }

    // A language change translates the tip that is shown (in the context it came
    // from), not a fixed one; labels without a value stay untouched.
    void languageChangeKeepsTheShownTip()
    {
        VYDownloadGame page;
        page.setTip("VYDownHomeWidget", QT_TRANSLATE_NOOP("VYDownHomeWidget", "正在检查游戏资源..."));
        QCOMPARE(page.tipText(), QStringLiteral("正在检查游戏资源..."));
        page.setVersion(QStringLiteral("1.2.0"));

        VYlanguageManager::instance()->installTranslator();
        page.retranslateUI();
        QCOMPARE(page.tipText(), QStringLiteral("Verifying file integrity..."));
        QCOMPARE(page.versionText(), QStringLiteral("Download version：1.2.0"));
        QCOMPARE(page.speedText(), QStringLiteral("Download speed：0K/S"));
        QCOMPARE(page.leftTimeText(), QStringLiteral("Remaining time：--:--:--"));
        QCOMPARE(page.logButton()->text(), QStringLiteral("Installation log"));

        page.setTipText(QString());
        page.retranslateUI();
        QVERIFY(!page.isTipShowing());
    }
};

QTEST_MAIN(TstVYDownloadGame)
#include "tst_vydownloadgame.moc"
