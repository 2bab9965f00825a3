/*
 * Checks the update dialog's bottom bar without putting it on screen. The state number decides
 * which parts are visible and what the start button says; clicks on that button move the state and
 * emit start() or stop(), while exit and restart merely signal. updateProgress() feeds the bar and
 * labels even when they are hidden, and startDownload() resets them and goes to state 2. Each test
 * builds its own bars, and the texts are compared in the built-in language except in
 * englishTexts(), which installs a translator for its own length.
 */
#include "Widget/VYDownloadBottomWidget.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYProgressLineBar.h"

#include <QLabel>
#include <QTranslator>
#include <QtTest>

// The update dialog's bottom bar: what each state shows, how its start button moves
// between downloading and paused, and how progress texts are applied.
class TstVYDownloadBottomWidget : public QObject
{
    Q_OBJECT

    static bool shown(const QWidget *widget) { return widget && !widget->isHidden(); }

    // progress, done, time left, speed, restart, exit, start
    static QString visibleParts(const VYDownloadBottomWidget &bar)
    {
        // One digit per part. isHidden() is used because isVisible() is false for the children of
        // a bar that is not on screen. The exit button may be null, which counts as not shown.
        QString parts;
        for (const QWidget *part : {static_cast<const QWidget *>(bar.progressBar()),
                                    static_cast<const QWidget *>(bar.doneLabel()),
                                    static_cast<const QWidget *>(bar.leftTimeLabel()),
                                    static_cast<const QWidget *>(bar.speedLabel()),
                                    static_cast<const QWidget *>(bar.restartButton()),
                                    static_cast<const QWidget *>(bar.exitButton()),
                                    static_cast<const QWidget *>(bar.startButton())})
            parts += shown(part) ? QLatin1Char('1') : QLatin1Char('0');
        return parts;
    }

private slots:
    void initTestCase()
    {
        // Resources linked in from a static library are not registered on their own, and
        // englishTexts() loads its translation from the resource tree.
        Q_INIT_RESOURCE(lanague);
    }

    // Read the digits in the column's order: "1011011" in state 2 with an exit button shows
    // progress, time, speed, exit and start, and hides done and restart. State 0 hides the exit
    // button even when there is one. Numbers without a row of their own, such as 7 and -1, hide
    // everything.
    void stateTable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("withExit");
        QTest::addColumn<QString>("parts");   // progress, done, time, speed, restart, exit, start
        QTest::addColumn<QString>("caption");

