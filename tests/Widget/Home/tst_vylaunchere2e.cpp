#include "Game/VYGameDownManager.h"
#include "Report/VYTrackEventId.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "Widget/Home/VYExtentdWidget.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHandCursorListView.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Home/VYNewItemHeaderButton.h"
#include "Widget/Home/VYNewsCarouselWidget.h"
#include "Widget/Home/VYNewsHomeWidget.h"
#include "Widget/Home/VYNewsListView.h"
#include "Widget/Home/VYScrollView.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYStripIcon.h"
#include "Widget/VYUIManager.h"
#include "support/VYDemoCdn.h"
#include "support/VYGamePanelE2E.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestGameSetup.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The whole launcher as a new user meets it, on the real window system against the
// demo CDN's content served on 127.0.0.1: the window opens with the news, the
// banners, both strips and the animated background, offers the optional launcher
// update (closed: the default release is the launcher's own, so no forced prompt
// follows), then installs the demo game through the panel and starts it.
namespace {
const QString kGameFolder = QStringLiteral("/cdn/game/V143/1.0.0/res/");
// A short look, after the event it follows, that nothing else happens.
constexpr int kNothingElseMs = 300;
const QString kFileList = QStringLiteral("/cdn/game/V143/1.0.0/files.json");
}

class TstVYLauncherE2E : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYDemoCdnRun> m_run;
    std::unique_ptr<VYModalAnswerer> m_promptAnswerer;
    std::unique_ptr<QSignalSpy> m_offers;
    std::unique_ptr<VYHomeWidget> m_home;
    QList<QPointer<VYPlacardDialog>> m_prompts;
    QStringList m_promptTexts;
    QString m_installDir;
    QImage m_logoColumnAtStart;

    VYDownHomeWidget *panel() const { return m_home->getHomeMainWidget()->getDownHomeWidget(); }
    VYGameHomeWidget *news() const { return m_home->getHomeMainWidget()->getGameHomeWidget(); }
    VYAnimateBgPlayer *animation() const { return m_home->getAnimateBgPlayer(); }

    QImage logoColumnPicture() const
    {
        return m_home->getExtentdWidget()->imageLabelWidget()->pixmap(Qt::ReturnByValue).toImage();
    }

    int newsRowsShown() const
    {
        QListView *view = news()->carousel()->listView()->view();
        return view ? view->model()->rowCount() : 0;
    }

    // Answers the next update prompt by clicking its close button.
    void closeNextPrompt()
    {
        m_promptAnswerer->answerWith([this](QWidget *modal) {
            auto *prompt = qobject_cast<VYPlacardDialog *>(modal);
            QVERIFY2(prompt, modal->metaObject()->className());
            m_prompts << prompt;
            for (const QTextEdit *notes : prompt->findChildren<QTextEdit *>())
                m_promptTexts << notes->toPlainText();
            QAbstractButton *close = VYModalAnswerer::button(prompt, "closeButton");
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(close, Qt::LeftButton);
        });
    }

    void verifyInstalledAsServed()
    {
        const QJsonArray files = m_run->cdn.document(kFileList).value(QLatin1String("resource")).toArray();
        QCOMPARE(files.size(), 12);
        for (const QJsonValue &entry : files) {
            const QString dest = entry.toObject().value(QLatin1String("dest")).toString();
            QVERIFY2(vyReadFile(m_installDir + '/' + dest) == m_run->cdn.file(kGameFolder + dest), qPrintable(dest));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs the real window system: ctest runs it as the _xcb test");
        m_run.reset(new VYDemoCdnRun);
        const QString error = m_run->prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_installDir = m_run->roots.root() + QStringLiteral("/games/Trevanis Ashmoor");
        QVERIFY(QDir().mkpath(m_installDir));

        // The prompt comes as soon as the launcher index is in: answer it from the start.
        m_offers.reset(new QSignalSpy(VYUpdateManager::instance(), &VYUpdateManager::updateSelf));
        m_promptAnswerer.reset(new VYModalAnswerer);
        closeNextPrompt();
        m_home.reset(new VYHomeWidget);
        m_home->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_home.get()));
        m_logoColumnAtStart = logoColumnPicture();
    }

    // The installer the optional release serves: "install" alone is recorded and
    // succeeds; anything else is refused and leaves no record.
    void demoInstallerRunsOnlyForInstall_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("install") << QStringList{"install"} << 0;
        QTest::newRow("no argument") << QStringList{} << 2;
        QTest::newRow("other") << QStringList{"uninstall"} << 2;
        QTest::newRow("install and more") << QStringList{"install", "now"} << 2;
    }
    void demoInstallerRunsOnlyForInstall()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const QString release = m_run->cdn.optionalRelease().value(QLatin1String("installer")).toString();
        const QString installer = m_run->roots.root() + QStringLiteral("/installer-check/setup");
        QVERIFY(QDir().mkpath(QFileInfo(installer).absolutePath()));
        QFile::remove(installer);
        QVERIFY(QFile::copy(m_run->cdn.localPath(QStringLiteral("/cdn/") + release), installer));
        QVERIFY(QFile::setPermissions(installer, QFile::ReadOwner | QFile::ExeOwner));
        const QString record = installer + QStringLiteral(".runs");
        QFile::remove(record);

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VY_DEMO_INSTALLER_LOG"));
        run.setProcessEnvironment(environment);
        run.start(installer, arguments);
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), exitCode);
        const QByteArray recorded = vyReadFile(record);
        if (exitCode == 0)
            QVERIFY2(recorded.endsWith(" args=install\n") && recorded.count('\n') == 1, recorded.constData());
        else
            QVERIFY(!QFileInfo::exists(record));
    }

    // Both strips of the top bar fill from their documents, with the pictures the
    // demo CDN serves.
    void stripsFill()
    {
        VYHomeTopBar *bar = m_home->getTopBar();
        QTRY_COMPARE_WITH_TIMEOUT(bar->issueStrip()->stripIcons().size(), 3, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->socialStrip()->stripIcons().size(), 3, 15000);
        for (VYStripIcon *icon : bar->issueStrip()->stripIcons() + bar->socialStrip()->stripIcons())
            QTRY_VERIFY(icon->isVisible());
        QVERIFY(!m_run->server.requests(QStringLiteral("/strips/social_videos.png")).isEmpty());
    }

    // The news tabs follow the document's categories; the banners show its pictures.
    void newsAndBannersShow()
    {
        QTRY_COMPARE_WITH_TIMEOUT(news()->tabButtons().size(), 4, 15000);
        QStringList titles;
        for (const VYNewItemHeaderButton *tab : news()->tabButtons())
            titles << tab->title();
        QCOMPARE(titles, (QStringList{"News", "Events", "Updates", "Guides"}));
        QVERIFY(newsRowsShown() > 0);
        QTest::mouseClick(news()->tabButtons().at(3), Qt::LeftButton);
        QCOMPARE(newsRowsShown(), 0);
        QTest::mouseClick(news()->tabButtons().at(1), Qt::LeftButton);
        QVERIFY(newsRowsShown() > 0);

        VYScrollView *banners = m_home->getHomeMainWidget()->getNewsHomeWidget()->scrollView();
        QTRY_COMPARE_WITH_TIMEOUT(banners->pageCount(), 3, 15000);
        for (const char *name : {"banner1.png", "banner2.png", "banner3.png"})
            QVERIFY(!m_run->server.requests(QStringLiteral("/news/banners/") + QLatin1String(name)).isEmpty());
    }

    // The animation of the launcher index is downloaded, unpacked and played: frames
    // follow one another and the slogan shows in the logo column.
    void animatedBackgroundPlays()
    {
        QTRY_VERIFY_WITH_TIMEOUT(animation()->isOn() && animation()->isTimerActive(), 30000);
        QCOMPARE(animation()->frameCount(), 100);
        QCOMPARE(animation()->timerInterval(), 40);
        QVERIFY(QFileInfo(animation()->animatePath() + QStringLiteral("/home_100.jpg")).isFile());
        const int first = animation()->frameIndex();
        QTRY_VERIFY_WITH_TIMEOUT(animation()->frameIndex() != first, 2000);
        QVERIFY(!animation()->currentPicture().isNull());
        const QImage slogan(animation()->animatePath() + QStringLiteral("/slogan.png"));
        QVERIFY(!slogan.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(logoColumnPicture() != m_logoColumnAtStart && !logoColumnPicture().isNull(), 5000);
    }

    // The optional release 1.4.3.0 is offered with its change log, closed with its
    // close button; the default release is the launcher's own, so nothing follows.
    void optionalUpdateOfferedAndClosed()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_promptAnswerer->pending(), 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts.size() == 1 && !m_prompts.first(), 5000);
        const QString changelog =
            m_run->cdn.optionalRelease().value(QLatin1String("changelog")).toObject().value(QLatin1String("en")).toString();
        QVERIFY2(m_promptTexts.contains(changelog), qPrintable(m_promptTexts.join(QLatin1String(" | "))));

        // Close decides at once whether the default release follows: it does not.
        QCOMPARE(m_offers->count(), 1);
        QCOMPARE(m_offers->first().first().toBool(), true);
        QTest::qWait(kNothingElseMs);
        QCOMPARE(m_offers->count(), 1);
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_run->server.requests(QString::fromLatin1(VYDemoCdn::kGrayListPath)).size(), 0);
        QCOMPARE(m_run->server.requests(QStringLiteral("/cdn-fast/launcher/1.4.3.0/VYInstall_tavi_setup.exe")).size()
                     + m_run->server.requests(QStringLiteral("/cdn-slow/launcher/1.4.3.0/VYInstall_tavi_setup.exe")).size(),
                 0);
    }

    // A new user installs the game: the folder picker, Install, the download and the
    // move, then the start page; the game starts, the window goes to the tray while it
    // runs and comes back when it ends.
    void installAndStartGame()
    {
        // Whatever happened to the prompt, its answer must not go to the folder picker.
        m_promptAnswerer.reset();
        VYTrackCapture track;
        VYStartDownloadGame *page = panel()->startDownloadWidget();
        QTRY_COMPARE_WITH_TIMEOUT(page->latestVersionText(), QStringLiteral("最新版本：1.0.0"), 15000);
        QVERIFY(page->isVisible());

        VYModalAnswerer answerer;
        vyAnswerFolderPicker(answerer, m_installDir);
        QTest::mouseClick(page->openFolderButton(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(page->folderText(), m_installDir);

        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel()->downloadWidget()->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(vyStartPageReady(panel()), 60000);
        QCOMPARE(VYUIManager::instance()->currentPage(), int(VYPageStartGame));
        QCOMPARE(vyPreference("currentVersion"), QStringLiteral("1.0.0"));
        QCOMPARE(vyPreference("installDirPath"), m_installDir);
        verifyInstalledAsServed();
        QCOMPARE(track.events(VYTrackEventId::StarterGameDownSuccess).size(), 1);

        QPushButton *start = panel()->startupWidget()->gameButton();
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(track.events(VYTrackEventId::StarterGameOpenSucc).size(), 1);
        QVERIFY(vyWindowAwayWhileGameRuns(m_home.get()));
        QVERIFY(start->isEnabled());
    }

    // Every request asked the demo CDN for a file it has.
    void onlyTheDemoCdnWasAsked()
    {
        static const QRegularExpression cdnFolder(QStringLiteral("^/cdn-(fast|slow)/"));
        QStringList missing;
        for (const VYTestHttpServer::Request &request : m_run->server.requests()) {
            const QString path = QString::fromUtf8(request.path).replace(cdnFolder, QStringLiteral("/cdn/"));
            if (!QFileInfo::exists(m_run->cdn.localPath(path)))
                missing << QString::fromUtf8(request.target);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void cleanupTestCase()
    {
        if (m_home) {
            VYGameDownManager::instance()->stopDownload();
            m_home.reset();
        }
    }
};

QTEST_MAIN(TstVYLauncherE2E)
#include "tst_vylaunchere2e.moc"
