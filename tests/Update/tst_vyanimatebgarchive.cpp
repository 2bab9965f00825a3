#include "Update/VYAnimateBgArchive.h"
#include "support/VYHangWatchdog.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTestZip.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(VYTestZip::Entry)
Q_DECLARE_METATYPE(QList<VYTestZip::Entry>)

namespace {
using Entry = VYTestZip::Entry;

constexpr qint64 kArchiveLimit = 64 * 1024 * 1024;
constexpr qint64 kEntryLimit = 1024 * 1024;
constexpr qint64 kTotalLimit = 4 * 1024 * 1024;
// Far more than the few blocks read past a stop request, far less than the run of empty
// blocks a stop comes in.
constexpr qint64 kReadPastStopBound = 4 * 1024 * 1024;
constexpr qint64 kEmptyBlockRunBytes = 32 * 1024 * 1024;
constexpr int kOverlappingFrames = 24;

Entry lying(const QString &name, const QByteArray &data, qint64 claimed)
{
    Entry entry = VYTestZip::file(name, data);
    entry.claimedSize = claimed;
    return entry;
}

Entry zeros(const QString &name, qint64 size)
{
    Entry entry;
    entry.name = name;
    entry.zeroBytes = size;
    return entry;
}

VYAnimateBgArchive::Limits limitsFor(qint64 frameCount)
{
    VYAnimateBgArchive::Limits limits;
    limits.maxArchiveBytes = kArchiveLimit;
    limits.maxEntryBytes = kEntryLimit;
    limits.maxTotalBytes = kTotalLimit;
    limits.frameCount = frameCount;
    return limits;
}
}

class TestVYAnimateBgArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void takesOnlyTheSloganAndTheFramesOfTheAnimation();
    void refusesAnEntryPastItsLimits_data();
    void refusesAnEntryPastItsLimits();
    void skippedEntriesAreNeverRead();
    void entriesThatOverlapAreRefusedAfterOneReading_data();
    void entriesThatOverlapAreRefusedAfterOneReading();
    void aStopRequestEndsTheUnpack_data();
    void aStopRequestEndsTheUnpack();
    void notAZipArchiveIsNotOpened();

private:
    VYAnimateBgArchive::Result unpack(const QList<Entry> &entries, qint64 frameCount,
                                      const VYPlatformOwnFile::StopRequested &stopRequested = {});

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
    QString m_archive;
    QString m_folder;
};

void TestVYAnimateBgArchive::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
    m_archive = m_roots->root() + QStringLiteral("/cache/anim.zip");
    m_folder = m_roots->root() + QStringLiteral("/cache/frames");
}

void TestVYAnimateBgArchive::init()
{
    QDir(m_roots->root() + QStringLiteral("/cache")).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
    m_tracks->clear();
}

VYAnimateBgArchive::Result TestVYAnimateBgArchive::unpack(const QList<Entry> &entries, qint64 frameCount,
                                                          const VYPlatformOwnFile::StopRequested &stopRequested)
{
    if (!vyWriteTestFile(m_archive, VYTestZip::archive(entries)))
        return VYAnimateBgArchive::Result();
    return VYAnimateBgArchive::unpack(m_archive, m_folder, limitsFor(frameCount), stopRequested);
}

