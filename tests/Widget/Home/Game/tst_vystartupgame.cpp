#include "Platform/VYPlatformGameProcess.h"
#include "System/VYlanguageManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/VYDownloadBottomWidget.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

// The start page: its modes, its button and the running poll over the process list.
class TstVYStartupGame : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        VYStartupGame::s_runningPollIntervalMs = 50;
    }

    void clickCarriesTheMode()
    {
        VYStartupGame page(true);
        QSignalSpy clicks(&page, &VYStartupGame::onClickOpenGame);
        QCOMPARE(page.gameButton()->text(), QStringLiteral("更新"));
        QTest::mouseClick(page.gameButton(), Qt::LeftButton);
        page.setUpdateMode(false);
        QCOMPARE(page.gameButton()->text(), QStringLiteral("进入游戏"));
        QTest::mouseClick(page.gameButton(), Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(0).at(0).toBool(), true);
        QCOMPARE(clicks.at(1).at(0).toBool(), false);

        page.enableGameBtn(false, QString());
        QVERIFY(!page.gameButton()->isEnabled());
        QCOMPARE(page.gameButton()->text(), QStringLiteral("进入游戏"));
        page.setLatestVersion(QString());
        QCOMPARE(page.latestVersionText(), QString());
    }

    // The poll keeps the running state while any process runs from a file named
    // HLX.exe, and ends it (button back, enabled) once none does.
    void runningUntilTheGameHasGone()
    {
        QTemporaryDir folder;
        const QString exe = folder.path() + QStringLiteral("/HLX.exe");
        QVERIFY(QFile::copy(QStringLiteral(VY_BIN_DIR "/democdn/HLX.exe"), exe));
        qputenv("HLX_DEMO_SECONDS", "6");
        QCOMPARE(VYPlatformGameProcess::start(exe), 0);
        QTRY_VERIFY_WITH_TIMEOUT(VYPlatformGameProcess::isRunning(QStringLiteral("HLX.exe")), 5000);

        VYStartupGame page(false);
        page.setRunning(true);
        QCOMPARE(page.gameButton()->text(), QStringLiteral("正在运行..."));
        QVERIFY(!page.gameButton()->isEnabled());
        // Polls while the game runs leave the page as it is.
        QTimer *poll = page.findChild<QTimer *>();
        QVERIFY(poll && poll->isActive());
        QSignalSpy polls(poll, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 30000);
        QVERIFY(page.isRunning());
        QVERIFY(!page.gameButton()->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 30000);
        QVERIFY(page.gameButton()->isEnabled());
        QCOMPARE(page.gameButton()->text(), QStringLiteral("进入游戏"));
    }

    // A language change while the game runs shows the mode text, keeps the button
    // disabled and the poll going; labels without a version show the bare prefix.
    // The change-log link opens the game notice with the page's version text.
    void versionContentLinkOpensTheNotice()
    {
        VYStartupGame page(false);
        page.setVersionContent(QStringLiteral("Version 2.3.0\nA new map."));
        page.setContentButtonVisible(true);
        page.show();
        QString title;
        QString text;
        bool barHidden = false;
        VYModalAnswerer answerer;
        answerer.answerWith([&](QWidget *modal) {
            QVERIFY(qobject_cast<VYPlacardDialog *>(modal));
            for (QLabel *label : modal->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("游戏版本更新"))
                    title = label->text();
            text = modal->findChild<QTextEdit *>()->toPlainText();
            barHidden = modal->findChild<VYDownloadBottomWidget *>()->state() == VYDownloadNothing;
            VYModalAnswerer::actionFor(VYModalAnswerer::CloseButton)(modal);
        });
        QTest::mouseClick(page.contentButton(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(title, QStringLiteral("游戏版本更新"));
        QCOMPARE(text, QStringLiteral("Version 2.3.0\nA new map."));
        QVERIFY(barHidden);
    }

    void languageChange()
    {
        VYStartupGame page(true);
        page.setCurrentVersion(QStringLiteral("1.0.0"));
        page.setRunning(true);
        VYlanguageManager::instance()->installTranslator();
        page.retranslateUI();
        QCOMPARE(page.gameButton()->text(), QStringLiteral("Update"));
        QVERIFY(!page.gameButton()->isEnabled());
        QVERIFY(page.isRunning());
        QCOMPARE(page.latestVersionText(), QStringLiteral("Latest version："));
        QCOMPARE(page.currentVersionText(), QStringLiteral("Current version: 1.0.0"));
    }
};

QTEST_MAIN(TstVYStartupGame)
#include "tst_vystartupgame.moc"
