/*
 * Runs the background animation's manager and model against real files in a temporary cache folder
 * and checks return values, outputs and what is left on disk. The state file ties the tests
 * together: saving writes a frame rate, a duration and an md5 to it, reading gives them back with
 * a folder path built from the md5, and clearing uses that md5 to choose what stays. The manager
 * is one shared instance, so isolation comes from emptying the folder and the captured events
 * before each test and each data row. The model test touches no files and checks instead which
 * fields survive bad input and which events are reported.
 */
#include "Model/VYAnimateBgModel.h"
#include "System/VYSystem.h"
#include "Update/VYAnimateBgManager.h"
#include "support/VYTestFiles.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {
// Contains the letters a to f on purpose: its upper-case form is then a different string, which
// the save test needs to show that upper case is refused.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

// Keeps the order of capture and yields an empty string for an event without a text msg, so
// comparing with a whole list also checks how many events there were.
QStringList eventMessages(const VYTrackCapture &capture, int eventId)
{
    QStringList messages;
    for (const QJsonObject &event : capture.events(eventId))
        messages.append(event.value(QStringLiteral("msg")).toString());
    return messages;
}
}

class TestVYAnimateBgManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void folderValidity_data();
    void folderValidity();
    void stateFile_data();
    void stateFile();
    void saveReplacesTheStateFileAndARefusedMd5LeavesNone();
    void removeStateFile();
    void clearOtherKeepsOnlyTheStoredAnimation();
    void clearOtherWithoutStoredMd5DeletesNothing();
    void clearAllKeepsOnlyStateFile();

    void modelSetData();

private:
    // Asked for anew on each call rather than stored, because the path is meaningful only once
    // initTestCase has set up the test roots.
    QString cache() const { return VYSystem::instance()->getAnimateBgResPath(); }
    QString statePath() const { return cache() + QStringLiteral("/animate_bg.json"); }

    // Declared before the capture, so it is destroyed after it: the roots outlast everything else
    // the class holds.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
};

void TestVYAnimateBgManager::initTestCase()
{
    // The roots must exist before anything asks for the cache path. The comparison at the end
    // guards the rest of the run, since init deletes that folder recursively and must hit the
    // test's copy.
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
    QCOMPARE(cache(), m_roots->cacheFolder() + QStringLiteral("/animate_bg"));
}

void TestVYAnimateBgManager::init()
{
    // Runs before every data row too, so files written for one row cannot make the next one pass.
    // The folder is made again at once because tests list it even when they write nothing.
    QDir(cache()).removeRecursively();
    QDir().mkpath(cache());
    m_tracks->clear();
}

void TestVYAnimateBgManager::folderValidity_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("valid");

    QStringList complete{QStringLiteral("slogan.png")};
    // 25 fps times 4 s needs 100 frames, numbered from 1 without padding. With the slogan in front
    // the list has 101 names, and the variants below depend on that order.
    for (int n = 1; n <= 100; ++n)
        complete << QStringLiteral("home_%1.jpg").arg(n);
    QStringList noSlogan = complete.mid(1);
    QStringList zeroPadded = complete;
    // The replacement works on substrings, but the dot after the 1 keeps home_10.jpg and
    // home_100.jpg from matching, so just one name changes.
    zeroPadded.replaceInStrings(QStringLiteral("home_1.jpg"), QStringLiteral("home_001.jpg"));
    QStringList lastMissing = complete.mid(0, complete.size() - 1);

    QTest::newRow("25 fps x 4 s complete") << 25 << 4 << complete << true;
    QTest::newRow("extra files do not matter") << 25 << 4 << (complete + QStringList{QStringLiteral("notes.txt")})
                                               << true;
    QTest::newRow("no slogan") << 25 << 4 << noSlogan << false;
    QTest::newRow("home_001 is not home_1") << 25 << 4 << zeroPadded << false;
    QTest::newRow("home_100 missing") << 25 << 4 << lastMissing << false;
    QTest::newRow("0 fps") << 0 << 4 << complete << false;
    QTest::newRow("0 s") << 25 << 0 << complete << false;
    // -25 times 4 is -100 frames; a check that merely looped up to the product would find nothing
    // missing and accept it.
    QTest::newRow("negative product") << -25 << 4 << complete << false;
    // 10 times 2 needs home_1 to home_20; the 80 further frames are surplus and do no harm.
    QTest::newRow("fewer frames needed") << 10 << 2 << complete << true;
    // Every frame is there, but a frame timer of 1000 / 61 ms is past what is played.
    QTest::newRow("61 fps") << 61 << 1 << complete << false;
}

