/*
 * Checks one listed game file through its life on the client: reading its list entry, forming its
 * download address, judging the copy in the cache and deleting that copy. The cache tests place
 * real files, links or special files below the temporary application folder, then compare the
 * return value, doneSize, the reported events and what is left on disk. The address tests keep two
 * spellings apart, the plain one for the local path and the listed one for the server. The data
 * manager is a shared instance, so the base path and CDN set by one test remain for those that run
 * later.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileHelper.h"
#include "Game/VYGameFileListFilter.h"
#include "Model/VYGameFileMode.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"
#include "support/VYLogCapture.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {
// Used with 90001 for faults in the entry or the CDN choice and with 90002 for a cached copy whose
// content does not match. Callers compare the whole list, so an extra or repeated event fails the
// test too.
QStringList messages(const VYTrackCapture &tracks, int eventId)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(eventId))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}
}

class TstVYGameFileMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made first because the cache paths of the later tests are built from its application
        // folder.
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    void fromMap_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("reports");
        // The expected fields are joined as dest|md5|sampleHash|size, so an empty field shows as
        // two adjacent bars.
        QTest::newRow("complete") << QByteArray(
            "{\"dest\":\"Bin/a.dll\",\"md5\":\"m\",\"size\":12,\"sampleHash\":\"s\"}")
                                  << "Bin/a.dll|m|s|12" << QStringList();
        QTest::newRow("without sampleHash: no report")
            << QByteArray("{\"dest\":\"a\",\"md5\":\"m\",\"size\":1}") << "a|m||1" << QStringList();
        // A missing key is reported and leaves its field empty or 0, and reading goes on with the
        // next key. sampleHash is optional and so is absent from the reports.
        QTest::newRow("all missing: built all the same")
            << QByteArray("{}") << "|||0"
            << QStringList{"file data error, dest is null", "file data error, md5 is null",
                           "file data error, size is null"};
        // 1e300 cannot be held in a 64-bit integer. The key is present, so the 0 comes without a
        // report.
        QTest::newRow("size far out of range reads 0")
            << QByteArray("{\"dest\":\"a\",\"md5\":\"m\",\"size\":1e300}") << "a|m||0" << QStringList();
    }

    void fromMap()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, fields);
        QFETCH(QStringList, reports);
        // Must exist before fromMap runs, since the events are sent while the entry is read.
        VYTrackCapture tracks;
        VYGameFileMode mode;
        mode.fromMap(QJsonDocument::fromJson(entry).object().toVariantMap());
        QCOMPARE(QStringList({mode.dest, mode.md5, mode.sampleHash, QString::number(mode.size)}).join('|'), fields);
        QCOMPARE(messages(tracks, 90001), reports);
    }

    // Before any CDN is chosen, then after.
    void downloadAddress()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Only the base path is set here. The address needs the CDN as well, which is why the
        // first getCdnUrl below still gives an empty string.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().setResourcesBasePath("base/1.0/").configJson()), 0);
        VYGameFileMode mode;
        mode.dest = QStringLiteral("Bin/a.dll");
        {
            // The inner block ends this capture before the second one is created further down.
            VYTrackCapture tracks;
            QCOMPARE(mode.getCdnUrl(), QString());
            QCOMPARE(messages(tracks, 90001), QStringList({"cdn path is null"}));
        }
        data->setCdnUrl(QStringLiteral("https://cdn.test/"));
        QCOMPARE(mode.getCdnUrl(), QStringLiteral("https://cdn.test/base/1.0/Bin/a.dll"));
        VYTrackCapture tracks;
        // With a CDN chosen but no dest there is again no address, this time without any event.
        mode.dest.clear();
        QCOMPARE(mode.getCdnUrl(), QString());
        QVERIFY(tracks.records().isEmpty());
    }

    // The address names the file by the list's spelling; the local path by the plain
    // form. A spelling that names another file is not taken.
    void listedSpelling_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("addressDest");
        // Collapsing the repeated separators of the listed form gives dest, so both name the same
        // file and the listed form goes into the address.
        QTest::newRow("doubled separators") << "Data/dbl/x.bin" << "Data//dbl///x.bin" << "Data//dbl///x.bin";
        QTest::newRow("leading separator") << "Data/lead.bin" << "/Data/lead.bin" << "/Data/lead.bin";
        // The null string keeps the key out of the entry altogether, and the address falls back to
        // dest.
        QTest::newRow("none") << "Data/a.bin" << QString() << "Data/a.bin";
        QTest::newRow("another file") << "Data/a.bin" << "Data/b.bin" << "Data/a.bin";
        // Resolving ".." would lead to the same file, yet the spelling is refused: only extra
        // separators may differ.
        QTest::newRow("a folder up") << "Data/a.bin" << "Data/../Data/a.bin" << "Data/a.bin";
    }

    void listedSpelling()
    {
        QFETCH(QString, dest);
        QFETCH(QString, listed);
        QFETCH(QString, addressDest);
        QVariantMap entry{{"dest", dest}, {"md5", "m"}, {"size", 1}};
        if (!listed.isNull())
            entry.insert(QLatin1String(VYGameFileListFilter::kListedDestKey), listed);
        VYGameFileMode mode;
        mode.fromMap(entry);
        // The listed spelling must not leak into dest, which also forms the local path.
        QCOMPARE(mode.dest, dest);
        QCOMPARE(mode.addressDest(), addressDest);
    }

    // "#", "?" and "%" belong to the file's name: they are sent percent-encoded, so the
    // server is asked for that file and not for a shorter path with a query or fragment.
    void cdnAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path"); // what the server reads as the path, decoded
        QTest::newRow("plain") << "https://cdn.test/res/" << "Bin/a.dll" << "https://cdn.test/res/Bin/a.dll"
                               << "/res/Bin/a.dll";
        // The name holds a literal "%41". Its percent sign becomes "%25", giving "%2541", so one
        // decoding on the server returns "%41" and not "A".
        QTest::newRow("hash, question mark, percent")
            << "https://cdn.test/res/" << "Data/a#1/b?c%41.pak" << "https://cdn.test/res/Data/a%231/b%3Fc%2541.pak"
            << "/res/Data/a#1/b?c%41.pak";
        QTest::newRow("space and non-ASCII") << "http://cdn.test/r/" << "Maps/new map/\u00e9t\u00e9.map"
                                              << "http://cdn.test/r/Maps/new%20map/%C3%A9t%C3%A9.map"
                                              << "/r/Maps/new map/\u00e9t\u00e9.map";
        // A separator is added only if neither side brings one; otherwise "res" and "a.pak" would
        // run together.
        QTest::newRow("base without a closing slash") << "https://cdn.test/res" << "a.pak"
                                                      << "https://cdn.test/res/a.pak" << "/res/a.pak";
        // The CDN keeps the file under the list's spelling (object stores do).
        QTest::newRow("doubled separators as listed") << "https://cdn.test/res/" << "Data//dbl///x.bin"
                                                      << "https://cdn.test/res/Data//dbl///x.bin"
                                                      << "/res/Data//dbl///x.bin";
        // The base ends in a slash and the listed name starts with one. Both stay, since merging
        // them would ask for a differently spelled file.
        QTest::newRow("leading separator as listed") << "https://cdn.test/res/" << "/Data/lead.bin"
                                                     << "https://cdn.test/res//Data/lead.bin" << "/res//Data/lead.bin";
        // The name's own leading slash serves as the separator here, so no second one is added.
        QTest::newRow("leading separator, base without one") << "https://cdn.test/res" << "/Data/lead.bin"
                                                             << "https://cdn.test/res/Data/lead.bin" << "/res/Data/lead.bin";
    }

    void cdnAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, dest);
        QFETCH(QString, address);
        QFETCH(QString, path);
        const QString formed = VYGameFileMode::cdnAddress(base, dest);
        QCOMPARE(formed, address);
        // The transfer client reads the address as a user-given one: it must not change.
        const QUrl url = QUrl::fromUserInput(formed);
        // Decoding the parsed path must give back the characters of the file's name, which proves
        // that nothing was encoded twice or left out.
        QCOMPARE(url.path(QUrl::FullyDecoded), path);
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
    }

    void checkCacheFile_data()
    {
        // These are 24 bytes, the listed size that checkCacheFile sets for every row. A change to
        // this text must be matched there and in the link row that needs a file of equal size.
        const QByteArray content("cached game file content");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("doneSize");
        QTest::addColumn<QStringList>("serverErrors");
        // linked: a link in the copy's place, to a file outside the cache that holds
        // linkedBytes (no file when null: a dangling link). A link is never a copy.
        QTest::addColumn<QByteArray>("linkedBytes");
        QTest::addColumn<bool>("linked");
        const QString right = VYGameTreeBuilder::md5Of(content);
        const QString wrong = VYGameTreeBuilder::md5Of("other");
        // A null byte array means that no file is written. A missing copy resets doneSize from 7
        // to 0.
        QTest::newRow("missing: nothing present")
            << "Data/missing.pak" << QByteArray() << right << false << qint64(0) << QStringList() << QByteArray() << false;
        // Only this outcome is valid, and it sets doneSize to the full 24 bytes.
        QTest::newRow("complete and right")
            << "Data/ok.pak" << content << right << true << qint64(content.size()) << QStringList() << QByteArray() << false;
        // Five of 24 bytes are present. The check leaves doneSize at the 7 it was given and does
        // not measure the copy, and an incomplete copy says nothing about the server's content.
        QTest::newRow("partial: resumes, no report")
            << "Data/part.pak" << content.left(5) << wrong << false << qint64(7) << QStringList() << QByteArray() << false;
        // Size equal and md5 different is the one combination that is reported, because a complete
        // download then disagrees with the list.
        QTest::newRow("full size, wrong content: server error")
            << "Data/bad.pak" << content << wrong << false << qint64(7)
            << QStringList{"Data/bad.pak md5 is the diff but size same error"} << QByteArray() << false;
        // The comparison is case-sensitive: the same digest in capitals counts as a mismatch and
        // is reported like wrong content.
        QTest::newRow("upper-case md5 is not the same")
            << "Data/upper.pak" << content << right.toUpper() << false << qint64(7)
            << QStringList{"Data/upper.pak md5 is the diff but size same error"} << QByteArray() << false;
        // Longer than the listed size: never complete, and never read past that size.
        const QByteArray longer = content + " and a tail";
        // The copy has 35 bytes against 24 listed. Even an md5 that matches all 35 does not make
        // it valid, so the size decides first.
        QTest::newRow("longer than listed, its whole has the listed md5")
            << "Data/longer-whole.pak" << longer << VYGameTreeBuilder::md5Of(longer) << false << qint64(7)
            << QStringList() << QByteArray() << false;
        QTest::newRow("longer than listed, its listed bytes have the listed md5")
            << "Data/longer-head.pak" << longer << right << false << qint64(7) << QStringList() << QByteArray() << false;
        // No file is placed for this row. The check answers as for a missing copy.
        QTest::newRow("dest leaving the cache folder")
            << "../outside.pak" << QByteArray() << right << false << qint64(0) << QStringList() << QByteArray() << false;
        QTest::newRow("link to a file of the right size and content")
            << "Data/linked-right.pak" << QByteArray() << right << false << qint64(0) << QStringList() << content << true;
        // This target also has 24 bytes, so its size alone cannot tell it from a proper copy.
        QTest::newRow("link to a file elsewhere")
            << "Data/linked-other.pak" << QByteArray() << right << false << qint64(0) << QStringList()
            << QByteArray("another file of 24 bytes") << true;
        QTest::newRow("dangling link")
            << "Data/linked-nothing.pak" << QByteArray() << right << false << qint64(0) << QStringList() << QByteArray() << true;
    }

    void checkCacheFile()
    {
        QFETCH(QString, dest);
        QFETCH(QByteArray, cached);
        QFETCH(QString, md5);
        QFETCH(bool, valid);
        QFETCH(qint64, doneSize);
        QFETCH(QStringList, serverErrors);
        QFETCH(QByteArray, linkedBytes);
        QFETCH(bool, linked);
        // Tests for null, not for empty: null means no file at all.
        if (!cached.isNull())
            QVERIFY(writeCached(dest, cached));
        if (linked) {
            const QString target = m_roots->root() + QStringLiteral("/elsewhere/") + dest;
            // Both parent folders are needed, one for the target and one for the link that takes
            // the copy's place.
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()) && QDir().mkpath(QFileInfo(cachePath(dest)).absolutePath()));
            // The block closes the file, and so flushes it, before the link is made and checked.
            if (!linkedBytes.isNull()) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(linkedBytes) == linkedBytes.size());
            }
            QVERIFY(QFile::link(target, cachePath(dest)));
        }
        VYTrackCapture tracks;
        VYGameFileMode mode;
        mode.dest = dest;
        mode.md5 = md5;
        mode.size = 24;
        // 7 is neither 0 nor the full 24, so the three results can be told apart: left alone,
        // reset, or set to the listed size.
        mode.doneSize = 7;
        QCOMPARE(mode.checkCacheFile(), valid);
        QCOMPARE(mode.doneSize, doneSize);
        QCOMPARE(messages(tracks, 90002), serverErrors);
        if (linked) {
            // The link goes; what it pointed at stays.
            QVERIFY(!QFileInfo(cachePath(dest)).isSymLink());
            // For a dangling link the target must still be absent, so the check has not created it
            // through the link either.
            QCOMPARE(QFileInfo::exists(m_roots->root() + QStringLiteral("/elsewhere/") + dest), !linkedBytes.isNull());
        }
    }

    // A FIFO or a link to a device in the copy's place is no copy: the check returns at
    // once and it goes, so the file is downloaded again; a copy larger than the listed
    // size is never read past that size.
    void cacheCopyThatIsNoRegularFile_data()
    {
        QTest::addColumn<int>("kind");
        for (VYHostileFile::Kind kind : VYHostileFile::kinds())
            QTest::newRow(VYHostileFile::name(kind)) << int(kind);
    }

    void cacheCopyThatIsNoRegularFile()
    {
        QFETCH(int, kind);
        VYGameFileMode mode;
        mode.dest = QStringLiteral("Data/hostile-%1.pak").arg(kind);
        mode.md5 = VYGameTreeBuilder::md5Of("listed content");
        mode.size = 64;
        mode.doneSize = 7;
        // Four million times the listed 64 bytes, so reading the whole copy would show in the
        // memory check at the end.
        const qint64 oversize = 256 * 1024 * 1024;
        QVERIFY(VYHostileFile::place(cachePath(mode.dest), VYHostileFile::Kind(kind), oversize));

        VYPeakMemory memory;
        {
            // Opening a FIFO can block until a writer appears. The watchdog covers only this block
            // and carries the row's name.
            VYHangWatchdog watchdog(QTest::currentDataTag());
            const bool oversized = kind == VYHostileFile::Oversized;
            // Asked before checkCacheFile, which removes every kind but the oversized one. What is
            // not a regular file counts as 0 bytes.
            QCOMPARE(VYGameFileHelper::getGameFileCacheSize(mode.dest), oversized ? oversize : 0);
            QVERIFY(!mode.checkCacheFile());
            // The oversized copy is left in place with doneSize untouched; for the other kinds
            // nothing remains, so the count restarts at 0.
            QCOMPARE(mode.doneSize, oversized ? qint64(7) : qint64(0));
            // The oversized copy goes by the download's size rule; anything else goes here.
            QCOMPARE(VYHostileFile::stillThere(cachePath(mode.dest), VYHostileFile::Kind(kind)), oversized);
        }
        // The limit is a quarter of the oversized copy, so loading all of it into memory would
        // exceed it.
        QVERIFY(memory.growthBytes() < 64 * 1024 * 1024);
    }

    void deleteCacheFile()
    {
        VYGameFileMode mode;
        mode.dest = QStringLiteral("Del/file.pak");
        mode.doneSize = 9;
        // Nothing is there to delete: the answer is false, and doneSize keeps its 9.
        QVERIFY(!mode.deleteCacheFile());
        QCOMPARE(mode.doneSize, qint64(9));

        QVERIFY(writeCached(mode.dest, "12345"));
        VYLogCapture capture;
        QVERIFY(mode.deleteCacheFile());
        QCOMPARE(mode.doneSize, qint64(0));
        QVERIFY(!QFile::exists(cachePath(mode.dest)));
        // The logged size is that of the five bytes written above, not the earlier doneSize of 9.
        QVERIFY(capture.contains(
            QStringLiteral("after check md5, remove cachedFile:1,%1,size:5").arg(cachePath(mode.dest)), VYLogInfo));
    }

    // What cannot be deleted is still there: the caller is told so.
    void deleteCacheFileThatStays()
    {
        VYGameFileMode mode;
        mode.dest = QStringLiteral("Del/stuck.pak");
        mode.doneSize = 9;
        // A folder that holds another folder stands where the file should be, so neither removing
        // a file nor removing an empty folder can succeed.
        QVERIFY(QDir().mkpath(cachePath(mode.dest) + QStringLiteral("/inner")));
        QVERIFY(!mode.deleteCacheFile());
        QVERIFY(QFileInfo::exists(cachePath(mode.dest)));
        // Unlike the case of a missing file, doneSize is reset although the deletion failed. A
        // false result therefore does not mean that doneSize is unchanged.
        QCOMPARE(mode.doneSize, qint64(0));
    }

private:
    // A plain join that does not resolve "..", so a dest that starts with it points outside the G4
    // folder.
    QString cachePath(const QString &dest) const { return m_roots->applicationDir() + QStringLiteral("/G4/") + dest; }
    bool writeCached(const QString &dest, const QByteArray &bytes) const
    {
        // The result is not checked here: without the folder, the open below fails and the
        // function returns false.
        QDir().mkpath(QFileInfo(cachePath(dest)).absolutePath());
        QFile file(cachePath(dest));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    std::unique_ptr<VYTestRoots> m_roots;
};

QTEST_GUILESS_MAIN(TstVYGameFileMode)
#include "tst_vygamefilemode.moc"
