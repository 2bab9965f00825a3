/*
 * Puts files, links and FIFOs where VYPlatformFile is to write or read, then checks what the call
 * did to them and to their surroundings. Replacing must take over the path itself and leave a
 * link's target alone, while copying and appending must refuse what is no regular file. Calls
 * report failure by their result and an errno value. The tests share one folder, so each row
 * builds its own file names, and they change process-wide state (the umask, the write function)
 * that must be put back before a check can end the test early.
 */
#include "Platform/VYPlatformFile.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <sys/stat.h>

namespace {
// Gives an empty array also when the file cannot be opened, so compare with text that is not
// empty. Opening follows links and would block on a FIFO; check the kind of file first.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContents(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when the QFile goes out of scope, so
    // callers find it complete.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}

// The file calls that meet whatever another program left in a file's place.
class TestVYPlatformFile : public QObject
{
    Q_OBJECT

private slots:
    void replaceFileReplacesWhatHoldsThePathNeverWritingThroughIt_data();
    void replaceFileReplacesWhatHoldsThePathNeverWritingThroughIt();
    void replaceFileKeepsTheModeOfTheFileItReplaces_data();
    void replaceFileKeepsTheModeOfTheFileItReplaces();
    void aFailedReplaceLeavesTheOldFile();
    void readersAndWritersRefuseWhatIsNoRegularFile_data();
    void readersAndWritersRefuseWhatIsNoRegularFile();

private:
    QString pathOf(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Removed with its contents when the test object is destroyed; until then the files of earlier
    // rows stay.
    QTemporaryDir m_dir;
};

void TestVYPlatformFile::replaceFileReplacesWhatHoldsThePathNeverWritingThroughIt_data()
{
    QTest::addColumn<QString>("holder"); // "file", "link to a file", "FIFO", "nothing"
    for (const char *holder : {"nothing", "file", "link to a file", "FIFO"})
        QTest::newRow(holder) << QString::fromLatin1(holder);
}

void TestVYPlatformFile::replaceFileReplacesWhatHoldsThePathNeverWritingThroughIt()
{
    QFETCH(QString, holder);
    const QString path = pathOf(QStringLiteral("record-%1.json").arg(QTest::currentDataTag()));
    const QString elsewhere = path + QStringLiteral(".elsewhere");
    if (holder == QLatin1String("file"))
        QVERIFY(writeContents(path, "old"));
    if (holder == QLatin1String("link to a file")) {
        QVERIFY(writeContents(elsewhere, "someone else's"));
        QVERIFY(QFile::link(elsewhere, path));
    }
    if (holder == QLatin1String("FIFO"))
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Fifo));

    int error = 0;
    {
        // The inner block limits the watchdog to the one call that could hang on the FIFO.
        VYHangWatchdog watchdog(QTest::currentDataTag());
        QVERIFY(VYPlatformFile::replaceFile(path, "new", &error));
    }
    // isFile() follows links and would accept a link to a regular file, hence the second
    // condition.
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QCOMPARE(contentsOf(path), QByteArray("new"));
    if (holder == QLatin1String("link to a file"))
        QCOMPARE(contentsOf(elsewhere), QByteArray("someone else's"));
    // Nothing of the write is left beside the file.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.vytmp.*")}, QDir::Files | QDir::System), QStringList());
}

// A record only its owner may read stays so when it is rewritten, and only its
// permission bits are kept; what is no regular file in its place gives no mode: the
// new file is made as any new file is.
void TestVYPlatformFile::replaceFileKeepsTheModeOfTheFileItReplaces_data()
{
    QTest::addColumn<QString>("holder"); // "file", "link to a file", "nothing"
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::newRow("owner only") << "file" << 0600 << 0600;
    QTest::newRow("group may read") << "file" << 0640 << 0640;
    QTest::newRow("all may write") << "file" << 0666 << 0666;
    // Opening the old file itself for writing would be refused to a normal user here, yet the
    // replace has to succeed.
    QTest::newRow("read only") << "file" << 0400 << 0400;
    // A record is never made a program: setuid, setgid and sticky bits are not kept.
    QTest::newRow("setuid, setgid and sticky dropped") << "file" << 07755 << 0755;
    QTest::newRow("link to an owner-only file") << "link to a file" << 0600 << 0644;
    QTest::newRow("nothing") << "nothing" << 0 << 0644;
}

