/*
 * Opens the settings dialog on top of known launcher settings, clicks its buttons and compares the
 * outcome with the preference file and the autostart entry on disk. The temporary folders and the
 * URL handler are set up once for the whole run, and the settings object is a shared instance, so
 * state carries over from one row or test to the next. Each storage row therefore sets its own
 * starting values, and the link test empties the URL list itself.
 */
#include "Common/VYEncryptUtil.h"
#include "Common/VYUrlOpener.h"
#include "Platform/VYPlatformAutostart.h"
#include "System/VYLauncherSetting.h"
#include "Widget/Setting/VYSettingChooseButton.h"
#include "Widget/Setting/VYSettingDialog.h"
#include "Widget/VYImageTextPushButton.h"
#include "support/VYTestRoots.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
QList<QUrl> g_opened;
void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

// A file that cannot be opened reads as a marker instead of an empty array. Missing before and
// after then compares equal, while a file that appears or vanishes in between does not.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}
}

class TstVYSettingDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;

    // Uses m_roots without a check, so it works only after initTestCase has created the folders.
    QString preferencePath() const { return m_roots->cacheFolder() + QStringLiteral("/vy_game_temp.bin"); }
    QString autostartPath() const { return VYPlatformAutostart::entryPath(QCoreApplication::applicationName()); }
    // The preference is stored as the text "true" or "false", not as a JSON boolean, for which
    // toString() would return an empty string. Content that does not parse also ends up empty and
    // so matches neither expected value.
    QString storedExit() const
    {
        QByteArray json;
        VYEncryptUtil::unscramblePreference(json, readFile(preferencePath()));
        return QJsonDocument::fromJson(json).object().value("exit").toString();
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        VYUrlOpener::setHandler(&captureUrl);
    }

    // Exit and tray act as a pair where clicking the chosen one again keeps it, while start at
    // boot flips on each click: true, clicked twice, is true again. In the cancel and close rows
    // the values afterwards equal those before, whatever was clicked.
    void choicesAndStorage_data()
    {
        QTest::addColumn<bool>("exitBefore");
        QTest::addColumn<bool>("autoBefore");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("exitAfter");
        QTest::addColumn<bool>("autoAfter");
        QTest::newRow("tray chosen and confirmed") << true << false << QStringList{"tray"} << "confirm" << false << false;
        QTest::newRow("chosen button again changes nothing")
            << true << false << QStringList{"exit", "exit"} << "confirm" << true << false;
        QTest::newRow("exit chosen") << false << true << QStringList{"exit"} << "confirm" << true << true;
        QTest::newRow("start at boot twice is as before")
            << false << true << QStringList{"auto", "auto"} << "confirm" << false << true;
        QTest::newRow("start at boot on") << false << false << QStringList{"auto"} << "confirm" << false << true;
        QTest::newRow("cancel writes nothing") << true << false << QStringList{"tray", "auto"} << "cancel" << true
                                               << false;
        QTest::newRow("close writes nothing") << false << true << QStringList{"exit", "auto"} << "close" << false
                                              << true;
    }

    void choicesAndStorage()
    {
        QFETCH(bool, exitBefore);
        QFETCH(bool, autoBefore);
        QFETCH(QStringList, clicks);
        QFETCH(QString, answer);
        QFETCH(bool, exitAfter);
        QFETCH(bool, autoAfter);
        // The setters write to disk themselves: the cancel row expects its starting value in the
        // file although nothing is confirmed. They have to run before the snapshots below and
        // before the dialog is built.
        VYLauncherSetting::instance()->setExit(exitBefore);
        VYLauncherSetting::instance()->setAutoStart(autoBefore);
        const QByteArray preferencesBefore = readFile(preferencePath());
        const QByteArray autostartBefore = readFile(autostartPath());

        VYSettingDialog dialog;
        // The spy has to be connected before the clicks, because signals sent earlier are not
        // recorded.
        QSignalSpy languageChanged(&dialog, &VYSettingDialog::onClickOtherLanaguge);
        dialog.show();
        QCOMPARE(dialog.exitChoice()->chooseState(), exitBefore);
        QCOMPARE(dialog.trayChoice()->chooseState(), !exitBefore);
        QCOMPARE(dialog.autoStartChoice()->chooseState(), autoBefore);
        for (const QString &click : clicks) {
            // A word other than "tray" or "exit" selects start at boot, so a misspelled entry in
            // the data would click that button.
            QPushButton *button = click == "tray" ? dialog.trayChoice()
                : click == "exit"                 ? dialog.exitChoice()
                                                  : dialog.autoStartChoice();
            QTest::mouseClick(button, Qt::LeftButton);
            // Checked after each click, not just at the end: exactly one of the two must be
            // chosen, also after a click on start at boot.
            QVERIFY(dialog.exitChoice()->chooseState() != dialog.trayChoice()->chooseState());
        }
        // The cast gives the inner conditional a QPushButton pointer as its type, since pointers
        // to two sibling classes have no common type. Here too, a word that is neither "confirm"
        // nor "cancel" means the close button.
        QPushButton *finish = answer == "confirm" ? dialog.confirmButton()
            : answer == "cancel"                  ? static_cast<QPushButton *>(dialog.cancelButton())
                                                  : dialog.closeButton();
        QTest::mouseClick(finish, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), answer == "confirm" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(languageChanged.count(), 0);

        // Compares raw bytes, so even rewriting the same values in another form would count as a
        // write.
        if (answer != "confirm") {
            QCOMPARE(readFile(preferencePath()), preferencesBefore);
            QCOMPARE(readFile(autostartPath()), autostartBefore);
        }
        QCOMPARE(storedExit(), exitAfter ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(VYLauncherSetting::instance()->isExit(), exitAfter);
        // For start at boot the existence of the entry file is the stored value; its content is
        // not looked at here.
        QCOMPARE(QFileInfo::exists(autostartPath()), autoAfter);
    }

    void languageVersionAndLinks()
    {
        VYSettingDialog dialog;
        const int index = VYLauncherSetting::instance()->languageIndex();
        // The list holds just the current language. An index other than 0 or 1 has no name, and
        // the box must then be empty, with no items and no current text.
        const QString name = index == 1 ? QStringLiteral("English") : index == 0 ? QStringLiteral("中文") : QString();
        QCOMPARE(dialog.languageChoice()->count(), name.isEmpty() ? 0 : 1);
        QCOMPARE(dialog.languageChoice()->currentText(), name);
        QCOMPARE(dialog.versionLabel()->text(), QStringLiteral(VY_LAUNCHER_VERSION));

        // No per-test setup empties the list in this class, so links from earlier tests would
        // otherwise be counted.
        g_opened.clear();
        QTest::mouseClick(dialog.termsLink(), Qt::LeftButton);
        QTest::mouseClick(dialog.privacyLink(), Qt::LeftButton);
        // Each link opens exactly one address, in click order. A failed comparison leaves the test
        // here, which keeps the subscripts below in range.
        QCOMPARE(g_opened.size(), 2);
        // Only index 1 selects the English pages; 0 and any other index expect the second path of
        // each pair.
        const bool english = index == 1;
        QCOMPARE(g_opened[0].scheme(), QStringLiteral("https"));
        QCOMPARE(g_opened[0].path(), english ? QStringLiteral("/p/terms_of_service.html")
                                             : QStringLiteral("/p/agreement_public.html"));
        QCOMPARE(g_opened[1].path(), english ? QStringLiteral("/p/launcher_en_privacy.html")
                                             : QStringLiteral("/p/launcher_zh_privacy.html"));
    }
};

QTEST_MAIN(TstVYSettingDialog)
#include "tst_vysettingdialog.moc"
