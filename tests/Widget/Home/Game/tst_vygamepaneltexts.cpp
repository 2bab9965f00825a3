/*
 * Feeds text that looks like HTML into the game panel's pages and the low-disk window, then checks
 * that a person would read the raw characters. initTestCase records an install folder with tags in
 * its name before a page or window reads it. The data-driven slot builds one page per row, hands
 * it a long markup version, retranslates it in some rows, and finds the label by its prefix. Label
 * and tool tip comparisons go through seenText, which repeats Qt's choice between plain and rich
 * text, so a text drawn as HTML comes out different from what went in.
 */
#include "Game/VYGameFileManager.h"
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/Home/Game/VYDownloadGame.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/VYElidedText.h"
#include "Widget/VYLineEdit.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// The game panel's pages show the game versions (from the server, or the installed
// one from the local record) and the install folder of record as the characters they
// are, and the versions cut as every remote text is.
namespace {
const QString kMarkup = QStringLiteral("<img src=\"file:///etc/hostname\"><table><tr><td>x</td></tr></table>");

// 66 characters of markup and 300 nines make 366. The markup stands first, so a cut from the right
// takes nines before it touches a tag.
QString hostileVersion()
{
    return kMarkup + QString(300, QLatin1Char('9'));
}

// What a person sees of a text that Qt takes as markup when it looks like markup
// (labels in their default format, tool tips).
QString seenText(const QString &text, Qt::TextFormat format)
{
    // AutoText is settled by mightBeRichText, as Qt does it; a format that is neither plain nor
    // AutoText counts as markup.
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
    if (plain)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The first label whose raw text fits wins, so a prefix must suit one label of the page. When none
// fits, the returned sentence makes the caller's comparison fail and names the prefix.
QString seenLabelText(QWidget *page, const QString &prefix)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text().startsWith(prefix))
            return seenText(label->text(), label->textFormat());
    }
    return QStringLiteral("<no label starting with %1>").arg(prefix);
}

enum class Shown { InstallFolderPage, InstallFolderPageRetranslated, StartPageLatest, StartPageCurrent,
                   StartPageRetranslated, DownloadPage, DownloadPageRetranslated };
}
// addColumn and QFETCH need the enum as a meta type. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Shown)

class TstVYGamePanelTexts : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    QString m_recordedFolder;

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        // There is no slash inside the tags, so this is one folder name below the root.
        m_recordedFolder = m_roots->root() + QStringLiteral("/<img src=x><b>Games");
        VYGameFileManager::instance()->setInstallDirectory(m_recordedFolder);
        QCOMPARE(VYGameFileManager::instance()->getInstallDirectory(), m_recordedFolder);
    }

    void versionsShownAsTheyAre_data()
    {
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("install-folder page") << Shown::InstallFolderPage << QStringLiteral("最新版本：");
        QTest::newRow("install-folder page, language change")
            << Shown::InstallFolderPageRetranslated << QStringLiteral("最新版本：");
        QTest::newRow("start page, latest") << Shown::StartPageLatest << QStringLiteral("最新版本：");
        // The installed-version prefix ends in an ASCII colon and a space, the others in a
        // full-width colon; startsWith needs the exact characters.
        QTest::newRow("start page, installed") << Shown::StartPageCurrent << QStringLiteral("当前版本: ");
        QTest::newRow("start page, language change") << Shown::StartPageRetranslated << QStringLiteral("当前版本: ");
        QTest::newRow("download page") << Shown::DownloadPage << QStringLiteral("下载版本：");
        QTest::newRow("download page, language change")
            << Shown::DownloadPageRetranslated << QStringLiteral("下载版本：");
    }

    void versionsShownAsTheyAre()
    {
        QFETCH(Shown, shown);
        QFETCH(QString, prefix);
        const QString version = hostileVersion();
        std::unique_ptr<QWidget> page;
        switch (shown) {
        case Shown::InstallFolderPage:
        case Shown::InstallFolderPageRetranslated: {
            auto *folderPage = new VYStartDownloadGame;
            page.reset(folderPage);
            folderPage->setLatestVersion(version);
            if (shown == Shown::InstallFolderPageRetranslated)
                folderPage->retranslateUI();
            break;
        }
        case Shown::StartPageLatest:
        case Shown::StartPageCurrent:
        case Shown::StartPageRetranslated: {
            auto *startPage = new VYStartupGame(false);
            // The pointer owns the page before anything is compared, because a failing QCOMPARE
            // returns from the slot at once.
            page.reset(startPage);
            startPage->setLatestVersion(version);
            startPage->setCurrentVersion(version);
            if (shown == Shown::StartPageRetranslated) {
                startPage->retranslateUI();
                // A row carries one prefix but this page shows two versions, so the latest one is
                // checked here and the installed one after the switch.
                QCOMPARE(seenLabelText(startPage, QStringLiteral("最新版本：")),
                         QStringLiteral("最新版本：") + version.left(kMaxRemoteTextChars));
            }
            break;
        }
        case Shown::DownloadPage:
        case Shown::DownloadPageRetranslated: {
            auto *downloadPage = new VYDownloadGame;
            page.reset(downloadPage);
            downloadPage->setVersion(version);
            if (shown == Shown::DownloadPageRetranslated)
                downloadPage->retranslateUI();
            break;
        }
        }
        QCOMPARE(seenLabelText(page.get(), prefix), prefix + version.left(kMaxRemoteTextChars));
    }

    // The folder of record may name anything a file name can hold.
    void recordedFolderToolTipShownAsItIs()
    {
        VYStartDownloadGame page;
        QCOMPARE(page.folderText(), m_recordedFolder);
        // A tool tip has no format of its own to ask for; Qt judges it by its look, hence
        // AutoText.
        QCOMPARE(seenText(page.pathEdit()->toolTip(), Qt::AutoText), m_recordedFolder);
    }

    // The low-disk window the panel raises names the folder of record too.
    void lowDiskAlertShowsTheFolderAsItIs()
    {
        VYDiskAlert *alert = VYDiskAlert::instance();
        alert->refreshText();
        const QString message = alert->message();
        // The raw tag proves that the folder name got into the message. Without it the next
        // comparison could pass on a text that names no folder.
        QVERIFY2(message.contains(QLatin1String("<b>")), qPrintable(message));
        // The whole message is the prefix, so a label must hold it unescaped and in a format that
        // shows it as plain text.
        QCOMPARE(seenLabelText(alert, message), message);
    }
};

QTEST_MAIN(TstVYGamePanelTexts)
#include "tst_vygamepaneltexts.moc"
