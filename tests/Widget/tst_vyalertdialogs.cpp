/*
 * Drives the two dialogs through their real modal loops and checks result codes, emitted signals,
 * sizes and texts. Since exec() blocks, each modal test hands its answer to a VYModalAnswerer
 * first and then reads the outcome from exec() and a signal spy. The mode test opens no loop and
 * inspects the child widgets of a dialog that was only constructed.
 */
#include "Widget/AlertDlg/VYAlertDialog.h"
#include "Widget/AlertDlg/VYErrorDialog.h"
#include "Widget/VYImageTextPushButton.h"
#include "support/VYModalAnswerer.h"

#include <QLabel>
#include <QtTest>

// The exit confirmation and the error dialog: which ways out emit, and the two modes.
class TstVYAlertDialogs : public QObject
{
    Q_OBJECT

private slots:
    void exitConfirmation_data()
    {
        // Holds a VYModalAnswerer::Answer as an int, cast back in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("exitEvents");

        QTest::newRow("Exit") << int(VYModalAnswerer::Confirm) << 1;
        QTest::newRow("Cancel") << int(VYModalAnswerer::Cancel) << 0;
        QTest::newRow("close button") << int(VYModalAnswerer::CloseButton) << 0;
        QTest::newRow("Escape") << int(VYModalAnswerer::Escape) << 0;
    }

    void exitConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(int, exitEvents);

        VYAlertDialog dialog(QStringLiteral("提示"), QStringLiteral("退出启动器会中断游戏下载，是否确认关闭？"));
        QCOMPARE(dialog.size(), QSize(540, 348));
        QSignalSpy exits(&dialog, &VYAlertDialog::onExitEvent);
        bool visibleWhenEmitted = false;
        // Samples visibility at the moment of the signal; the rows that never emit leave the flag
        // false.
        connect(&dialog, &VYAlertDialog::onExitEvent, this, [&] { visibleWhenEmitted = dialog.isVisible(); });
        VYModalAnswerer answerer;
        answerer.answer(VYModalAnswerer::Answer(answer));
        // The result is 0 for Exit as well, so a caller learns of the exit from the signal alone.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(exits.count(), exitEvents);
        // For Exit this demands that the signal fires while the dialog is still on screen.
        QCOMPARE(visibleWhenEmitted, exitEvents == 1);
    }

    void errorDialogMainButtonOnlyEmits()
    {
        VYErrorDialog dialog(false);
        QSignalSpy clicks(&dialog, &VYErrorDialog::onClicked);
        VYModalAnswerer answerer;
        // One answer does both clicks: the first must leave the dialog open, and the close button
        // then ends exec().
        answerer.answerWith([&](QWidget *modal) {
            VYModalAnswerer::actionFor(VYModalAnswerer::Confirm)(modal);
            QVERIFY(modal->isVisible());   // nothing connected: it stays open
            VYModalAnswerer::actionFor(VYModalAnswerer::CloseButton)(modal);
        });
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(clicks.count(), 1);

        // From here on the same signal accepts the dialog, so exec() gives 1.
        connect(&dialog, &VYErrorDialog::onClicked, &dialog, &QDialog::accept);
        answerer.answer(VYModalAnswerer::Confirm);
        QCOMPARE(dialog.exec(), 1);
        // The same dialog runs a third time: Escape gives 0 again, so the accepted result does not
        // linger.
        answerer.answer(VYModalAnswerer::Escape);
        QCOMPARE(dialog.exec(), 0);
    }

    void errorDialogModes_data()
    {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QSize>("buttonSize");

        QTest::newRow("install") << true
                                 << QStringList{QStringLiteral("安装失败"), QStringLiteral("文件安装失败，建议重试"),
                                                QStringLiteral("确定")}
                                 << QSize(280, 56);
        QTest::newRow("download") << false
                                  << QStringList{QStringLiteral("下载失败"),
                                                 QStringLiteral("文件下载错误，请检查网络后重试"),
                                                 QStringLiteral("重试")}
                                  << QSize(280, 48);
    }

    void errorDialogModes()
    {
        QFETCH(bool, install);
        QFETCH(QStringList, texts);
        QFETCH(QSize, buttonSize);

        VYErrorDialog dialog(install);
        QCOMPARE(dialog.size(), QSize(720, 456));
        QStringList labels;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                labels << label->text();
        // The caption is the last entry of texts; the first two entries must appear among the
        // non-empty labels, where further labels are allowed.
        auto *button = dialog.findChild<VYImageTextPushButton *>(QStringLiteral("confirmButton"));
        QCOMPARE(button->size(), buttonSize);
        QCOMPARE(button->text(), texts.last());
        QVERIFY(labels.contains(texts[0]));
        QVERIFY(labels.contains(texts[1]));
    }
};

QTEST_MAIN(TstVYAlertDialogs)
#include "tst_vyalertdialogs.moc"
