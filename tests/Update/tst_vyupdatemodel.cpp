/*
 * Tests how a self-update release is read, chosen, downloaded and cached. Release JSON fills
 * VYUpdateModel objects, either directly through setData or through RemoteVersion, which splits an
 * index document into a default and an optional release; VYReleaseChoice then picks between them
 * against a fixed own version. GrayInstallerList is tested apart from these, both for the replies
 * it parses and for the request address it builds. Many refusals are checked twice, by the
 * returned value and by the error events that a capture object collects while it is in scope, so a
 * capture is created before the call it has to observe.
 */
#include "Common/VYLog.h"
#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Network/VYTrustedAddress.h"
#include "Update/GrayInstallerList.h"
#include "Update/RemoteVersion.h"
#include "Update/VYReleaseChoice.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

namespace {
constexpr int kExeErrorEvent = 90001;
const QString kOwnVersion = QStringLiteral("1.4.2.0");

// Keeps the order in which the events were captured. An event without a "msg" text still adds an
// empty entry, so comparisons against an exact list notice it too.
QStringList reportedErrors(const VYTrackCapture &capture)
{
    QStringList reports;
    for (const QJsonObject &event : capture.events(kExeErrorEvent))
        reports.append(event.value(QStringLiteral("msg")).toString());
    return reports;
}

// Builds a release with its keys filled in, so that a test can spoil one key and put the outcome
// down to that key alone. Tests that compare the exact list of reports depend on the other keys
// staying acceptable.
QJsonObject release(const QString &version, const QString &installer = QStringLiteral("pkg/setup.exe"))
{
    // The address ends in a slash because the model joins it to the installer path as it stands;
    // the downloadAddress rows show that no slash is added.
    QJsonObject cdn{{"url", "https://cdn.example/"}, {"P", 1}, {"K1", 1}, {"K2", 1}};
    return QJsonObject{{"version", version},
                       {"installer", installer},
                       {"installerMD5", "0123456789abcdef0123456789abcdef"},
                       {"installerSize", 42},
                       {"changelog", QJsonObject{{"en", "notes"}, {"zh-Hans", "zh"}}},
                       {"cdnList", QJsonArray{cdn}}};
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
}

class TestVYUpdateModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests. If it fails they are not run, so none of
    // them works with cache paths from unusable test roots.
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
    }

    void releaseChoice_data()
    {
        QTest::addColumn<QString>("optional");
        QTest::addColumn<QString>("defaultVersion");
        QTest::addColumn<int>("offer");
        QTest::addColumn<bool>("forcedAfterDecline");
        QTest::newRow("optional newer, default newer") << "1.5.0.0" << "1.4.3.0" << int(VYReleaseChoice::Optional) << true;
        QTest::newRow("optional current, default newer") << "1.4.2.0" << "1.4.3.0" << int(VYReleaseChoice::Default) << true;
        QTest::newRow("optional newer, default current") << "1.5.0.0" << "1.4.2.0" << int(VYReleaseChoice::Optional) << false;
        QTest::newRow("no optional, default current") << "" << "1.4.2.0" << int(VYReleaseChoice::None) << false;
        QTest::newRow("fewer parts count as older") << "1.5" << "1.6" << int(VYReleaseChoice::None) << false;
    }

    void releaseChoice()
    {
        QFETCH(QString, optional);
        QFETCH(QString, defaultVersion);
        QFETCH(int, offer);
        QFETCH(bool, forcedAfterDecline);
        VYUpdateModel defaultRelease;
        VYUpdateModel optionalRelease;
        QJsonObject document{{"default", release(defaultVersion)}};
        // An empty column leaves the key out of the document, so the optional model is tested as
        // never filled rather than as a release with an empty version.
        if (!optional.isEmpty())
            document.insert(QStringLiteral("optional"), release(optional));
        RemoteVersion index;
        QCOMPARE(index.read(json(document), &defaultRelease, &optionalRelease), 0);
        QCOMPARE(int(VYReleaseChoice::choose(kOwnVersion, defaultRelease, optionalRelease)), offer);
        QCOMPARE(VYReleaseChoice::defaultIsNewer(kOwnVersion, defaultRelease), forcedAfterDecline);
    }

    // The installer's last part names a file that is downloaded into, deleted and run.
    void installerCacheName_data()
    {
        // An empty fileName means the name must be refused; any other value is the file expected
        // inside the cache folder.
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("nested path") << "a/b/setup.exe" << "setup.exe";
        QTest::newRow("plain name") << "setup.exe" << "setup.exe";
        QTest::newRow("parent") << "a/.." << "";
        QTest::newRow("dot") << "a/." << "";
        QTest::newRow("trailing slash") << "a/b/" << "";
        // Splitting on "/" alone leaves "..\..\evil.exe" as the last part, and Windows reads its
        // backslashes as separators that climb out of the cache folder.
        QTest::newRow("backslash") << "a/..\\..\\evil.exe" << "";
        // No slash or backslash here, but Windows takes "C:" as a drive, so the name would not
        // stay under the cache folder.
        QTest::newRow("drive") << "C:evil.exe" << "";
        QTest::newRow("bare parent") << ".." << "";
        // 251 letters plus the four of ".exe" make 255 bytes, the longest name accepted. The 256
        // byte row puts a "b" directly in front, which makes the last part one byte too long.
        const QString longest = QStringLiteral("a").repeated(251) + QStringLiteral(".exe");
        QTest::newRow("255 bytes") << "a/" + longest << longest;
        QTest::newRow("256 bytes") << "a/b" + longest << "";
        // 85 three-byte characters are 255 bytes as a file name, one more is 258.
        const QString wide = QString(85, QChar(0x4e2d));
        QTest::newRow("255 bytes in UTF-8") << wide << wide;
        QTest::newRow("258 bytes in UTF-8") << wide + QChar(0x4e2d) << "";
        QTest::newRow("1 MB") << QStringLiteral("x").repeated(1 << 20) << "";
    }

    void installerCacheName()
    {
        QFETCH(QString, installer);
        QFETCH(QString, fileName);
        VYTrackCapture capture;
        VYUpdateModel model;
        const QJsonObject object = release(QStringLiteral("9.0.0.0"), installer);
        model.setData(&object);
        const bool plain = !fileName.isEmpty();
        QCOMPARE(model.hasPlainInstallerName(), plain);
        QCOMPARE(model.getCachePath(), plain ? m_roots.cacheFolder() + QLatin1Char('/') + fileName : QString());
        // The report is looked for among the others and must be absent for a good name, so both a
        // missing and a needless report fail.
        QCOMPARE(reportedErrors(capture).contains(
                     QStringLiteral("self update data error, installer is not a plain file name")),
                 !plain);
        // A model that was never filled stands in for the optional release and must not be offered
        // itself.
        VYUpdateModel none;
        QCOMPARE(int(VYReleaseChoice::choose(kOwnVersion, model, none)), int(plain ? VYReleaseChoice::Default
                                                                                    : VYReleaseChoice::None));
    }

    // An empty address means the base is refused. Plain http passes only for the loopback hosts,
    // while https passes for a remote one.
    void downloadAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("https, no slash added") << "https://cdn.example/x" << "https://cdn.example/xa/b/setup.exe";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080/a/b/setup.exe";
        QTest::newRow("localhost http") << "http://localhost/" << "http://localhost/a/b/setup.exe";
        QTest::newRow("remote http") << "http://cdn.example/" << "";
        // The host starts with the loopback address but is a different name, so a check on the
        // prefix alone would let it through.
        QTest::newRow("lookalike host") << "http://127.0.0.1.example/" << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << "";
    }

    void downloadAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        VYUpdateModel model;
        model.installer = QStringLiteral("a/b/setup.exe");
        VYCDNData cdn(nullptr);
        cdn.url = base;
        QCOMPARE(model.getDownloadUrl(&cdn), address);
        QCOMPARE(model.getDownloadUrl(nullptr), QString());
    }

    // Tells keys that must be reported when missing from keys that fall back quietly. A size given
    // as text reads as 0 and a changelog without "en" reads as empty, both without a report, so
    // the missing installerMD5 is the only entry in the first list.
    void releaseKeys()
    {
        VYTrackCapture capture;
        VYUpdateModel model;
        QJsonObject object = release(QStringLiteral("1.5.0.0"));
        object.insert(QStringLiteral("installerSize"), QStringLiteral("42"));
        object.insert(QStringLiteral("changelog"), QJsonObject{{"zh-Hans", "zh"}});
        object.remove(QStringLiteral("installerMD5"));
        model.setData(&object);
        QCOMPARE(model.installerSize, qint64(0));
        QCOMPARE(model.changelog, QString());
        QCOMPARE(reportedErrors(capture), QStringList{"self update data error, installerMD5 is null"});

        // The second list is compared exactly as well, so the reports of the first fill have to
        // go.
        capture.clear();
        // Starting from a new object brings back the installerMD5 and the "en" text, leaving
        // installerSize as the only key missing.
        object = release(QStringLiteral("1.5.0.0"));
        object.remove(QStringLiteral("installerSize"));
        model.setData(&object);
        QCOMPARE(model.changelog, QStringLiteral("notes"));
        QCOMPARE(reportedErrors(capture), QStringList{"self update data error, installerSize is null"});
    }

    // The size holds the download to it: only whole numbers of bytes up to 2^50 are
    // taken. A release without one (missing, 0, not a number) is offered and held to
    // the unknown-size cap; one whose size is out of range is not offered.
    void installerSize_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: no key
        QTest::addColumn<qlonglong>("size");
        QTest::addColumn<bool>("outOfRange");
        QTest::addColumn<qlonglong>("byteLimit");
        // The limit expected whenever no usable size is known, including when the size was refused
        // as out of range.
        const qlonglong unknown = VYUpdateModel::kUnknownSizeInstallerMaxBytes;
        QTest::newRow("42") << QByteArray("42") << 42LL << false << 42LL;
        QTest::newRow("2^50") << QByteArray("1125899906842624") << (1LL << 50) << false << (1LL << 50);
        // One above the largest accepted size. A double still holds this number exactly, so the
        // limit is tested at its very edge.
        QTest::newRow("2^50 + 1") << QByteArray("1125899906842625") << 0LL << true << unknown;
        QTest::newRow("1e300") << QByteArray("1e300") << 0LL << true << unknown;
        QTest::newRow("-1") << QByteArray("-1") << 0LL << true << unknown;
        // Cutting this down to a whole number would give 0, which passes as an unknown size; it
        // has to be refused as a fraction first.
        QTest::newRow("0.5") << QByteArray("0.5") << 0LL << true << unknown;
        QTest::newRow("1.5") << QByteArray("1.5") << 0LL << true << unknown;
        QTest::newRow("0") << QByteArray("0") << 0LL << false << unknown;
        QTest::newRow("a string") << QByteArray("\"42\"") << 0LL << false << unknown;
        QTest::newRow("null") << QByteArray("null") << 0LL << false << unknown;
        QTest::newRow("missing") << QByteArray() << 0LL << false << unknown;
    }

    void installerSize()
    {
        QFETCH(QByteArray, value);
        QFETCH(qlonglong, size);
        QFETCH(bool, outOfRange);
        QFETCH(qlonglong, byteLimit);
        // The rows take their expected limit from this same constant and would follow any change
        // to it, so its value, 2^30 bytes, is pinned here.
        QCOMPARE(VYUpdateModel::kUnknownSizeInstallerMaxBytes, qint64(1) << 30);
        VYTrackCapture capture;
        QJsonObject object = release(QStringLiteral("9.0.0.0"));
        // The row holds raw JSON text, which is wrapped in an array to be parsed: 42 becomes [42]
        // and its first element is the number. This lets rows use forms such as 1e300 or null
        // exactly as a document would. Empty text removes the key instead.
        if (value.isEmpty())
            object.remove(QStringLiteral("installerSize"));
        else
            object.insert(QStringLiteral("installerSize"), QJsonDocument::fromJson("[" + value + "]").array().first());
        VYUpdateModel model;
        model.setData(&object);
        QCOMPARE(model.installerSize, qint64(size));
        QCOMPARE(model.installerByteLimit(), qint64(byteLimit));
        // Taken before a choice is made, so this report must come from filling the model. The "not
        // offered" report is read afresh further down, once choose has run.
        const QStringList reports = reportedErrors(capture);
        QCOMPARE(reports.contains(QStringLiteral("self update data error, installerSize is not a whole number from 0 to 2^50")),
                 outOfRange);
        VYUpdateModel none;
        QCOMPARE(int(VYReleaseChoice::choose(kOwnVersion, model, none)),
                 int(outOfRange ? VYReleaseChoice::None : VYReleaseChoice::Default));
        QCOMPARE(reportedErrors(capture).contains(QStringLiteral("self update not offered, installer size is out of range")),
                 outOfRange);
        // A re-fill forgets a refused size.
        const QJsonObject sized = release(QStringLiteral("9.0.0.0"));
        model.setData(&sized);
        QCOMPARE(int(VYReleaseChoice::choose(kOwnVersion, model, none)), int(VYReleaseChoice::Default));
    }

    // getCdnData gives null while there are no records, then the first record until another is
    // selected. Selecting null undoes the selection instead of leaving the model without a record.
    void selectedCdnFallsBackToFirst()
    {
        VYUpdateModel model;
        QVERIFY(!model.getCdnData());
        const QJsonObject object = release(QStringLiteral("1.5.0.0"));
        model.setData(&object);
        const std::shared_ptr<VYCDNData> first = model.getCdnData();
        QVERIFY(first);
        auto other = std::make_shared<VYCDNData>(nullptr);
        model.setCdnData(other);
        QCOMPARE(model.getCdnData(), other);
        model.setCdnData(nullptr);
        QCOMPARE(model.getCdnData(), first);
        // A record handed out outlives a re-fill.
        model.setData(&object);
        QCOMPARE(first->url, QStringLiteral("https://cdn.example/"));
    }

    // The order of calls is the point: deleteCacheFile only acts once checkCacheFileValid has run
    // on the model. Before that it returns false, logs that the path is null and leaves the
    // existing file alone.
    void cacheFile()
    {
        VYLogCapture log;
        VYUpdateModel model;
        QJsonObject object = release(QStringLiteral("1.5.0.0"), QStringLiteral("setup.bin"));
        // The MD5 of the five bytes "hello" that are written to the file below, in lower case.
        object.insert(QStringLiteral("installerMD5"), QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
        model.setData(&object);
        QVERIFY(QDir().mkpath(m_roots.cacheFolder()));
        const QString path = m_roots.cacheFolder() + QStringLiteral("/setup.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        // Closing flushes the buffered bytes, without which the check could hash an incomplete
        // file.
        file.close();

        QVERIFY(!model.deleteCacheFile());
        QVERIFY(log.contains(QStringLiteral("m_cachePath is null")));
        QVERIFY(QFile::exists(path));

        QVERIFY(model.checkCacheFileValid());
        // The same digest in upper case no longer matches, so the comparison is case-sensitive and
        // a release has to give its MD5 in lower case.
        model.installerMD5 = QStringLiteral("5D41402ABC4B2A76B9719D911017C592");
        QVERIFY(!model.checkCacheFileValid());
        // A failed check does not block deletion, so a file with the wrong content can still be
        // removed.
        QVERIFY(model.deleteCacheFile());
        QVERIFY(!QFile::exists(path));
        // The path is still remembered after the deletion, so the second call fails because the
        // file is gone and logs a different message from the first refusal.
        QVERIFY(!model.deleteCacheFile());
        QVERIFY(log.contains(QStringLiteral("m_cachePath not exist")));
    }

    // Reads several documents into the same objects, so a key absent from a later document must
    // leave the earlier value in place, both in the two releases and in the index's own fields.
    void indexKeysKeepWhatTheyHeld()
    {
        VYUpdateModel defaultRelease;
        VYUpdateModel optionalRelease;
        RemoteVersion index;
        const QJsonObject first{{"default", release("1.4.3.0")},
                                {"optional", release("1.5.0.0")},
                                {"crashInitSwitch", 1},
                                {"animateBgSwitch", 0},
                                {"animateBackground", QJsonObject{{"zip", "bg.zip"}}},
                                {"resourcesGray", QJsonObject{{"grayUrl", "https://gray.example/"}, {"graySwitch", 1}}}};
        QCOMPARE(index.read(json(first), &defaultRelease, &optionalRelease), 0);
        // The gray list's data: only "default" replaces anything.
        index.readObject(QJsonObject{{"default", release("1.4.4.0")}}, &defaultRelease, &optionalRelease);
        QCOMPARE(defaultRelease.version, QStringLiteral("1.4.4.0"));
        QCOMPARE(optionalRelease.version, QStringLiteral("1.5.0.0"));
        QCOMPARE(index.crashInitSwitch, 1);
        QCOMPARE(index.animateBgSwitch, 0);
        QCOMPARE(index.animateBackground.value("zip").toString(), QStringLiteral("bg.zip"));
        QCOMPARE(index.grayUrl, QStringLiteral("https://gray.example/"));
        QCOMPARE(index.graySwitch, 1);
        // A switch of another kind reads 0; a non-object release clears it.
        index.readObject(QJsonObject{{"default", "x"}, {"animateBgSwitch", "on"}}, &defaultRelease, &optionalRelease);
        QCOMPARE(defaultRelease.version, QString());
        QCOMPARE(index.animateBgSwitch, 0);

        // Empty text and broken JSON both return -1, and the optional release read at the start
        // survives them.
        QCOMPARE(index.read(QString(), &defaultRelease, &optionalRelease), -1);
        QCOMPARE(index.read(QStringLiteral("{not json"), &defaultRelease, &optionalRelease), -1);
        QCOMPARE(optionalRelease.version, QStringLiteral("1.5.0.0"));
    }

    // The result and the gray flag are separate: a reply with code 1 and no data fails with -1 but
    // has already set the flag to false, and code 0 without a default fails with the flag set to
    // true. Without a readable code the flag is not written at all.
    void grayReply_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("isGray"); // -1: untouched
        QTest::addColumn<QString>("report");
        QTest::newRow("empty") << "" << -1 << -1 << "";
        QTest::newRow("not json") << "{x" << -1 << -1 << " ,GrayModel config error";
        QTest::newRow("no code") << R"({"data":{}})" << -1 << -1 << "";
        QTest::newRow("code 1 without data") << R"({"code":1})" << -1 << 0 << "gray config error, data is null or not obj";
        QTest::newRow("code 0 without default") << R"({"code":0,"data":{}})" << -1 << 1
                                                << "gray config error, default is null or not obj";
        QTest::newRow("code 0 with default") << R"({"code":0,"data":{"default":{"version":"2"}}})" << 0 << 1 << "";
    }

    // The expected report is compared with the end of the first message only, since text may stand
    // in front of it and the second parse can add reports of its own.
    void grayReply()
    {
        QFETCH(QString, body);
        QFETCH(int, result);
        QFETCH(int, isGray);
        QFETCH(QString, report);
        VYTrackCapture capture;
        QString data;
        bool gray = true;
        bool untouched = false;
        // Two runs tell "untouched" from a written value.
        const int got = GrayInstallerList::parse(body, &data, &gray);
        bool second = false;
        GrayInstallerList::parse(body, &data, &second);
        // The two flags start as true and false. If parse writes nothing they keep those values
        // and this is true; if it writes 1 both are true, if it writes 0 both are false, and
        // either way this is false.
        untouched = gray && !second;
        QCOMPARE(got, result);
        if (isGray == -1)
            QVERIFY(untouched);
        else
            QCOMPARE(gray, isGray == 1);
        const QStringList reports = reportedErrors(capture);
        if (report.isEmpty())
            QVERIFY(reports.isEmpty());
        else
            QVERIFY2(!reports.isEmpty() && reports.first().endsWith(report), qPrintable(reports.join('|')));
        // On success the caller receives the "data" object as compact JSON text, without the
        // surrounding "code".
        if (result == 0)
            QCOMPARE(data, QStringLiteral(R"({"default":{"version":"2"}})"));
    }

    // Only the JSON number 0 says gray; every other value of "code" is an error code.
    void grayCode_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("isGray");
        QTest::newRow("0") << QByteArray("0") << true;
        QTest::newRow("0.0") << QByteArray("0.0") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("text \"0\"") << QByteArray("\"0\"") << false;
        QTest::newRow("text \"1\"") << QByteArray("\"1\"") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("true") << QByteArray("true") << false;
        // Like null and text, this could turn into 0 in a loose conversion and wrongly read as
        // gray.
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("[0]") << QByteArray("[0]") << false;
        QTest::newRow("{}") << QByteArray("{}") << false;
        // Truncation to an integer would make this 0, so the number has to be compared before any
        // narrowing.
        QTest::newRow("0.5") << QByteArray("0.5") << false;
        QTest::newRow("1.5") << QByteArray("1.5") << false;
        QTest::newRow("1e30") << QByteArray("1e30") << false;
        // This is 2^32, whose low 32 bits are all zero; squeezed into a 32-bit integer it would
        // look like code 0.
        QTest::newRow("4294967296") << QByteArray("4294967296") << false;
    }

    void grayCode()
    {
        QFETCH(QByteArray, code);
        QFETCH(bool, isGray);
        const QString body = QString::fromUtf8(R"({"code":)" + code + R"(,"data":{"default":{"version":"2"}}})");
        QString data;
        // Starts as the opposite of what is expected, so the test cannot pass unless parse writes
        // the flag.
        bool gray = !isGray;
        // The data holds a default release in every row, so parsing succeeds whatever the code is;
        // the code affects only the flag.
        QCOMPARE(GrayInstallerList::parse(body, &data, &gray), 0);
        QCOMPARE(gray, isGray);
    }

    // The device id holds characters that mean something in an address: unescaped, "&" would start
    // a new parameter and "#" would cut the query off. The count of four items shows that nothing
    // was split, and full decoding is needed to get the original text back.
    void grayRequestEscapesValues()
    {
        const QUrl url = GrayInstallerList::requestUrl(QStringLiteral("https://gray.example/list"),
                                                       QStringLiteral("a&b=c#d e"), QStringLiteral("g+1"), 7);
        QVERIFY(url.isValid());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("deviceId", QUrl::FullyDecoded), QStringLiteral("a&b=c#d e"));
        QCOMPARE(query.queryItemValue("gameId", QUrl::FullyDecoded), QStringLiteral("g+1"));
        QCOMPARE(query.queryItemValue("appId"), QStringLiteral("7"));
        QCOMPARE(query.queryItemValue("identify"), QStringLiteral("installer"));
        QCOMPARE(query.queryItems().size(), 4);
        // As with downloads, plain http to a remote host gives an empty address, while loopback
        // http is allowed.
        QVERIFY(GrayInstallerList::requestUrl(QStringLiteral("http://gray.example/list"), "d", "g", 7).isEmpty());
        QVERIFY(!GrayInstallerList::requestUrl(QStringLiteral("http://127.0.0.1:1/list"), "d", "g", 7).isEmpty());
    }

private:
    // Supplies the cache folder the expected paths are built from, and lives as long as the test
    // object so that it covers all the tests.
    VYTestRoots m_roots;
};

// Runs the tests with a core application, without a GUI. The include after it is needed because
// the Q_OBJECT class is declared in a source file, so its generated code has to be compiled here.
QTEST_GUILESS_MAIN(TestVYUpdateModel)
#include "tst_vyupdatemodel.moc"
