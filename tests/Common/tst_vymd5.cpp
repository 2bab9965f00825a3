/*
 * Compares VYMd5 with known digests and with QCryptographicHash run over the same bytes. The tests
 * write their data to a shared temporary folder, hash it there and compare the hexadecimal text.
 * For sampled hashes each row states the number, distance and length of the blocks, so the
 * expected digest comes from slicing the data in memory and not from the layout code under test.
 * Further tests cover failing paths, unusable sampling values, the carry in the length counter and
 * the number of read calls.
 */
#include "Common/VYMd5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The largest possible second argument for fileMd5 and sampleFileHash, so no file written here can
// exceed it.
constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();
// The MD5 of zero bytes. It also marks a sampled hash that read no block, which differs from the
// empty result for a missing file.
const QByteArray kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

// The same size and seed give the same bytes in each run, so a failing row can be repeated. The
// size must fit an int, because it is cast for the QByteArray.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    // Skipping the initial fill is fine because the loop below sets each byte before the array is
    // returned.
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[static_cast<int>(i)] = static_cast<char>(generator.bounded(256));
    return bytes;
}

// A short write counts as failure. Opening with WriteOnly truncates, so rows can reuse a file
// name, and the QFile closes on return, before the caller hashes the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray referenceMd5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// The MD5 of `count` blocks of `length` bytes at the offsets 0, distance, 2 * distance ...,
// each clipped at the end of the data.
QByteArray referenceBlocksMd5(const QByteArray &bytes, int count, qint64 distance, qint64 length)
{
    // With count 2, distance 500 and length 1000 over 1001 bytes, this adds bytes 0 to 999 and
    // then 500 to 1000: mid() shortens the second slice to 501 bytes. A count of 0 adds nothing
    // and gives kEmptyDigest.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int i = 0; i < count; ++i)
        hash.addData(bytes.mid(static_cast<int>(i * distance), static_cast<int>(length)));
    return hash.result().toHex();
}
}

// Qt Test runs initTestCase first and feeds each test from the slot of the same name ending in
// _data.
class TestVYMd5 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void textDigestMatchesRfc1321Suite_data();
    void textDigestMatchesRfc1321Suite();
    void fileDigestMatchesWholeContent_data();
    void fileDigestMatchesWholeContent();
    void fileDigestFailsWithoutTouchingOutput_data();
    void fileDigestFailsWithoutTouchingOutput();
    void messageLengthCarriesIntoHighWord();

    void sampledHashReadsTheExpectedBlocks_data();
    void sampledHashReadsTheExpectedBlocks();
    void sampledHashWithoutUsableLayoutIsEmptyDigest_data();
    void sampledHashWithoutUsableLayoutIsEmptyDigest();
    void sampledHashOfMissingFileIsEmpty();
    void closeBlocksAreReadInLargeChunks_data();
    void closeBlocksAreReadInLargeChunks();

private:
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The folder and what is left in it are removed with the test object. Rows that need a path
    // are built after initTestCase has checked the folder.
    QTemporaryDir m_dir;
};

void TestVYMd5::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, which could not write their files.
    QVERIFY(m_dir.isValid());
}

void TestVYMd5::textDigestMatchesRfc1321Suite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray("") << kEmptyDigest;
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest")
                                    << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    // These 62 bytes fit one 64-byte block, but the padding byte and the 8-byte length do not, so
    // a second block is needed.
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    QTest::newRow("eighty digits")
        << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
        << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

void TestVYMd5::textDigestMatchesRfc1321Suite()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, digest);
    char output[VYMd5::kDigestTextSize];
    // The fill leaves no zero byte behind, so the comparison below holds only if the call ends its
    // text with its own terminator.
    std::memset(output, 'x', sizeof(output));
    VYMd5::stringMd5(text.constData(), output);
    QCOMPARE(QByteArray(output), digest);

    // The same text goes through the file path too, so both ways into the digest must agree on it.
    const QString path = filePath(QStringLiteral("rfc.bin"));
    QVERIFY(writeFile(path, text));
    std::memset(output, 'x', sizeof(output));
    QCOMPARE(VYMd5::fileMd5(path, kAnySize, output), 0);
    QCOMPARE(QByteArray(output), digest);
}

void TestVYMd5::fileDigestMatchesWholeContent_data()
{
    QTest::addColumn<qint64>("size");
    // Around the 64-byte block, the 56-byte padding limit and the 64 KiB reads.
    for (qint64 size : {qint64(55), qint64(56), qint64(63), qint64(64), qint64(65), qint64(65535),
                        qint64(65536), qint64(65537), qint64(3 * 1048576 + 17)})
        QTest::addRow("%lld bytes", size) << size;
}

void TestVYMd5::fileDigestMatchesWholeContent()
{
    QFETCH(qint64, size);
    // The size doubles as the seed, so the rows differ in content as well as in length.
    const QByteArray bytes = randomBytes(size, static_cast<quint32>(size));
    const QString path = filePath(QStringLiteral("whole.bin"));
    QVERIFY(writeFile(path, bytes));
    char output[VYMd5::kDigestTextSize];
    QCOMPARE(VYMd5::fileMd5(path, kAnySize, output), 0);
    QCOMPARE(QByteArray(output), referenceMd5(bytes));
}

