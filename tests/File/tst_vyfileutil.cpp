/*
 * Checks file helpers on a real disk: size texts, making and removing folders, joining paths that
 * come from outside, and replacing or deleting single files. The tests work below base(), which
 * init() creates and cleanup() removes around each test and each data row, so none sees another's
 * files. The log capture lives for the whole run, so a test that looks for a line clears it
 * beforehand.
 */
#include "File/VYFileUtil.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QtTest>
#include <thread>

class TstVYFileUtil : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

    QString base() const { return m_roots.root() + QStringLiteral("/base"); }

private slots:
    void init() { QDir().mkpath(base()); }
    void cleanup() { QDir(base()).removeRecursively(); }

    void formatSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0K";
        QTest::newRow("zero") << qint64(0) << "0K";
        // 1/1024 is about 0.001 and rounds to 0.00. Sizes above zero have two decimals, while zero
        // and negative sizes give a plain 0K.
        QTest::newRow("one byte") << qint64(1) << "0.00K";
        QTest::newRow("1023") << qint64(1023) << "1.00K";
        QTest::newRow("last K") << qint64(1023999) << "1000.00K";
        // The unit changes at 1000 times 1024 bytes, although the division uses 1024: 1023999/1024
        // rounds to 1000.00K, and one byte more is 1024000/1048576, which gives 0.98M.
        QTest::newRow("first M") << qint64(1024000) << "0.98M";
        // The same step one unit higher: 1000 times 1048576 bytes is 0.98 of 1073741824.
        QTest::newRow("first G") << qint64(1048576000) << "0.98G";
        QTest::newRow("5 G") << qint64(5368709120LL) << "5.00G";
    }

    void formatSize()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QString out = QStringLiteral("old");
        VYFileUtil::formatSize(size, out);
        QCOMPARE(out, text);
    }

    void makeRelativePathCreatesFoldersNotTheFile()
    {
        // The last piece is taken as the file name, so a bare name needs no folder and still
        // succeeds.
        QVERIFY(VYFileUtil::makeRelativePath(base(), QStringLiteral("file.bin")));
        QCOMPARE(QDir(base()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
        QVERIFY(VYFileUtil::makeRelativePath(base(), QStringLiteral("a/b/c/file.bin")));
        QVERIFY(QFileInfo(base() + QStringLiteral("/a/b/c")).isDir());
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/a/b/c/file.bin")));
        // An empty relative path is a success with nothing to do, while an empty base path is an
        // error, as the next test shows.
        QVERIFY(VYFileUtil::makeRelativePath(base(), QString()));
    }

    void makeRelativePathReportsFailures()
    {
        m_capture.clear();
        QVERIFY(!VYFileUtil::makeRelativePath(QString(), QStringLiteral("a/b")));
        QVERIFY(m_capture.contains(QStringLiteral("create dir error, path is null"), 3));

        // A plain file named "a" stands where the folder "a" is needed. This makes the creation
        // fail whatever rights the user running the test has.
        QFile blocker(base() + QStringLiteral("/a"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!VYFileUtil::makeRelativePath(base(), QStringLiteral("a/b/file")));
        QVERIFY(m_capture.contains(base() + QStringLiteral("/a/b/file, create dir error"), 3));
    }

    // Another creator (a process, a direct mkdir: not our mutex) makes a level between
    // our look and our mkdir: the path is still made below it.
    void makeRelativePathGoesOnBelowALevelAnotherCreatorMade()
    {
        VYFileUtil::s_levelMissingHookForTest.store([](const QString &folder) { QDir().mkdir(folder); });
        const bool made = VYFileUtil::makeRelativePath(base(), QStringLiteral("p/q/r/file.bin"));
        // Taken out before the first check, because a failed QVERIFY returns at once and would
        // leave the hook active for later tests.
        VYFileUtil::s_levelMissingHookForTest.store(nullptr);
        QVERIFY(made);
        QVERIFY(QFileInfo(base() + QStringLiteral("/p/q/r")).isDir());
    }

    void makeRelativePathFromManyThreads()
    {
        // A plain array gives each thread its own bool to write. The elements of a
        // std::vector<bool> share bytes, so writing them from several threads would be a data
        // race.
        bool results[16] = {};
        std::vector<std::thread> threads;
        // All threads want the same five levels, so a thread that finds a level already made by
        // another has to carry on and report success.
        for (bool &result : results)
            threads.emplace_back([this, &result] { result = VYFileUtil::makeRelativePath(base(), QStringLiteral("x/y/z/w/v/f")); });
        for (std::thread &thread : threads)
            thread.join();
        for (bool result : results)
            QVERIFY(result);
        QVERIFY(QFileInfo(base() + QStringLiteral("/x/y/z/w/v")).isDir());
    }

    void removeDirTreeKeepsHiddenFiles()
    {
        QVERIFY(QDir().mkpath(base() + QStringLiteral("/tree/sub")));
        for (const char *name : {"/tree/a", "/tree/sub/b"}) {
            QFile file(base() + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        VYFileUtil::removeDirTree(base() + QStringLiteral("/tree"));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/tree")));

        QVERIFY(QDir().mkpath(base() + QStringLiteral("/hidden")));
        for (const char *name : {"/hidden/.secret", "/hidden/plain"}) {
            QFile file(base() + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        VYFileUtil::removeDirTree(base() + QStringLiteral("/hidden"));
        // The hidden file stays, and so does the folder that holds it, while the visible file
        // beside it is deleted.
        QVERIFY(QFileInfo::exists(base() + QStringLiteral("/hidden/.secret")));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/hidden/plain")));
        // A link is removed itself; what it points at stays.
        QVERIFY(QDir().mkpath(base() + QStringLiteral("/outside")));
        QFile outsideFile(base() + QStringLiteral("/outside/keep"));
        QVERIFY(outsideFile.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(base() + QStringLiteral("/linked")));
        QVERIFY(QFile::link(base() + QStringLiteral("/outside"), base() + QStringLiteral("/linked/to-outside")));
        // Two cases: a link found inside the tree, and a link that is itself the path passed in.
        QVERIFY(QFile::link(base() + QStringLiteral("/outside"), base() + QStringLiteral("/top-link")));
        VYFileUtil::removeDirTree(base() + QStringLiteral("/linked"));
        VYFileUtil::removeDirTree(base() + QStringLiteral("/top-link"));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/linked")));
        // isSymLink() looks at the link itself, whereas exists() follows it and would answer for
        // the folder it points at.
        QVERIFY(!QFileInfo(base() + QStringLiteral("/top-link")).isSymLink());
        QVERIFY(QFileInfo::exists(base() + QStringLiteral("/outside/keep")));

        // There is no result to compare: an empty and a missing path pass if the calls return.
        VYFileUtil::removeDirTree(QString());
        VYFileUtil::removeDirTree(base() + QStringLiteral("/missing"));
    }

    void joinChecked_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "a/b/c.pak" << true;
        QTest::newRow("dot-file") << ".config/x" << true;
        // Only a piece that is exactly two dots is a parent step; names that merely contain dots
        // are accepted.
        QTest::newRow("dots inside a name") << "a/..b/c..d" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("inner parent") << "a/../../x" << false;
        // Refused although it would resolve to "b" inside the base: the pieces are judged as
        // written, without resolving the path first.
        QTest::newRow("parent that stays inside") << "a/../b" << false;
        QTest::newRow("dot") << "./x" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty piece") << "a//b" << false;
        QTest::newRow("trailing slash") << "a/" << false;
        QTest::newRow("backslash") << "a\\..\\b" << false;
        QTest::newRow("drive") << "C:/x" << false;
        // The length is given because the text would otherwise end at the zero character, leaving
        // "a", an acceptable path.
        QTest::newRow("nul") << QString::fromUtf8("a\0b", 3) << false;
        QTest::newRow("empty") << "" << false;
    }

    void joinChecked()
    {
        QFETCH(QString, relative);
        QFETCH(bool, accepted);
        // A refused path must leave the output as it was, so the old text is compared in that
        // case.
        QString out = QStringLiteral("untouched");
        QCOMPARE(VYFileUtil::joinChecked(base(), relative, &out), accepted);
        if (accepted)
            QCOMPARE(out, base() + QLatin1Char('/') + relative);
        else
            QCOMPARE(out, QStringLiteral("untouched"));
    }

    void joinRemote_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("joined");       // empty: refused
        // Leading and doubled slashes, which joinChecked refuses, are dropped here. What remains
        // is joined with single slashes, so "Data//a.pak" becomes "/Data/a.pak" below the base.
        QTest::newRow("leading slash") << "/Data/a.pak" << "/Data/a.pak";
        QTest::newRow("doubled slash") << "Data//a.pak" << "/Data/a.pak";
        QTest::newRow("plain") << "Data/a.pak" << "/Data/a.pak";
        QTest::newRow("parent after slash") << "/../a.pak" << "";
        // Once the slashes are dropped nothing is left, and that is refused like an empty path.
        QTest::newRow("only slashes") << "//" << "";
        QTest::newRow("backslash") << "/Data\\a.pak" << "";
    }

    void joinRemote()
    {
        QFETCH(QString, remote);
        QFETCH(QString, joined);
        QString out;
        QCOMPARE(VYFileUtil::joinRemote(base(), remote, &out), !joined.isEmpty());
        // Both functions must agree on every row, so that a path accepted by the check alone can
        // also be joined later.
        QCOMPARE(VYFileUtil::isSafeRemotePath(remote), !joined.isEmpty());
        if (!joined.isEmpty())
            QCOMPARE(out, base() + joined);
    }

    void writeFileAtomicallyReplacesOrKeeps()
    {
        const QString path = base() + QStringLiteral("/record.json");
        QVERIFY(VYFileUtil::writeFileAtomically(path, "first"));
        QVERIFY(VYFileUtil::writeFileAtomically(path, "second"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // Missing parent folders are not created; the write fails instead.
        QVERIFY(!VYFileUtil::writeFileAtomically(base() + QStringLiteral("/missing/record.json"), "x"));
        QVERIFY(QDir().mkpath(base() + QStringLiteral("/folder")));
        // An existing folder at the target path is not replaced by a file.
        QVERIFY(!VYFileUtil::writeFileAtomically(base() + QStringLiteral("/folder"), "x"));
    }

    void deleteFileLogsTheSecondTry()
    {
        const QString path = base() + QStringLiteral("/gone");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(VYFileUtil::deleteFile(path));
        // Cleared so that the line found below must come from the second call, which fails because
        // the first has already removed the file.
        m_capture.clear();
        QVERIFY(!VYFileUtil::deleteFile(path));
        QVERIFY(m_capture.contains(QStringLiteral("code:2,fail to delete file:") + path, 1));
    }
};

QTEST_GUILESS_MAIN(TstVYFileUtil)
#include "tst_vyfileutil.moc"