// Every other entry is passed over, reported once, and nothing lands outside the
// frame folder or as a link. The links bear the names of the slogan and a frame and
// come before them: only their type (which only the central directory tells) keeps
// them out. The reader passes over a link's data twice, so that it stands far beyond
// the first link's long target when it goes back to the second link: no overlap.
void TestVYAnimateBgArchive::takesOnlyTheSloganAndTheFramesOfTheAnimation()
{
    QByteArray longTarget("/tmp/");
    for (int n = 0; n < 400; ++n)
        longTarget += QByteArray::number(n * 7919 % 1009);
    Entry firstLink = VYTestZip::file(QStringLiteral("slogan.png"), longTarget);
    firstLink.symLink = true;
    Entry link = VYTestZip::file(QStringLiteral("home_1.jpg"), "/etc/hostname");
    link.symLink = true;
    const QList<Entry> entries{
        firstLink,
        link,
        VYTestZip::file(QStringLiteral("../x"), "escaped"),
        VYTestZip::file(QStringLiteral("a/../../x"), "escaped"),
        VYTestZip::file(QStringLiteral("/abs"), "absolute"),
        VYTestZip::file(QStringLiteral("notes.txt"), "unexpected"),
        VYTestZip::file(QStringLiteral("home_01.jpg"), "zero padded"),
        VYTestZip::file(QStringLiteral("home_0.jpg"), "no frame 0"),
        VYTestZip::file(QStringLiteral("sub/home_2.jpg"), "not top level"),
        VYTestZip::file(QStringLiteral("sub/"), QByteArray()),
        VYTestZip::file(QStringLiteral("home_3.jpg"), "beyond rate x duration"),
        VYTestZip::file(QStringLiteral("slogan.png"), "slogan"),
        VYTestZip::file(QStringLiteral("home_1.jpg"), "frame 1"),
        VYTestZip::file(QStringLiteral("home_1.jpg"), "frame 1 again"),
        VYTestZip::file(QStringLiteral("home_2.jpg"), "frame 2"),
    };
    const VYAnimateBgArchive::Result result = unpack(entries, 2);
    QVERIFY2(result.isWhole(), qPrintable(result.problem));
    QCOMPARE(result.written, 3);
    QCOMPARE(result.skipped, entries.size() - 3);

    QCOMPARE(vyEntryNames(m_folder),
             (QStringList{QStringLiteral("home_1.jpg"), QStringLiteral("home_2.jpg"), QStringLiteral("slogan.png")}));
    QCOMPARE(vyReadTestFile(m_folder + QStringLiteral("/home_1.jpg")), QByteArray("frame 1"));
    QCOMPARE(vyReadTestFile(m_folder + QStringLiteral("/home_2.jpg")), QByteArray("frame 2"));
    QDirIterator everything(m_roots->root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        const QFileInfo info(everything.next());
        QVERIFY2(!info.isSymLink() || info.fileName() == QLatin1String("font"), qPrintable(info.filePath()));
        QVERIFY2(info.fileName() != QLatin1String("x") && info.fileName() != QLatin1String("abs"),
                 qPrintable(info.filePath()));
    }
    QCOMPARE(m_tracks->events(90002).size(), 1);
}

// Each row is refused once its entry passes a limit, and leaves no part of that
// entry (nor a temporary file) behind.
void TestVYAnimateBgArchive::refusesAnEntryPastItsLimits_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("problem");

    const Entry slogan = VYTestZip::file(QStringLiteral("slogan.png"), "slogan");
    const QString frame = QStringLiteral("home_1.jpg");
    Entry noSize = zeros(frame, 2 * kEntryLimit);
    noSize.sizeAtEnd = true;
    Entry badCrc = VYTestZip::file(frame, "frame 1");
    badCrc.wrongCrc = true;
    QList<Entry> crowded{slogan};
    // The slogan, the four frames and the others allowed, and one more.
    for (int n = 0; n < VYAnimateBgArchive::kMaxOtherEntries + 5; ++n)
        crowded.append(VYTestZip::file(QStringLiteral("other_%1.txt").arg(n), QByteArray()));
    crowded.append(VYTestZip::file(frame, "frame 1"));

    Entry inflating = zeros(frame, kEntryLimit / 2);
    inflating.claimedSize = 1000;
    // Refused at the first block past 1,000 bytes, before the end of the entry.
    QTest::newRow("header claims 1,000 bytes, inflates to 512 KiB")
        << QList<Entry>{slogan, inflating} << QStringLiteral("past the 1000 bytes its header claims");
    QTest::newRow("header claims 1,000 bytes, holds 900")
        << QList<Entry>{slogan, lying(frame, QByteArray(900, 'j'), 1000)} << frame;
    QTest::newRow("header claims more than the limit per entry")
        << QList<Entry>{slogan, zeros(frame, 2 * kEntryLimit)} << QStringLiteral("past the limit per entry");
    QTest::newRow("no size in its header, inflates past the limit per entry")
        << QList<Entry>{slogan, noSize} << QStringLiteral("per entry");
    QTest::newRow("CRC does not match") << QList<Entry>{slogan, badCrc} << QStringLiteral("damaged");
    QTest::newRow("entries pass the limit in all")
        << QList<Entry>{zeros(QStringLiteral("slogan.png"), kEntryLimit),
                        zeros(QStringLiteral("home_2.jpg"), kEntryLimit),
                        zeros(QStringLiteral("home_3.jpg"), kEntryLimit),
                        zeros(QStringLiteral("home_4.jpg"), kEntryLimit), zeros(frame, 1)}
        << QStringLiteral("in all");
    QTest::newRow("more entries than the frames, the slogan and the others allowed")
        << crowded << QStringLiteral("entries");
    // Fewer entries than allowed, but a directory larger than they take: its records
    // are not all kept in memory.
    QList<Entry> longNames{slogan};
    for (int n = 0; n < 3000; ++n)
        longNames.append(VYTestZip::file(QStringLiteral("%1_%2.txt").arg(QString(200, QLatin1Char('x'))).arg(n),
                                         QByteArray()));
    longNames.append(VYTestZip::file(frame, "frame 1"));
    QTest::newRow("a central directory past what the entries allowed take")
        << longNames << QStringLiteral("central directory");
}

