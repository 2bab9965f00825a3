#include "Platform/VYPlatformFile.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

namespace {
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContents(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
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
    void aFailedReplaceLeavesTheOldFile();
    void readersAndWritersRefuseWhatIsNoRegularFile_data();
    void readersAndWritersRefuseWhatIsNoRegularFile();

private:
    QString pathOf(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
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
        VYHangWatchdog watchdog(QTest::currentDataTag());
        QVERIFY(VYPlatformFile::replaceFile(path, "new", &error));
    }
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QCOMPARE(contentsOf(path), QByteArray("new"));
    if (holder == QLatin1String("link to a file"))
        QCOMPARE(contentsOf(elsewhere), QByteArray("someone else's"));
    // Nothing of the write is left beside the file.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.vytmp.*")}, QDir::Files | QDir::System), QStringList());
}

void TestVYPlatformFile::aFailedReplaceLeavesTheOldFile()
{
    const QString path = pathOf(QStringLiteral("kept.json"));
    QVERIFY(writeContents(path, "old"));
    VYPlatformFile::setWriteFunction([](int, const char *, qint64, int *errorCode) {
        *errorCode = ENOSPC;
        return false;
    });
    int error = 0;
    const bool replaced = VYPlatformFile::replaceFile(path, "new", &error);
    VYPlatformFile::setWriteFunction(nullptr);
    QVERIFY(!replaced);
    QCOMPARE(error, ENOSPC);
    QCOMPARE(contentsOf(path), QByteArray("old"));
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
    VYHangWatchdog watchdog(QTest::currentDataTag());

    int error = 0;
    QVERIFY(!VYPlatformFile::copyFileOverwrite(path, pathOf(QStringLiteral("copy-%1").arg(kind)), &error));
    QVERIFY(error != 0);
    QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("copy-%1").arg(kind))));

    QFile file;
    error = 0;
    QVERIFY(!VYPlatformFile::openForAppendNoFollow(file, path, &error));
    QCOMPARE(error, kind == VYHostileFile::Fifo ? EACCES : ELOOP);
    QVERIFY(VYHostileFile::stillThere(path, VYHostileFile::Kind(kind)));
}

QTEST_GUILESS_MAIN(TestVYPlatformFile)
#include "tst_vyplatformfile.moc"
