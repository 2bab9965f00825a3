/*
 * Tests how VYPlatformOwnFile opens and reads a path that may hold something other than a regular
 * file of acceptable size. Each case builds its own path in one temporary folder, then checks the
 * status that read, open or readBlocks returns. read goes from a path to a filled byte array in
 * one call; open and readBlocks split that work, which lets a case change the file after its size
 * was checked but before its bytes are read.
 */
#include "Platform/VYPlatformOwnFile.h"
#include "support/VYHostileFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class TestVYPlatformOwnFile : public QObject
{
    Q_OBJECT

private slots:
    void readRefusesWhatIsNotARegularFileWithinItsLimit_data();
    void readRefusesWhatIsNotARegularFileWithinItsLimit();
    void regularFilesAreReadWholeUpToTheLimit();
    void aFileThatGrowsPastTheLimitWhileReadIsRefused();
    void aStopRequestEndsTheReadBetweenBlocks();

private:
    QString pathOf(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Shared by all cases and removed with its contents when the test object goes, so file names
    // must differ from case to case.
    QTemporaryDir m_dir;
};

void TestVYPlatformOwnFile::readRefusesWhatIsNotARegularFileWithinItsLimit_data()
{
    // A kind of 0 or more is a VYHostileFile::Kind. The negative ones are set up by the test
    // itself: -1 leaves the path absent, -2 makes a folder, -3 a link whose target does not exist.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("FIFO") << int(VYHostileFile::Fifo) << int(VYPlatformOwnFile::NotRegular);
    QTest::newRow("link to /dev/zero") << int(VYHostileFile::LinkToZero) << int(VYPlatformOwnFile::NotRegular);
    QTest::newRow("link to /dev/urandom") << int(VYHostileFile::LinkToRandom) << int(VYPlatformOwnFile::NotRegular);
    QTest::newRow("past its limit") << int(VYHostileFile::Oversized) << int(VYPlatformOwnFile::TooLarge);
    QTest::newRow("link to itself") << int(VYHostileFile::LinkLoop) << int(VYPlatformOwnFile::NotRegular);
    QTest::newRow("missing") << -1 << int(VYPlatformOwnFile::Missing);
    QTest::newRow("folder") << -2 << int(VYPlatformOwnFile::NotRegular);
    QTest::newRow("link to nothing") << -3 << int(VYPlatformOwnFile::Missing);
}

void TestVYPlatformOwnFile::readRefusesWhatIsNotARegularFileWithinItsLimit()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    const QString path = pathOf(QStringLiteral("record-%1.json").arg(QTest::currentDataTag()));
    if (kind >= 0)
        QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind), 2 * 1024 * 1024));
    else if (kind == -2)
        QVERIFY(QDir().mkpath(path));
    else if (kind == -3)
        QCOMPARE(::symlink("/nonexistent/vy", QFile::encodeName(path).constData()), 0);

    // Filled beforehand because a refused read must also clear the caller's array; otherwise old
    // bytes could pass for the file's content.
    QByteArray content("left over");
    QCOMPARE(VYPlatformOwnFile::read(path, 1024 * 1024, content), status);
    QVERIFY(content.isEmpty());
    QFile file;
    QCOMPARE(VYPlatformOwnFile::open(file, path, 1024 * 1024), status);
    QVERIFY(!file.isOpen());
}

void TestVYPlatformOwnFile::regularFilesAreReadWholeUpToTheLimit()
{
    const QString path = pathOf(QStringLiteral("exact.bin"));
    // 204807 bytes end in a partial block for any even block size, and the lone 'b' in front
    // exposes a block that is repeated or misplaced.
    QByteArray bytes(200 * 1024 + 7, 'a');
    bytes[0] = 'b';
    {
        // The inner scope closes the file, which flushes it before it is read below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    QByteArray content;
    QCOMPARE(VYPlatformOwnFile::read(path, bytes.size(), content), int(VYPlatformOwnFile::Ok));
    QCOMPARE(content, bytes);
    // The limit is inclusive: 204807 bytes pass with a limit of 204807 and are refused with
    // 204806.
    QCOMPARE(VYPlatformOwnFile::read(path, bytes.size() - 1, content), int(VYPlatformOwnFile::TooLarge));
    QCOMPARE(VYPlatformOwnFile::read(QString(), 10, content), int(VYPlatformOwnFile::Missing));

    // A link to a regular file is read as the file.
    const QString link = pathOf(QStringLiteral("exact-link.bin"));
    QCOMPARE(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QCOMPARE(VYPlatformOwnFile::read(link, bytes.size(), content), int(VYPlatformOwnFile::Ok));
    QCOMPARE(content, bytes);
}

void TestVYPlatformOwnFile::aFileThatGrowsPastTheLimitWhileReadIsRefused()
{
    const QString path = pathOf(QStringLiteral("growing.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(100, 'a')), qint64(100));
    }
    QFile file;
    QCOMPARE(VYPlatformOwnFile::open(file, path, 1000), int(VYPlatformOwnFile::Ok));
    // Another writer adds to the file after the open checked its size.
    {
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::Append));
        QCOMPARE(writer.write(QByteArray(5000, 'b')), qint64(5000));
    }
    qint64 consumed = 0;
    // The file now has 5100 bytes. Blocks of 64 stay within the limit up to the fifteenth (960
    // bytes), and a full sixteenth would make 1024, so the limit must hold while reading too.
    const int status = VYPlatformOwnFile::readBlocks(file, 1000, 64, [&consumed](const char *, qint64 size) {
        consumed += size;
        return true;
    });
    QCOMPARE(status, int(VYPlatformOwnFile::TooLarge));
    QVERIFY(consumed <= 1000);
}

void TestVYPlatformOwnFile::aStopRequestEndsTheReadBetweenBlocks()
{
    const QString path = pathOf(QStringLiteral("stopped.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(10 * 1024, 'a')), qint64(10 * 1024));
    }
    QFile file;
    QCOMPARE(VYPlatformOwnFile::open(file, path, 1 << 20), int(VYPlatformOwnFile::Ok));
    int blocks = 0;
    // The stop condition is true at exactly 3 blocks, so it has to be asked after every block.
    // Asked after every second one, it would see 2 and 4, and all 10 blocks would be read.
    const int status = VYPlatformOwnFile::readBlocks(
        file, 1 << 20, 1024,
        [&blocks](const char *, qint64) {
            ++blocks;
            return true;
        },
        [&blocks]() { return blocks == 3; });
    QCOMPARE(status, int(VYPlatformOwnFile::Stopped));
    QCOMPARE(blocks, 3);
}

QTEST_GUILESS_MAIN(TestVYPlatformOwnFile)
#include "tst_vyplatformownfile.moc"