void TestVYAnimateBgArchive::refusesAnEntryPastItsLimits()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, problem);
    const VYAnimateBgArchive::Result result = unpack(entries, 4);
    QVERIFY(result.opened);
    QVERIFY(result.refused);
    QVERIFY(!result.isWhole());
    QVERIFY2(result.problem.contains(problem), qPrintable(result.problem));
    const QStringList left = vyEntryNames(m_folder);
    QVERIFY2(!left.contains(QStringLiteral("home_1.jpg")), qPrintable(left.join(',')));
    for (const QString &name : left)
        QVERIFY2(VYAnimateBgArchive::isAllowedEntryName(name, 4), qPrintable(name));
}

// The first entry, 8 GiB of zeros in 8 MB with its sizes after its body, is not taken:
// it is passed over without a byte of it read, let alone inflated.
void TestVYAnimateBgArchive::skippedEntriesAreNeverRead()
{
    Entry junk = zeros(QStringLiteral("junk.bin"), 8LL << 30);
    junk.sizeAtEnd = true;
    const QByteArray archive = VYTestZip::archive({junk, VYTestZip::file(QStringLiteral("slogan.png"), "slogan"),
                                                   VYTestZip::file(QStringLiteral("home_1.jpg"), "frame 1")});
    QVERIFY(archive.size() > 8 * 1000 * 1000);
    QVERIFY(vyWriteTestFile(m_archive, archive));
    const VYAnimateBgArchive::Result result = VYAnimateBgArchive::unpack(m_archive, m_folder, limitsFor(1));
    QVERIFY2(result.isWhole(), qPrintable(result.problem));
    QCOMPARE(result.written, 2);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(vyReadTestFile(m_folder + QStringLiteral("/home_1.jpg")), QByteArray("frame 1"));
    QVERIFY2(result.bytesRead < archive.size() / 8, qPrintable(QString::number(result.bytesRead)));
}

// Every entry runs through one region of empty blocks, each sound on its own: taking
// them all would read the region once per entry. The second entry starts inside the
// data read for the first, which refuses the archive: it is read about once. Links count
// too: the reader inflates a link's data (at most 64 KiB) with its header.
void TestVYAnimateBgArchive::entriesThatOverlapAreRefusedAfterOneReading_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<qint64>("regionBytes");
    QTest::addColumn<int>("written");

    QList<Entry> links;
    for (int n = 1; n <= kOverlappingFrames; ++n) {
        Entry link = VYTestZip::file(QStringLiteral("link_%1").arg(n), QByteArray());
        link.symLink = true;
        links.append(link);
    }
    // The slogan comes first and is written.
    QTest::newRow("the slogan and the frames")
        << VYTestZip::animation(kOverlappingFrames) << qint64(8 * 1024 * 1024) << 1;
    // No region: the reader passes over a link's data once more after it, which has to
    // stay within the archive (here in its central directory).
    QTest::newRow("links") << links << qint64(0) << 0;
}