void TestVYMd5::fileDigestFailsWithoutTouchingOutput_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << QString();
    QTest::newRow("missing file") << filePath(QStringLiteral("missing.bin"));
    // A folder exists but has no bytes to read as a file, so it must fail like a missing one.
    QTest::newRow("folder") << m_dir.path();
}

void TestVYMd5::fileDigestFailsWithoutTouchingOutput()
{
    QFETCH(QString, path);
    char output[VYMd5::kDigestTextSize];
    std::memset(output, 'x', sizeof(output));
    QCOMPARE(VYMd5::fileMd5(path, kAnySize, output), -1);
    // The explicit length compares the whole buffer, so a single changed byte anywhere in it fails
    // the test, even behind a zero.
    QCOMPARE(QByteArray(output, sizeof(output)), QByteArray(sizeof(output), 'x'));
}

// The length in bits passes 2^32 after 512 MiB: the low word must carry.
void TestVYMd5::messageLengthCarriesIntoHighWord()
{
    // 515 chunks of 1,048,579 bytes are 540,018,185 bytes or 4,320,145,480 bits: a high word of 1
    // and a low word of 25,178,184. The 3 odd bytes shift where each update starts within a
    // 64-byte block, and reusing one chunk avoids holding 515 MiB in memory.
    const QByteArray chunk = randomBytes(1048576 + 3, 7);
    const int chunks = 515;
    VYMd5 context;
    QCryptographicHash reference(QCryptographicHash::Md5);
    for (int i = 0; i < chunks; ++i) {
        context.update(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        reference.addData(chunk);
    }
    char output[VYMd5::kDigestTextSize];
    context.finishText(output);
    QCOMPARE(QByteArray(output), reference.result().toHex());
}

void TestVYMd5::sampledHashReadsTheExpectedBlocks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("blockMaxSize");
    QTest::addColumn<double>("sampleNum");
    // The blocks the digest must cover, worked out by hand.
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<qint64>("blockDistance");
    QTest::addColumn<qint64>("blockLength");

    // Ten blocks of 100,000 bytes, starting 1,000,000 apart, cover a tenth of the file.
    QTest::newRow("ten blocks of a 10 MB file")
        << qint64(10000000) << qint64(1048576) << 10.0 << 10 << qint64(1000000) << qint64(100000);
    QTest::newRow("size at the limit: whole file") << qint64(1000) << qint64(1000) << 10.0 << 1 << qint64(0)
                                                   << qint64(1000);
    QTest::newRow("one byte over the limit: sampled")
        << qint64(1001) << qint64(1000) << 10.0 << 10 << qint64(100) << qint64(10);
    // The blocks start at 0 and 500. The second would end at 1500 and is cut to 501 bytes, so
    // bytes 500 to 999 are hashed twice.
    QTest::newRow("one sample: overlapping blocks, the last clipped")
        << qint64(1001) << qint64(1000) << 1.0 << 2 << qint64(500) << qint64(1000);
    // 98 * (1 / 49) is just below 2, so one block; 98 / 49 would give two.
    QTest::newRow("span from the reciprocal") << qint64(98) << qint64(1) << 49.0 << 1 << qint64(98) << qint64(1);
    QTest::newRow("empty file") << qint64(0) << qint64(1000) << 10.0 << 0 << qint64(0) << qint64(0);
}

void TestVYMd5::sampledHashReadsTheExpectedBlocks()
{
    QFETCH(qint64, size);
    QFETCH(qint64, blockMaxSize);
    QFETCH(double, sampleNum);
    QFETCH(int, blockCount);
    QFETCH(qint64, blockDistance);
    QFETCH(qint64, blockLength);

    const QByteArray bytes = randomBytes(size, 11);
    const QString path = filePath(QStringLiteral("sampled.bin"));
    QVERIFY(writeFile(path, bytes));

    const QByteArray expected = referenceBlocksMd5(bytes, blockCount, blockDistance, blockLength);
    QCOMPARE(VYMd5::sampleFileHash(path, kAnySize, blockMaxSize, sampleNum), expected);
    const bool wholeFile = size <= blockMaxSize;
    // This checks the row and not VYMd5: the stated blocks must give the digest of the whole file
    // exactly when the size is within the limit. Otherwise a sampled row could pass although the
    // whole file was hashed.
    QCOMPARE(expected == referenceMd5(bytes), wholeFile);
}