void TestVYPlatformFile::replaceFileKeepsTheModeOfTheFileItReplaces()
{
    QFETCH(QString, holder);
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    const QString path = pathOf(QStringLiteral("mode-%1.json").arg(QTest::currentDataTag()));
    // For the link row the mode belongs to the target, as chmod() and stat() follow links.
    const QString old = holder == QLatin1String("link to a file") ? path + QStringLiteral(".elsewhere") : path;
    if (holder != QLatin1String("nothing")) {
        QVERIFY(writeContents(old, "old"));
        QCOMPARE(::chmod(QFile::encodeName(old).constData(), mode_t(oldMode)), 0);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(old).constData(), &before), 0);
        // chmod() may succeed and still drop a bit such as setgid; without this check the row with
        // 07755 could pass without testing anything.
        QCOMPARE(int(before.st_mode & 07777), oldMode);
    }
    if (old != path)
        QVERIFY(QFile::link(old, path));

    // Makes the expected modes independent of the caller's umask: a new file gets 0666 less 022,
    // that is 0644. The "all may write" row shows that a kept mode is not cut this way. It is
    // restored before the first check, since a failing QVERIFY returns at once.
    const mode_t umaskBefore = ::umask(022);
    int error = 0;
    const bool replaced = VYPlatformFile::replaceFile(path, "new", &error);
    ::umask(umaskBefore);
    QVERIFY(replaced);
    struct stat info {};
    // lstat() does not follow links, so a link still in place would fail the next check.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // Compared as octal text, so that a failure shows 644 and not 420.
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(newMode, 8));
    QCOMPARE(contentsOf(path), QByteArray("new"));
}

void TestVYPlatformFile::aFailedReplaceLeavesTheOldFile()
{
    const QString path = pathOf(QStringLiteral("kept.json"));
    QVERIFY(writeContents(path, "old"));
    // Fails as a full disk would, without writing a byte; the code set here must reach the caller
    // unchanged.
    VYPlatformFile::setWriteFunction([](int, const char *, qint64, int *errorCode) {
        *errorCode = ENOSPC;
        return false;
    });
    int error = 0;
    const bool replaced = VYPlatformFile::replaceFile(path, "new", &error);
    // Taken away before the checks, because a failing one returns and would leave the failing
    // writer to later tests.
    VYPlatformFile::setWriteFunction(nullptr);
    QVERIFY(!replaced);
    QCOMPARE(error, ENOSPC);
    QCOMPARE(contentsOf(path), QByteArray("old"));
    // A failed write must clear away its temporary file too.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.vytmp.*")}, QDir::Files), QStringList());
}

// A copy from, or an append to, a FIFO would wait for a peer for ever.
void TestVYPlatformFile::readersAndWritersRefuseWhatIsNoRegularFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("FIFO") << int(VYHostileFile::Fifo);
    QTest::newRow("link to /dev/zero") << int(VYHostileFile::LinkToZero);
}

void TestVYPlatformFile::readersAndWritersRefuseWhatIsNoRegularFile()
{
    QFETCH(int, kind);
    const QString path = pathOf(QStringLiteral("odd-%1").arg(kind));
    QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind)));
    // Lives to the end of the test and so covers both calls: /dev/zero never ends, and a FIFO
    // without a peer blocks.
    VYHangWatchdog watchdog(QTest::currentDataTag());

    int error = 0;
    QVERIFY(!VYPlatformFile::copyFileOverwrite(path, pathOf(QStringLiteral("copy-%1").arg(kind)), &error));
    QVERIFY(error != 0);
    // The refusal has to come before the destination is created, or the destination has to be
    // removed again.
    QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("copy-%1").arg(kind))));

    QFile file;
    // Cleared so that the code left by the copy cannot pass for that of the append.
    error = 0;
    QVERIFY(!VYPlatformFile::openForAppendNoFollow(file, path, &error));
    // The link is refused for being a link, with the code open() gives under O_NOFOLLOW; the FIFO
    // is no link and gives EACCES.
    QCOMPARE(error, kind == VYHostileFile::Fifo ? EACCES : ELOOP);
    // A refused call must leave the odd file itself in place.
    QVERIFY(VYHostileFile::stillThere(path, VYHostileFile::Kind(kind)));
}

QTEST_GUILESS_MAIN(TestVYPlatformFile)
#include "tst_vyplatformfile.moc"