void TestVYAnimateBgManager::folderValidity()
{
    QFETCH(int, frameRate);
    QFETCH(int, duration);
    QFETCH(QStringList, files);
    QFETCH(bool, valid);
    const QString folder = cache() + QLatin1Char('/') + kMd5;
    for (const QString &name : files)
        QVERIFY(vyWriteTestFile(folder + QLatin1Char('/') + name));
    VYAnimateBgManager *manager = VYAnimateBgManager::instance();
    QCOMPARE(manager->checkAnimateFoldValid(folder, frameRate, duration), valid);
    // Uses a rate and duration that are acceptable in themselves, so the refusal can come only
    // from the empty path or the absent folder.
    QVERIFY(!manager->checkAnimateFoldValid(QString(), 25, 4));
    QVERIFY(!manager->checkAnimateFoldValid(folder + QStringLiteral("-missing"), 25, 4));
}

void TestVYAnimateBgManager::stateFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("folderSet");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("duration");

    const QByteArray md5 = kMd5.toLatin1();
    QTest::newRow("complete") << QByteArray(R"({"durationInSecond":4,"frameRate":25,"md5":")" + md5 + R"("})")
                              << 0 << kMd5 << true << 25 << 4;
    QTest::newRow("no file") << QByteArray() << -1 << QStringLiteral("old") << false << 7 << 7;
    // A result of 0 does not prove that an animation was read: content that is no JSON object also
    // gives 0 and is recognisable only by the outputs keeping their old values.
    QTest::newRow("not an object: outputs untouched") << QByteArray("[1,2]") << 0 << QStringLiteral("old") << false
                                                      << 7 << 7;
    QTest::newRow("not JSON: outputs untouched") << QByteArray("garbage") << 0 << QStringLiteral("old") << false << 7
                                                 << 7;
    // Together with the next two rows this fixes the order of reading: md5 and folder, then frame
    // rate, then duration. A failure keeps what was already set, so without a duration the rate is
    // 25 while the duration stays 7.
    QTest::newRow("no frameRate: md5 and folder already set")
        << QByteArray(R"({"durationInSecond":4,"md5":")" + md5 + R"("})") << -1 << kMd5 << true << 7 << 7;
    QTest::newRow("no duration") << QByteArray(R"({"frameRate":25,"md5":")" + md5 + R"("})") << -1 << kMd5 << true
                                 << 25 << 7;
    QTest::newRow("no md5") << QByteArray(R"({"durationInSecond":4,"frameRate":25})") << -1 << QStringLiteral("old")
                            << false << 7 << 7;
    // The md5 becomes part of a path, and this one would lead two levels above the cache. It is
    // treated like a missing md5, before any output is written.
    QTest::newRow("md5 that walks out of the folder")
        << QByteArray(R"({"durationInSecond":4,"frameRate":25,"md5":"../../x"})") << -1 << QStringLiteral("old")
        << false << 7 << 7;
    // A JSON number that is not whole converts to the integer 0, and reading still succeeds. Such
    // an animation is stopped later, as the folder check refuses 0 fps.
    QTest::newRow("fractional rate reads as 0")
        << QByteArray(R"({"durationInSecond":4,"frameRate":24.5,"md5":")" + md5 + R"("})") << 0 << kMd5 << true << 0
        << 4;
}

void TestVYAnimateBgManager::stateFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QString, md5);
    QFETCH(bool, folderSet);
    QFETCH(int, frameRate);
    QFETCH(int, duration);
    // Tests for null and not for empty, since only a null array stands for an absent file.
    if (!content.isNull())
        QVERIFY(vyWriteTestFile(statePath(), content));
    // These starting values appear in no valid row, so an output that was left alone can be told
    // from one that was written.
    QString outFolder = QStringLiteral("oldFolder");
    QString outMd5 = QStringLiteral("old");
    int outRate = 7;
    int outDuration = 7;
    QCOMPARE(VYAnimateBgManager::instance()->getLastAnimateBgInfo(outFolder, outMd5, outRate, outDuration), result);
    QCOMPARE(outMd5, md5);
    QCOMPARE(outFolder, folderSet ? cache() + QLatin1Char('/') + kMd5 : QStringLiteral("oldFolder"));
    QCOMPARE(outRate, frameRate);
    QCOMPARE(outDuration, duration);
}