void TestVYAnimateBgArchive::entriesThatOverlapAreRefusedAfterOneReading()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(qint64, regionBytes);
    QFETCH(int, written);
    const QByteArray archive = VYTestZip::overlapping(entries, regionBytes);
    QVERIFY(vyWriteTestFile(m_archive, archive));

    const VYHangWatchdog watchdog("unpacking entries that overlap");
    const VYAnimateBgArchive::Result result =
        VYAnimateBgArchive::unpack(m_archive, m_folder, limitsFor(kOverlappingFrames));
    QVERIFY(result.opened);
    QVERIFY(result.refused);
    QVERIFY2(result.problem.contains(QStringLiteral("overlap")), qPrintable(result.problem));
    // The archive once, and a few blocks again: its end and directory, where the
    // reader looks first.
    QVERIFY2(result.bytesRead < archive.size() + 4 * VYAnimateBgArchive::kReadBufferBytes,
             qPrintable(QString::number(result.bytesRead)));
    QCOMPARE(result.written, written);
    QCOMPARE(vyEntryNames(m_folder).size(), written);
}

// A stop request between two entries, in the middle of one, or inside a long run of
// empty blocks (they inflate to nothing, so only the archive's blocks ask for it) ends
// the unpacking a few blocks of the archive later: nothing after it is written, and the
// entry under way leaves nothing.
void TestVYAnimateBgArchive::aStopRequestEndsTheUnpack_data()
{
    QTest::addColumn<Entry>("frame");
    QTest::addColumn<int>("asksAllowed"); // after the slogan is there

    Entry padded = VYTestZip::file(QStringLiteral("home_1.jpg"), "frame 1");
    padded.emptyBlockBytes = kEmptyBlockRunBytes;
    QTest::newRow("between two entries") << zeros(QStringLiteral("home_1.jpg"), kEntryLimit / 2) << 0;
    QTest::newRow("in the middle of an entry") << zeros(QStringLiteral("home_1.jpg"), kEntryLimit / 2) << 3;
    QTest::newRow("inside a run of empty blocks") << padded << 3;
}

void TestVYAnimateBgArchive::aStopRequestEndsTheUnpack()
{
    QFETCH(Entry, frame);
    QFETCH(int, asksAllowed);
    const QString slogan = m_folder + QStringLiteral("/slogan.png");
    int asksAfterSlogan = 0;
    const VYAnimateBgArchive::Result result =
        unpack({VYTestZip::file(QStringLiteral("slogan.png"), "slogan"), frame,
                VYTestZip::file(QStringLiteral("home_2.jpg"), "frame 2")},
               2, [&] { return QFileInfo::exists(slogan) && asksAfterSlogan++ >= asksAllowed; });
    QVERIFY(result.opened);
    QVERIFY(result.stopped);
    QVERIFY(!result.isWhole());
    QCOMPARE(result.written, 1);
    QCOMPARE(vyEntryNames(m_folder), QStringList{QStringLiteral("slogan.png")});
    QVERIFY2(result.bytesRead < kReadPastStopBound, qPrintable(QString::number(result.bytesRead)));
}

void TestVYAnimateBgArchive::notAZipArchiveIsNotOpened()
{
    QVERIFY(vyWriteTestFile(m_archive, "this is no zip archive"));
    const VYAnimateBgArchive::Result result = VYAnimateBgArchive::unpack(m_archive, m_folder, limitsFor(1));
    QVERIFY(!result.opened);
    QVERIFY(!result.isWhole());
    QVERIFY(!result.problem.isEmpty());
    QVERIFY(vyEntryNames(m_folder).isEmpty());
}

QTEST_GUILESS_MAIN(TestVYAnimateBgArchive)
#include "tst_vyanimatebgarchive.moc"