        QTest::newRow("0 finished, exit") << 0 << true << "1100100" << "";
        QTest::newRow("0 finished") << 0 << false << "1100100" << "";
        QTest::newRow("1 ready, exit") << 1 << true << "0000011" << "更新";
        QTest::newRow("1 ready") << 1 << false << "0000001" << "更新";
        QTest::newRow("2 downloading, exit") << 2 << true << "1011011" << "暂停";
        QTest::newRow("2 downloading") << 2 << false << "1011001" << "暂停";
        QTest::newRow("3 paused, exit") << 3 << true << "1011011" << "继续";
        QTest::newRow("3 paused") << 3 << false << "1011001" << "继续";
        QTest::newRow("4 notice, exit") << 4 << true << "0000000" << "";
        QTest::newRow("4 notice") << 4 << false << "0000000" << "";
        QTest::newRow("7 no row of its own") << 7 << true << "0000000" << "";
        QTest::newRow("-1") << -1 << false << "0000000" << "";
    }

    // Reached from every other state, so no part keeps an earlier state's look.
    void stateTable()
    {
        QFETCH(int, state);
        QFETCH(bool, withExit);
        QFETCH(QString, parts);
        QFETCH(QString, caption);

        for (int from : {0, 1, 2, 3, 4}) {
            VYDownloadBottomWidget bar(from, withExit);
            // Without withExit the button is not created at all, so callers must expect null.
            QCOMPARE(bar.exitButton() != nullptr, withExit);
            bar.setState(state);
            QCOMPARE(bar.state(), state);
            QCOMPARE(visibleParts(bar), parts);
            // Where the caption is empty the start button is hidden, so its text is not checked.
            if (!caption.isEmpty())
                QCOMPARE(bar.startButton()->text(), caption);
        }
        // Built straight into the state, the bar must look the same as after setState(), unknown
        // numbers included.
        VYDownloadBottomWidget built(state, withExit);
        QCOMPARE(visibleParts(built), parts);
    }

    void finishedShowsAFullBarWithoutText()
    {
        VYDownloadBottomWidget bar(2, false);
        // Leaves 40 and a text behind, so the full bar and the empty text below can come only from
        // setState(0).
        bar.updateProgress(40, QStringLiteral("4.00M/10.00M"), QStringLiteral("00:00:06"), QStringLiteral("1.00M"));
        bar.setState(0);
        QCOMPARE(bar.progressBar()->value(), 100.0);
        QCOMPARE(bar.progressBar()->rightText(), QString());
        QCOMPARE(bar.doneLabel()->text(), QStringLiteral("更新完成"));
        QCOMPARE(bar.restartButton()->text(), QStringLiteral("重新启动"));
    }

    // A click takes 1 to 2 and then toggles between 2 and 3. In states 0 and 4 the button is
    // hidden, yet click() ignores visibility, so these rows check that even then no signal goes
    // out and the state stays.
    void startButtonPerState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("stateAfter");

        QTest::newRow("ready starts") << 1 << 1 << 0 << 2;
        QTest::newRow("downloading pauses") << 2 << 0 << 1 << 3;
        QTest::newRow("paused continues") << 3 << 1 << 0 << 2;
        QTest::newRow("finished: nothing") << 0 << 0 << 0 << 0;
        QTest::newRow("notice: nothing") << 4 << 0 << 0 << 4;
    }

    // The state changes before the signal, so its receiver sees the new one.
    void startButtonPerState()
    {
        QFETCH(int, state);
        QFETCH(int, starts);
        QFETCH(int, stops);
        QFETCH(int, stateAfter);

        VYDownloadBottomWidget bar(state, true);
        QSignalSpy startSpy(&bar, &VYDownloadBottomWidget::start);
        QSignalSpy stopSpy(&bar, &VYDownloadBottomWidget::stop);
        int stateSeen = -1;
        // Reads the state at the moment of the signal; a spy records that the signal came, not
        // what the bar held then.
        auto record = [&] { stateSeen = bar.state(); };
        connect(&bar, &VYDownloadBottomWidget::start, this, record);
        connect(&bar, &VYDownloadBottomWidget::stop, this, record);
        bar.startButton()->click();
        QCOMPARE(startSpy.count(), starts);
        QCOMPARE(stopSpy.count(), stops);
        QCOMPARE(bar.state(), stateAfter);
        if (starts + stops)
            QCOMPARE(stateSeen, stateAfter);
    }

    // State 1 hides the restart button, but click() works on it regardless. The state must stay 1,
    // because leaving or restarting is up to the receiver.
    void exitAndRestartButtonsOnlySignal()
    {
        VYDownloadBottomWidget bar(1, true);
        QSignalSpy exits(&bar, &VYDownloadBottomWidget::exit);
        QSignalSpy restarts(&bar, &VYDownloadBottomWidget::restart);
        bar.exitButton()->click();
        bar.restartButton()->click();
        QCOMPARE(exits.count(), 1);
        QCOMPARE(restarts.count(), 1);
        QCOMPARE(bar.state(), 1);
    }

    // A null time or speed keeps the label; an empty one replaces it.
    void progressTexts()
    {
        VYDownloadBottomWidget bar(2, false);
        bar.updateProgress(50.0f, QStringLiteral("4.77M/9.54M"), QStringLiteral("00:00:05"), QStringLiteral("1.14M"));
        QCOMPARE(bar.progressBar()->value(), 50.0);
        QCOMPARE(bar.progressBar()->rightText(), QStringLiteral("4.77M/9.54M"));
        QCOMPARE(bar.leftTimeLabel()->text(), QStringLiteral("剩余时间：00:00:05"));
        QCOMPARE(bar.speedLabel()->text(), QStringLiteral("下载速度：1.14M/S"));

        bar.updateProgress(60.0f, QStringLiteral("5.72M/9.54M"), QString(), QString());
        QCOMPARE(bar.progressBar()->value(), 60.0);
        QCOMPARE(bar.leftTimeLabel()->text(), QStringLiteral("剩余时间：00:00:05"));
        QCOMPARE(bar.speedLabel()->text(), QStringLiteral("下载速度：1.14M/S"));

        // QStringLiteral("") is empty but not null, unlike the QString() above, so isEmpty() could
        // not tell the two cases apart. Only the value is replaced: the caption and the "/S" stay.
        bar.updateProgress(60.0f, QStringLiteral("5.72M/9.54M"), QStringLiteral(""), QStringLiteral(""));
        QCOMPARE(bar.leftTimeLabel()->text(), QStringLiteral("剩余时间："));
        QCOMPARE(bar.speedLabel()->text(), QStringLiteral("下载速度：/S"));

        // Hidden labels are updated all the same.
        bar.setState(1);
        bar.updateProgress(70.0f, QString(), QStringLiteral("00:00:01"), QStringLiteral("2.00M"));
        QCOMPARE(bar.leftTimeLabel()->text(), QStringLiteral("剩余时间：00:00:01"));
        QCOMPARE(bar.speedLabel()->text(), QStringLiteral("下载速度：2.00M/S"));

        // Values out of range are clamped to 0 to 100: 150 gives 100 and -5 gives 0.
        bar.updateProgress(150.0f, QString(), QString(), QString());
        QCOMPARE(bar.progressBar()->value(), 100.0);
        bar.updateProgress(-5.0f, QString(), QString(), QString());
        QCOMPARE(bar.progressBar()->value(), 0.0);
    }

    // startDownload() must emit start() once even from state 2, where the state does not change; a
    // signal tied to the change would be missed there.
    void startDownloadRestartsFromZero_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("paused") << 3;
        QTest::newRow("already downloading") << 2;
        QTest::newRow("finished") << 0;
    }

    void startDownloadRestartsFromZero()
    {
        QFETCH(int, state);
        VYDownloadBottomWidget bar(state, true);
        // Puts old values in each field, so that one left over by startDownload() would show.
        bar.updateProgress(80.0f, QStringLiteral("8.00M/10.00M"), QStringLiteral("00:00:02"), QStringLiteral("1.00M"));
        QSignalSpy starts(&bar, &VYDownloadBottomWidget::start);
        bar.startDownload(QStringLiteral("0K/9.54M"));
        QCOMPARE(starts.count(), 1);
        QCOMPARE(bar.state(), 2);
        QCOMPARE(bar.startButton()->text(), QStringLiteral("暂停"));
        QCOMPARE(bar.progressBar()->value(), 0.0);
        QCOMPARE(bar.progressBar()->rightText(), QStringLiteral("0K/9.54M"));
        QCOMPARE(bar.leftTimeLabel()->text(), QStringLiteral("剩余时间：-:-:-"));
        QCOMPARE(bar.speedLabel()->text(), QStringLiteral("下载速度：0K/S"));
    }

    void englishTexts()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/vy/lanague/lanague_en.qm")));
        QCoreApplication::installTranslator(&english);
        // Qt translates a text when it is looked up, so the translator has to be in place before
        // the bar builds its texts.
        VYDownloadBottomWidget bar(1, true);
        // Kept now, since startDownload() turns the caption from "Update" to "Pause".
        const QString ready = bar.startButton()->text();
        bar.startDownload(QStringLiteral("0K/1.00M"));
        // A braced list is evaluated from left to right, so the second entry reads "Pause" before
        // the comma expression in the third moves the bar to state 3.
        const QStringList texts{ready,
                                bar.startButton()->text(),
                                (bar.setState(3), bar.startButton()->text()),
                                bar.exitButton()->text(),
                                bar.restartButton()->text(),
                                bar.doneLabel()->text(),
                                bar.leftTimeLabel()->text(),
                                bar.speedLabel()->text()};
        // Taken out before the comparison, which leaves the function on a mismatch.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(texts, (QStringList{"Update", "Pause", "Continue", "Exit", "Restart", "Update complete",
                                     "Remaining time：-:-:-", "Download speed：0K/S"}));
    }
};

QTEST_MAIN(TstVYDownloadBottomWidget)
#include "tst_vydownloadbottomwidget.moc"