// A refused md5 must not leave the state file of the animation before: the next start
// would play an animation the index no longer names.
void TestVYAnimateBgManager::saveReplacesTheStateFileAndARefusedMd5LeavesNone()
{
    VYAnimateBgManager *manager = VYAnimateBgManager::instance();
    QVERIFY(vyWriteTestFile(statePath(), "a much longer older content that must not survive as a tail"));
    QCOMPARE(manager->saveAnimateConfigFile(25, 4, kMd5), 0);
    // Compared byte for byte: compact form, keys in alphabetical order and no line end. A change
    // of format fails here even if the values are still readable.
    QCOMPARE(vyReadTestFile(statePath()),
             QByteArray(R"({"durationInSecond":4,"frameRate":25,"md5":")") + kMd5.toLatin1() + "\"}");

    QCOMPARE(manager->saveAnimateConfigFile(30, 2, QStringLiteral("../../x")), -1);
    QVERIFY(!QFile::exists(statePath()));
    // Saved again so that a state file exists before the second refusal; without it, the file's
    // absence afterwards would prove nothing.
    QCOMPARE(manager->saveAnimateConfigFile(25, 4, kMd5), 0);
    QCOMPARE(manager->saveAnimateConfigFile(30, 2, kMd5.toUpper()), -1);
    QVERIFY(!QFile::exists(statePath()));
    // The cache must be completely empty, which also rules out a leftover temporary file from
    // saving.
    QCOMPARE(vyEntryNames(cache()), QStringList());
}

void TestVYAnimateBgManager::removeStateFile()
{
    VYAnimateBgManager *manager = VYAnimateBgManager::instance();
    QVERIFY(vyWriteTestFile(statePath()));
    QCOMPARE(manager->removeAnimateBgConfigFile(), 0);
    QVERIFY(!QFile::exists(statePath()));
    // Removing a file that is already gone counts as success, so callers need not check for it
    // first.
    QCOMPARE(manager->removeAnimateBgConfigFile(), 0);
}

void TestVYAnimateBgManager::clearOtherKeepsOnlyTheStoredAnimation()
{
    // Has to come first: the md5 stored here is what decides which of the entries below are kept.
    QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(25, 4, kMd5) == 0);
    const QString outside = m_roots->root() + QStringLiteral("/outside");
    QVERIFY(vyWriteTestFile(outside + QStringLiteral("/keep.txt")));
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + kMd5 + QStringLiteral(".zip")));
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + kMd5 + QStringLiteral("/home_1.jpg")));
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + kMd5 + QStringLiteral(".tmp")));
    // The md5 stands at the end of this name, and the folder is still expected to stay: an entry
    // is kept for containing the md5, not for starting with it.
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/xyz") + kMd5 + QStringLiteral("/a")));
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/ffffffffffffffffffffffffffffffff.zip")));
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/ffffffffffffffffffffffffffffffff/home_1.jpg")));
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/.hidden")));
    // A link to a folder outside the cache. Clearing that followed it while deleting recursively
    // would take keep.txt along.
    QVERIFY(QFile::link(outside, cache() + QStringLiteral("/link")));

    VYAnimateBgManager::instance()->clearOtherLocalCachedFiles();

    // The state file survives although its name does not contain the md5, so it needs an exception
    // of its own in the clearing.
    QCOMPARE(vyEntryNames(cache()),
             (QStringList{kMd5, kMd5 + QStringLiteral(".tmp"), kMd5 + QStringLiteral(".zip"),
                          QStringLiteral("animate_bg.json"), QStringLiteral("xyz") + kMd5}));
    QVERIFY(QFile::exists(cache() + QLatin1Char('/') + kMd5 + QStringLiteral("/home_1.jpg")));
    // The link went, not what it pointed at.
    QVERIFY(QFile::exists(outside + QStringLiteral("/keep.txt")));
}

