/*
 * Drives one install-folder page through paths, clicks, sizes and dialogs, and checks what it
 * emits and shows. The slots run in declaration order on the shared m_page, so the path in its box
 * and its last accepted click carry over from one slot to the next. Free space comes from a fake
 * source, and the slots that test download clicks set the tick with a VYTestClock, so the results
 * don't hang on the machine's disk or timing. Those clicks go through clickWith, which fills the
 * box, arms an answer, clicks and returns the message that appeared.
 */
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Widget/Home/Game/VYStartDownloadGame.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYLineEdit.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The install-folder page: which paths it hands over, its click rule and its space line.
namespace {
// What fakeFreeSpace reports for whatever path it is asked about. diskSpace sets it before the
// page updates its line; -1 plays the unknown size.
qint64 g_freeBytes = 0;

qint64 fakeFreeSpace(const QString &)
{
    return g_freeBytes;
}

constexpr qint64 kGiB = 1024LL * 1024 * 1024;
}

class TstVYStartDownloadGame : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    // Declared after m_roots, so it is destroyed first, while the test folders' owner still
    // exists.
    std::unique_ptr<VYStartDownloadGame> m_page;

    // Loses its write permission in initTestCase: the folder "user" inside it exists, but nothing
    // can be created beside that folder.
    QString lockedParent() const { return m_roots->root() + QStringLiteral("/locked"); }
    QString aFile() const { return m_roots->root() + QStringLiteral("/games/a file"); }
    QString aLinkToAFile() const { return m_roots->root() + QStringLiteral("/games/a link"); }

    // Clicks the download button with path in the edit; the message box text shown
    // (answered with OK), or empty when none was shown.
    QString clickWith(const QString &path)
    {
        m_page->pathEdit()->setText(path);
        QString shown;
        // Armed before the click, because a modal box runs inside mouseClick and has to be closed
        // before that call returns. If no box opens, the lambda never runs and the result stays
        // empty.
        VYModalAnswerer answerer;
        answerer.answerWith([&shown](QWidget *modal) {
            // Title and text are joined with a bar so that one table column checks both, as in
            // "error|路径无效".
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                shown = box->windowTitle() + QLatin1Char('|') + box->text();
            // Closes a modal of another type too, so the click can return; only a QMessageBox
            // leaves its text behind.
            modal->close();
        });
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        return shown;
    }

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        // Installed before the page is built, so that the page's constructor already meets the
        // fake source.
        VYPlatformFile::setFreeSpaceSource(&fakeFreeSpace);
        m_page.reset(new VYStartDownloadGame);
        // The inner folder has to be made first; once the parent has lost its write permission,
        // mkpath could not add it.
        QVERIFY(QDir().mkpath(lockedParent() + QStringLiteral("/user")));
        QVERIFY(QFile::setPermissions(lockedParent(), QFile::ReadOwner | QFile::ExeOwner));
        // Also creates the "games" level that the file and the link below need.
        QVERIFY(QDir().mkpath(m_roots->root() + QStringLiteral("/games/kept")));
        QFile file(aFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Gives the table a path that is not itself a regular file but leads to one.
        QVERIFY(QFile::link(aFile(), aLinkToAFile()));
    }

    void cleanupTestCase()
    {
        // Removing "user" needs write permission on its parent, so the permission is given back
        // before the test folders go.
        QFile::setPermissions(lockedParent(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The default folder lies in the (writable) application folder and is made at once.
    void defaultFolder()
    {
        // This slot has to come before the click slots, which overwrite the folder the page chose
        // when it was built.
        const QString expected = m_roots->applicationDir() + QStringLiteral("/Trevanis Ashmoor");
        QCOMPARE(m_page->folderText(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QVERIFY(m_page->isFolderSelectable());
    }

    // isValidPath is static and judges the text alone, so these paths need not exist. A colon
    // passes at index 1, as in "C:", and inside a path that begins with a slash, as in
    // "/mnt/disk:2". The full-width colon and question mark are refused wherever these rows put
    // them.
    void pathRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("windows backslashes") << QStringLiteral("C:\\Games\\Trevanis Ashmoor") << true;
        QTest::newRow("windows slashes") << QStringLiteral("D:/x") << true;
        QTest::newRow("linux absolute") << QStringLiteral("/home/user/Games/Trevanis Ashmoor") << true;
        QTest::newRow("linux colon in a name") << QStringLiteral("/mnt/disk:2/Games") << true;
        QTest::newRow("relative") << QStringLiteral("Games/Trevanis") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("asterisk") << QStringLiteral("/home/u/Ga*mes") << false;
        QTest::newRow("question mark") << QStringLiteral("C:/Games?") << false;
        QTest::newRow("full-width question mark") << QStringLiteral("/home/u/Games\uFF1F") << false;
        QTest::newRow("quote") << QStringLiteral("/home/u/\"Games\"") << false;
        QTest::newRow("bar and angles") << QStringLiteral("/home/u/a|b<c>") << false;
        QTest::newRow("colon at 0") << QStringLiteral(":Games") << false;
        // The colon's index is 3, so it is no drive colon, and the path does not begin with a
        // slash.
        QTest::newRow("colon at 3") << QStringLiteral("abc:") << false;
        // The colon at index 1 is accepted as the drive's; the one at index 8 makes the path
        // invalid.
        QTest::newRow("second colon") << QStringLiteral("C:/Games:2") << false;
        QTest::newRow("full-width drive colon") << QStringLiteral("C\uFF1A/Games") << false;
        QTest::newRow("full-width colon in linux path") << QStringLiteral("/home/u/a\uFF1Ab") << false;
    }

    void pathRules()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(VYStartDownloadGame::isValidPath(path), valid);
    }

    // What a click hands over: the length limit comes first, then the path rules, a
    // path naming anything but a folder, and the room for the download cache beside
    // the folder. Trailing separators are dropped before any check; missing levels of
    // an accepted folder are made.
    void clickTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("handed");   // with no message
        const QString base = m_roots->root() + QStringLiteral("/games/");
        // The fill makes up whatever the root's length leaves, so the path has exactly 200
        // characters wherever the test folders lie, as long as base itself is shorter.
        const QString at200 = base + QString(200 - base.size(), QLatin1Char('a'));
        QTest::newRow("200 characters") << at200 << QString() << at200;
        QTest::newRow("201 characters") << base + QString(201 - base.size(), QLatin1Char('a'))
                                        << QStringLiteral("error|路径长度超出允许范围") << QString();
        // Breaks both rules at once, 201 characters and an asterisk. The length message shows
        // which check runs first.
        QTest::newRow("201 characters, invalid too") << at200 + '*' << QStringLiteral("error|路径长度超出允许范围")
                                                     << QString();
        QTest::newRow("invalid") << QStringLiteral("C:/Games?") << QStringLiteral("error|路径无效") << QString();
        // The download cache would be the root folder's own child, or beside a folder
        // in a parent the user may not write (the home folder in /home).
        QTest::newRow("the root folder") << QStringLiteral("/") << QStringLiteral("error|路径无效") << QString();
        QTest::newRow("parent not writable") << lockedParent() + QStringLiteral("/user") << QStringLiteral("error|路径无效")
                                             << QString();
        QTest::newRow("a regular file") << aFile() << QStringLiteral("error|路径无效") << QString();
        QTest::newRow("a link to a regular file") << aLinkToAFile() << QStringLiteral("error|路径无效") << QString();
        // Both slashes go, and the signal carries the path ending in "kept".
        QTest::newRow("existing folder, trailing slashes") << base + QStringLiteral("kept//") << QString()
                                                           << base + QStringLiteral("kept");
        // Neither "new" nor the folder below it exists before the click; the isDir check in
        // clickTable proves that both were made.
        QTest::newRow("two levels below an existing folder")
            << base + QStringLiteral("new/Trevanis Ashmoor") << QString() << base + QStringLiteral("new/Trevanis Ashmoor");
    }

    void clickTable()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QString, handed);
        // Static, so it grows from row to row: 105000 for the first, 110000 for the second, 150000
        // for the tenth. A fresh start in each row would put every click at the same tick, and the
        // page would drop those after the first.
        static quint32 tick = 100000;
        VYTestClock clock(tick += 5000);   // each row's click beyond the last one's 1000 ms
        QSignalSpy clicked(m_page.get(), &VYStartDownloadGame::onClicked);
        QCOMPARE(clickWith(path), message);
        // A refused path must show its message and also keep the signal from being emitted.
        QCOMPARE(clicked.count(), message.isEmpty() ? 1 : 0);
        if (message.isEmpty()) {
            QCOMPARE(clicked.first().at(0).toString(), handed);
            QVERIFY(QFileInfo(handed).isDir());
        }
    }

    // The first click counts even at a tick below 1000; then 1000 ms drop, 1001 count.
    void clickDebounce()
    {
        // In a full run the page accepted its last click at tick 150000, in clickTable. The clock
        // now stands far behind that, and the click must still count.
        VYTestClock clock(100);
        QSignalSpy clicked(m_page.get(), &VYStartDownloadGame::onClicked);
        const QString path = m_roots->root() + QStringLiteral("/games/Trevanis");
        QCOMPARE(clickWith(path), QString());
        QCOMPARE(clicked.count(), 1);
        clock.advance(1000);
        // Tick 1100 is exactly 1000 after the accepted click at 100, so it is dropped.
        clickWith(path);
        QCOMPARE(clicked.count(), 1);
        clock.advance(1);
        // Tick 1101 is 1001 after the accepted click but only 1 after the dropped one. That it
        // counts shows that a dropped click does not restart the wait.
        clickWith(path);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.last().at(1).toBool(), false);
    }

    void diskSpace_data()
    {
        QTest::addColumn<qint64>("scanTotal");
        QTest::addColumn<qint64>("scanLocal");
        QTest::addColumn<qint64>("remoteTotal");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<bool>("enough");
        QTest::addColumn<QString>("line");
        // The space needed is scanTotal minus scanLocal, or remoteTotal when there was no scan,
        // and the free space must exceed it. Equal sizes are therefore not enough. The zeros are
        // written 0LL because QTest checks each value's type against its column, here qint64.
        QTest::newRow("need equals free") << 10 * kGiB << 0LL << 0LL << 10 * kGiB << false
                                          << QStringLiteral("所需空间：10.00G  可用空间：10.00G");
        // One byte decides the result although both figures still round to 10.00G, so the line
        // alone cannot tell the two rows apart.
        QTest::newRow("one byte more free") << 10 * kGiB << 0LL << 0LL << 10 * kGiB + 1 << true
                                            << QStringLiteral("所需空间：10.00G  可用空间：10.00G");
        // 10 minus 4 leaves 6 GiB to fetch, which fits into 7; the full 10 would not.
        QTest::newRow("downloaded part counts") << 10 * kGiB << 4 * kGiB << 0LL << 7 * kGiB << true
                                                << QStringLiteral("所需空间：6.00G  可用空间：7.00G");
        QTest::newRow("no scan yet: remote total") << 0LL << 0LL << 2 * kGiB << kGiB << false
                                                   << QStringLiteral("所需空间：2.00G  可用空间：1.00G");
        // 10 bytes are about 0.0098K and show as 0.01K. The negative size shows as 0K and never
        // counts as enough.
        QTest::newRow("unknown free space") << 10LL << 0LL << 0LL << -1LL << false
                                            << QStringLiteral("所需空间：0.01K  可用空间：0K");
    }

    void diskSpace()
    {
        QFETCH(qint64, scanTotal);
        QFETCH(qint64, scanLocal);
        QFETCH(qint64, remoteTotal);
        QFETCH(qint64, freeBytes);
        QFETCH(bool, enough);
        QFETCH(QString, line);
        VYGameFileManager *files = VYGameFileManager::instance();
        {
            // The manager emits nothing while the scan sizes go in. The blocker ends with this
            // scope, before the remote size is set.
            const QSignalBlocker quiet(files);
            files->setLocalSize(scanTotal, scanLocal);
        }
        files->setRemoteTotalSize(remoteTotal);
        g_freeBytes = freeBytes;
        m_page->pathEdit()->setText(m_roots->root() + QStringLiteral("/games/Trevanis"));
        // Called directly, so the comparisons below see the sizes and the free space of this row.
        m_page->updateDiskSpaceInfo();
        QCOMPARE(m_page->isEnoughSpace(), enough);
        QCOMPARE(m_page->downloadButton()->isEnabled(), enough);
        QCOMPARE(m_page->diskSpaceText(), line);
    }

    // The link sets the redirect flag; a cancelled picker clears it again.
    void redirectFlag()
    {
        VYModalAnswerer answerer;
        // The picker opens during the emit below, so its answer has to be waiting. No answer
        // pending afterwards proves that it did open.
        answerer.answer(VYModalAnswerer::Escape);
        emit m_page->linkLabel()->linkActivated(QStringLiteral("https://example.invalid/"));
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(m_page->isRedirect(), false);
    }

    // The picker opens where the folder in the box is.
    void pickerStartsAtTheFolderInTheBox()
    {
        const QString folder = m_roots->root() + QStringLiteral("/games/kept");
        m_page->pathEdit()->setText(folder);
        QString openedAt;
        VYModalAnswerer answerer;
        answerer.answerWith([&openedAt](QWidget *modal) {
            // Read while the picker is open, since the dialog may be gone once the click returns.
            if (auto *picker = qobject_cast<QFileDialog *>(modal))
                openedAt = picker->directory().absolutePath();
            VYModalAnswerer::actionFor(VYModalAnswerer::Escape)(modal);
        });
        QTest::mouseClick(m_page->openFolderButton(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(openedAt, folder);
        // Escape must leave the box as it was.
        QCOMPARE(m_page->folderText(), folder);
    }

    void lockedFolder()
    {
        // The lock has to cover the button and the path box alike.
        m_page->setFolderSelectable(false);
        QVERIFY(!m_page->openFolderButton()->isEnabled());
        QVERIFY(!m_page->pathEdit()->isClickable());
        m_page->setFolderSelectable(true);
        QVERIFY(m_page->pathEdit()->isClickable());
    }
};

QTEST_MAIN(TstVYStartDownloadGame)
#include "tst_vystartdownloadgame.moc"