// Block size and sample count come from the remote file list: values that give no
// block, or no layout that fits the integer types, hash no input at all.
void TestVYMd5::sampledHashWithoutUsableLayoutIsEmptyDigest_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("blockMaxSize");
    QTest::addColumn<double>("sampleNum");
    QTest::addColumn<bool>("sparse");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("more samples than bytes") << qint64(5) << qint64(1) << 10.0 << false;
    QTest::newRow("zero samples") << qint64(100) << qint64(10) << 0.0 << false;
    QTest::newRow("negative samples") << qint64(100) << qint64(10) << -3.0 << false;
    // NaN compares false with any number, so a test such as "less than or equal to zero" does not
    // catch it.
    QTest::newRow("NaN samples") << qint64(100) << qint64(10) << nan << false;
    QTest::newRow("infinite samples") << qint64(100) << qint64(10) << infinity << false;
    // The reciprocal is 1e300, so the span of 100 bytes becomes about 1e302, far beyond a qint64.
    QTest::newRow("vanishing sample count") << qint64(100) << qint64(10) << 1e-300 << false;
    QTest::newRow("zero block size") << qint64(100) << qint64(0) << 10.0 << false;
    QTest::newRow("negative block size") << qint64(100) << qint64(-1) << 10.0 << false;
    // 6e9 one-byte blocks: more than an int counts.
    QTest::newRow("block count beyond int") << qint64(3000000000LL) << qint64(1) << 0.5 << true;
}

void TestVYMd5::sampledHashWithoutUsableLayoutIsEmptyDigest()
{
    QFETCH(qint64, size);
    QFETCH(qint64, blockMaxSize);
    QFETCH(double, sampleNum);
    QFETCH(bool, sparse);

    const QString path = filePath(QStringLiteral("layout.bin"));
    if (sparse) {
        // resize() sets the length without writing 3,000,000,000 bytes. randomBytes could not make
        // them, as that size does not fit an int.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    } else {
        QVERIFY(writeFile(path, randomBytes(size, 5)));
    }
    QCOMPARE(VYMd5::sampleFileHash(path, kAnySize, blockMaxSize, sampleNum), kEmptyDigest);
    QFile::remove(path);
}

void TestVYMd5::sampledHashOfMissingFileIsEmpty()
{
    QVERIFY(VYMd5::sampleFileHash(filePath(QStringLiteral("missing.bin")), kAnySize, 1000, 10.0).isEmpty());
}

// Read system calls of this process so far (Linux keeps the count in /proc/self/io).
qint64 readCallCount()
{
    // The count covers the whole process, so the difference of two calls also includes some reads
    // of this file itself. The result is -1 if the file or its line is missing.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

void TestVYMd5::closeBlocksAreReadInLargeChunks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("blockMaxSize");
    QTest::addColumn<double>("sampleNum");
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<qint64>("blockDistance");
    QTest::addColumn<qint64>("blockLength");

    // One-byte blocks at every byte: the whole file.
    QTest::newRow("every byte") << qint64(3 << 20) << qint64(1) << 1.0 << (3 << 20) << qint64(1) << qint64(1);
    QTest::newRow("every other byte") << qint64(2 << 20) << qint64(1) << 2.0 << (1 << 20) << qint64(2) << qint64(1);
    // 1,000,001 blocks of 3 bytes, 2 apart: each overlaps the next.
    QTest::newRow("overlapping three-byte blocks")
        << qint64(3000001) << qint64(3) << 1.0 << 1000001 << qint64(2) << qint64(3);
    // Each 4-byte block is followed by a gap of 3994 bytes, so reading in large chunks means
    // reading through the gaps and hashing just the blocks.
    QTest::newRow("small blocks with gaps")
        << qint64(4 << 20) << qint64(100) << 1000.0 << 1049 << qint64(3998) << qint64(4);
}

// Blocks that lie close together are read through in large chunks: the digest is that
// of the same blocks, and the number of reads does not grow with the number of blocks.
void TestVYMd5::closeBlocksAreReadInLargeChunks()
{
    QFETCH(qint64, size);
    QFETCH(qint64, blockMaxSize);
    QFETCH(double, sampleNum);
    QFETCH(int, blockCount);
    QFETCH(qint64, blockDistance);
    QFETCH(qint64, blockLength);

    const QByteArray bytes = randomBytes(size, 17);
    const QString path = filePath(QStringLiteral("close.bin"));
    QVERIFY(writeFile(path, bytes));
    // One-byte blocks at every byte add up to the whole file, so hashing it in one call gives the
    // same digest without 3,145,728 slices.
    const QByteArray expected = blockLength == 1 && blockDistance == 1
        ? referenceMd5(bytes)
        : referenceBlocksMd5(bytes, blockCount, blockDistance, blockLength);

    // The file is written and the expected digest computed before this point, so their work stays
    // out of the count.
    const qint64 readsBefore = readCallCount();
    QVERIFY(readsBefore >= 0);
    QCOMPARE(VYMd5::sampleFileHash(path, kAnySize, blockMaxSize, sampleNum), expected);
    const qint64 reads = readCallCount() - readsBefore;
    // For the 4 MiB row, fewer than 100 reads means more than 41,000 bytes a read on average. One
    // read for each of its 1049 blocks would already fail.
    QVERIFY2(reads < 100, qPrintable(QStringLiteral("%1 reads for %2 blocks").arg(reads).arg(blockCount)));
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestVYMd5)
#include "tst_vymd5.moc"