void TestVYAnimateBgManager::clearOtherWithoutStoredMd5DeletesNothing()
{
    // Without a state file there is no md5 to compare with, and every entry would look foreign.
    // Clearing must then leave all of it alone instead of emptying the cache.
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/other.zip")));
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/other/home_1.jpg")));
    VYAnimateBgManager::instance()->clearOtherLocalCachedFiles();
    QCOMPARE(vyEntryNames(cache()), (QStringList{QStringLiteral("other"), QStringLiteral("other.zip")}));

    // The second way to have no md5: the state file exists and parses but lacks the field. The
    // outcome has to be the same.
    QVERIFY(vyWriteTestFile(statePath(), R"({"durationInSecond":4,"frameRate":25})"));
    VYAnimateBgManager::instance()->clearOtherLocalCachedFiles();
    QCOMPARE(vyEntryNames(cache()), (QStringList{QStringLiteral("animate_bg.json"), QStringLiteral("other"),
                                             QStringLiteral("other.zip")}));
}

void TestVYAnimateBgManager::clearAllKeepsOnlyStateFile()
{
    QVERIFY(VYAnimateBgManager::instance()->saveAnimateConfigFile(25, 4, kMd5) == 0);
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + kMd5 + QStringLiteral(".zip")));
    QVERIFY(vyWriteTestFile(cache() + QLatin1Char('/') + kMd5 + QStringLiteral("/home_1.jpg")));
    QVERIFY(vyWriteTestFile(cache() + QStringLiteral("/stray.bin")));
    // Unlike the clearing above, this also removes the stored animation's own archive and folder.
    // The state file then names a folder that no longer exists, which the folder check reports as
    // invalid.
    VYAnimateBgManager::instance()->clearAllFoldAndFiles();
    QCOMPARE(vyEntryNames(cache()), QStringList{QStringLiteral("animate_bg.json")});
}

void TestVYAnimateBgManager::modelSetData()
{
    VYAnimateBgModel model;
    // Earlier values show whether setData keeps a field or resets it when the new data has nothing
    // usable for it.
    model.url = QStringLiteral("previous.zip");
    model.md5 = QStringLiteral("previous");
    const QJsonObject first = QJsonDocument::fromJson(
        R"({"url":5,"frameRate":24.5,"durationInSecond":4})").object();
    // The url is a number and the md5 is absent, so both keep their earlier text, while the rate
    // of 24.5 becomes 0. The missing md5 is reported exactly once.
    model.setData(&first);
    QCOMPARE(model.url, QStringLiteral("previous.zip"));
    QCOMPARE(model.md5, QStringLiteral("previous"));
    QCOMPARE(model.frameRate, 0);
    QCOMPARE(model.durationInSecond, 4);
    QCOMPARE(eventMessages(*m_tracks, 90001), QStringList{QStringLiteral("animateBg data error, md5 is null")});

    m_tracks->clear();
    const QJsonObject hostile = QJsonDocument::fromJson(
        R"({"url":"a/b.zip","md5":"../../x","frameRate":25,"durationInSecond":4})").object();
    // A malformed md5 is emptied, whereas a missing one left the old value in place. The other
    // fields are still taken over, so an empty md5 is the sign that this data names no usable
    // animation.
    model.setData(&hostile);
    QCOMPARE(model.url, QStringLiteral("a/b.zip"));
    QVERIFY(model.md5.isEmpty());
    QCOMPARE(model.frameRate, 25);
    QCOMPARE(eventMessages(*m_tracks, 90002).size(), 1);

    const QJsonObject good = QJsonDocument::fromJson(
        QByteArray(R"({"url":"a/b.zip","frameRate":30,"durationInSecond":2,"md5":")") + kMd5.toLatin1() + "\"}").object();
    model.setData(&good);
    QCOMPARE(model.md5, kMd5);
    QCOMPARE(model.frameRate * model.durationInSecond, 60);
    // Null is accepted and leaves the model as it was.
    model.setData(nullptr);
    QCOMPARE(model.md5, kMd5);
}

// Needs no display, because nothing here creates a widget or a pixmap.
QTEST_GUILESS_MAIN(TestVYAnimateBgManager)
#include "tst_vyanimatebgmanager.moc"
