/*
 * Drives the one shared VYGameFileDataManager with configuration documents through
 * setConfigJsonData and with file lists through setFilesJsonData. After a load the tests compare
 * the return value, the getters, the tracked events 90001 and 90002, and log lines. Because the
 * instance outlives the single test, state left by one test reaches the next, so the slot order
 * matters and several tests put back what they changed. Many tests first load a document with
 * recognisable values, so that a kept value can be told from a newly read or a default one. The
 * helpers in the unnamed namespace build the JSON input and reduce results to plain lists that
 * compare in one step.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "Game/VYGameFileListFilter.h"
#include "Game/VYGameFileManager.h"
#include "Model/VYGameFileMode.h"
#include "Platform/VYPlatformDevice.h"
#include "support/VYGameTreeBuilder.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <limits>
#include <memory>

namespace {
// The language code that testLanguage() reports. changelogLanguage() changes it for one load and
// sets it back to "en", which the other tests rely on when they expect "english notes".
QString g_language = QStringLiteral("en");

// A free function, so that its address can be installed as the language source. It reads
// g_language at the time of the call, so a test can switch languages without installing a new
// source.
QString testLanguage()
{
    return g_language;
}

// Gives one text for each captured event of this id. An event without "msg" yields an empty string
// instead of being skipped, so the length of the result still equals the number of events.
QStringList messages(const VYTrackCapture &tracks, int eventId)
{
    QStringList result;
    for (const QJsonObject &event : tracks.events(eventId))
        result << event.value(QStringLiteral("msg")).toString();
    return result;
}

// Takes the expected wording from Qt's own parser by parsing the same broken text, so the rows
// don't depend on how the Qt in use phrases its errors.
QString parserText(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}

// Returns UTF-8 bytes without line breaks or indentation; callers turn them into the manager's
// text argument with QString::fromUtf8.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The builder's configuration with one key of "default" removed or replaced.
QByteArray configWith(const QString &key, const QJsonValue &value)
{
    QJsonObject config = VYGameTreeBuilder().addCdn("https://cdn-a.test/").configObject();
    QJsonObject defaults = config.value("default").toObject();
    // An Undefined value stands for "leave this key out"; any other value, of whatever JSON type,
    // replaces the builder's one.
    if (value.isUndefined())
        defaults.remove(key);
    else
        defaults.insert(key, value);
    // toObject() returned a copy, so the changed block has to be put back; without this line the
    // document would go out unmodified.
    config.insert("default", defaults);
    return compact(config);
}

// Keeps the order of the entries, so comparing two results checks the sequence as well as the
// content.
QStringList destsOf(const QVariantList &entries)
{
    QStringList dests;
    for (const QVariant &entry : entries)
        dests << entry.toMap().value("dest").toString();
    return dests;
}

// Builds an entry that the manager accepts as long as dest and size are acceptable: the md5 is 32
// lower-case hexadecimal digits. The size is a double because JSON numbers are; whole numbers up
// to 2^53, and so the 2^50 used below, are held exactly.
QJsonObject entry(const QString &dest, double size)
{
    QJsonObject object;
    object.insert("dest", dest);
    object.insert("md5", "0123456789abcdef0123456789abcdef");
    object.insert("size", size);
    return object;
}
}

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row of the slot with the same name plus "_data". Moving a slot can therefore change what state
// it starts from.
class TstVYGameFileDataManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test. The fixed language source has to be in place
    // before a configuration is loaded, because the change log's text is picked during the load.
    void initTestCase()
    {
        // The roots are created before the first call to instance() in this class and held in a
        // member, so they last as long as the test object.
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
        VYGameFileDataManager::setSystemLanguageSource(&testLanguage);
    }

    // Runs first: the switches as created, and a document that names none of them.
    void switchesStartAsCreated()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // These are the values before any document is read: gray off, hash cache on, sampled hash
        // off. Later tests change them on the same instance, which is why this check can't be
        // moved down.
        QVERIFY(!data->isGraySwitchOn());
        QVERIFY(data->isHashCacheCheckAccSwitchOn());
        QVERIFY(!data->isSampleHashSwitchOn());
        QCOMPARE(data->getRemoteVersion(), QString());
        VYLogCapture capture;
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().configJson()), 0);
        // A switch missing from the document keeps its value, so the hash cache stays on here
        // instead of falling to off. The absence is logged at info level and does not make the
        // load fail.
        QVERIFY(data->isHashCacheCheckAccSwitchOn());
        QVERIFY(!data->isGraySwitchOn());
        QVERIFY(capture.contains("hashCacheCheckAccSwitch is empty!!!", VYLogInfo));
        QVERIFY(capture.contains("resourcesGray is null", VYLogInfo));
        QVERIFY(capture.contains("config error, sampleHashSwitch is null", VYLogInfo));
    }

    // Rows with result -1 expect the values of the "0.9" document that configuration() loads
    // first; rows with result 0 expect those of the new document, even where a part of it was
    // unusable.
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("state"); // basePath|version|changelog
        QTest::addColumn<QStringList>("cdns");
        QTest::addColumn<QString>("fileListUrl");
        QTest::addColumn<QStringList>("selfErrors");
        QTest::addColumn<QStringList>("serverErrors");

        const QByteArray complete = VYGameTreeBuilder()
                                        .setVersion("1.2.3")
                                        .addCdn("https://cdn-a.test/")
                                        .addCdn("http://cdn-b.test/")
                                        .configJson();
        const QStringList both{"https://cdn-a.test/", "http://cdn-b.test/"};
        QTest::newRow("complete") << complete << 0 << "res/|1.2.3|english notes" << both
                                  << "https://cdn-a.test/files.json" << QStringList() << QStringList();

        // A refused document leaves the configuration in use whole.
        const QString keptState = QStringLiteral("res/|0.9|english notes");
        const QStringList keptCdns{"https://old.test/"};
        const QString keptUrl = QStringLiteral("https://old.test/files.json");
        // An object cut off after its first key, so the parser itself fails and its message
        // becomes part of the expected report.
        const QByteArray notJson("{\"default\":");
        QTest::newRow("not JSON: kept") << notJson << -1 << keptState << keptCdns << keptUrl
                                        << QStringList{parserText(notJson) + " ,config error"} << QStringList();
        QTest::newRow("no default") << QByteArray("{\"x\":1}") << -1 << keptState << keptCdns << keptUrl
                                    << QStringList{"config error,default is null"} << QStringList();
        QTest::newRow("no base path") << configWith("resourcesBasePath", QJsonValue::Undefined) << -1 << keptState
                                      << keptCdns << keptUrl << QStringList{"config error, basePath is null"}
                                      << QStringList();
        // This document still names cdn-a.test as its CDN. Seeing old.test afterwards shows that
        // the refusal dropped the readable parts too.
        QTest::newRow("no version: nothing half read")
            << configWith("version", QJsonValue::Undefined) << -1 << keptState << keptCdns << keptUrl
            << QStringList{"config error, version is null"} << QStringList();
        QTest::newRow("no changelog") << configWith("changelog", QJsonValue::Undefined) << -1 << keptState << keptCdns
                                      << keptUrl << QStringList{"config error, changelog is null"} << QStringList();
        // A change log that is missing refuses the document, but one that is a text instead of an
        // object is reported and read as empty. That leaves the state with nothing after the last
        // bar: "res/|1.0.0|".
        QTest::newRow("changelog of wrong type goes on")
            << configWith("changelog", "notes") << 0 << "res/|1.0.0|" << QStringList{"https://cdn-a.test/"}
            << "https://cdn-a.test/files.json" << QStringList{"config error, changelog is unvalid type"}
            << QStringList();
        QTest::newRow("no resources") << configWith("resources", QJsonValue::Undefined) << -1 << keptState << keptCdns
                                      << keptUrl << QStringList{"config error, resources is null"} << QStringList();
        // An empty text gets the same report as a number does in the next row: both count as an
        // invalid type, and both refuse the document.
        QTest::newRow("empty resources") << configWith("resources", "") << -1 << keptState << keptCdns << keptUrl
                                         << QStringList{"config error, resources is unvalid type"} << QStringList();
        QTest::newRow("resources not a text")
            << configWith("resources", 5) << -1 << keptState << keptCdns << keptUrl
            << QStringList{"config error, resources is unvalid type"} << QStringList();
        // Here the document is accepted and the CDNs of the previous one are dropped, not kept.
        // With no CDN there is no address to build, so the file list address is empty.
        QTest::newRow("no CDN list goes on")
            << configWith("cdnList", QJsonValue::Undefined) << 0 << "res/|1.0.0|english notes" << QStringList()
            << QString() << QStringList{"config error, cdnList is null"} << QStringList();
        // Same outcome as a missing list, but an empty array is a valid value and so brings no
        // report.
        QTest::newRow("empty CDN list: no report")
            << configWith("cdnList", QJsonArray()) << 0 << "res/|1.0.0|english notes" << QStringList() << QString()
            << QStringList() << QStringList();

        QJsonArray joined;
        joined.append(QJsonObject{{"url", "http://cdn.test/base"}, {"P", 1}, {"K1", 1}, {"K2", 1}});
        QTest::newRow("address and path joined as they are")
            << configWith("cdnList", joined) << 0 << "res/|1.0.0|english notes" << QStringList{"http://cdn.test/base"}
            << "http://cdn.test/basefiles.json" << QStringList() << QStringList();

        // Seven addresses, of which only the last has a scheme that is accepted. The six others
        // are left out one by one while the document as a whole is still read, and the file list
        // address comes from the first CDN that remains.
        QJsonArray mixed;
        for (const char *url : {"ftp://cdn.test/", "/relative/", "cdn.test/", "", "javascript:alert(1)", "file:///etc/",
                                "https://good.test/"})
            mixed.append(QJsonObject{{"url", url}, {"P", 1}, {"K1", 1}, {"K2", 1}});
        // The expected reports follow the order of the list, and the empty address is reported
        // too, with nothing after the colon.
        QStringList refused;
        for (const char *url :
             {"ftp://cdn.test/", "/relative/", "cdn.test/", "", "javascript:alert(1)", "file:///etc/"})
            refused << QStringLiteral("config error, cdn url is unvalid:%1").arg(url);
        QTest::newRow("only web addresses are CDNs")
            << configWith("cdnList", mixed) << 0 << "res/|1.0.0|english notes" << QStringList{"https://good.test/"}
            << "https://good.test/files.json" << QStringList() << refused;
    }

    void configuration()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, result);
        QFETCH(QString, state);
        QFETCH(QStringList, cdns);
        QFETCH(QString, fileListUrl);
        QFETCH(QStringList, selfErrors);
        QFETCH(QStringList, serverErrors);

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The document that a refused one must leave in use. Its version and its CDN differ from
        // those in the rows, so old and new values can't be confused.
        QCOMPARE(
            data->setConfigJsonData(VYGameTreeBuilder().setVersion("0.9").addCdn("https://old.test/").configJson()), 0);
        // Created after the base document is loaded, so that the compared reports belong to the
        // row's document.
        VYTrackCapture tracks;
        QCOMPARE(data->setConfigJsonData(QString::fromUtf8(document)), result);
        // Joining the three values makes a mix of old and new ones fail in a single comparison
        // that shows all of them.
        QCOMPARE(QStringList({data->getResourcesBasePath(), data->getRemoteVersion(), data->getChangelog()}).join('|'),
                 state);
        QStringList urls;
        for (const VYCDNData &cdn : data->getCdnList())
            urls << cdn.url;
        QCOMPARE(urls, cdns);
        QCOMPARE(data->getFileListUrl(), fileListUrl);
        // Whole lists are compared, so an unexpected extra report fails the row as well. In these
        // rows 90001 carries missing keys, wrong types and parse errors, and 90002 the refused
        // addresses.
        QCOMPARE(messages(tracks, 90001), selfErrors);
        QCOMPARE(messages(tracks, 90002), serverErrors);
    }

    void emptyTextKeepsTheConfiguration()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(
            data->setConfigJsonData(
                VYGameTreeBuilder().setVersion("3.0").addCdn("https://a.test/").addCdn("https://b.test/").configJson()),
            0);
        VYTrackCapture tracks;
        // The first text is null and the second is empty but not null. Both are refused before any
        // parsing and give the same report, hence two equal messages below.
        QCOMPARE(data->setConfigJsonData(QString()), -1);
        QCOMPARE(data->setConfigJsonData(QStringLiteral("")), -1);
        QCOMPARE(messages(tracks, 90001), QStringList({"config error, data is null", "config error, data is null"}));
        QCOMPARE(data->getRemoteVersion(), QStringLiteral("3.0"));
        QCOMPARE(data->getCdnList().size(), 2);
        QCOMPARE(data->getFileListUrl(), QStringLiteral("https://a.test/files.json"));
    }

    // The expected values depend on the state that switches() sets before the row's document. The
    // row "missing switches keep their values" expects exactly that state: gray on with its old
    // address, hash cache off, sampled hash on.
    void switches_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("gray");
        QTest::addColumn<QString>("grayUrl");
        QTest::addColumn<bool>("hashCache");
        QTest::addColumn<bool>("sampleHash");
        QTest::addColumn<QStringList>("selfErrors");
        QTest::addColumn<QStringList>("serverErrors");

        // Lets a row state just the four values that matter; version, resources and the rest come
        // from the builder.
        auto document = [](const QJsonValue &graySwitch, const QString &url, const QJsonValue &hash,
                           const QJsonValue &sample) {
            return VYGameTreeBuilder()
                .setGray(graySwitch, url)
                .setHashCacheCheckAccSwitch(hash)
                .setSampleHashSwitch(sample)
                .configJson();
        };
        // Passed for a switch the document shall not carry; such rows expect the earlier value of
        // that switch.
        const QJsonValue none(QJsonValue::Undefined);
        // Before each row: gray on at "https://old.test/gray", hash cache off, sampled hash on.
        QTest::newRow("number 1 switches on")
            << document(1, "https://new.test/gray", 1, 0) << true << "https://new.test/gray" << true << false
            << QStringList() << QStringList();
        // JSON has a single number type, so 1.0 and 1 are the same value and both switch on.
        QTest::newRow("1.0 is the number 1") << document(1.0, "http://new.test/g", none, none) << true
                                             << "http://new.test/g" << false << true << QStringList() << QStringList();
        // Only the number 1 means on; a boolean true turns a switch off. While gray is off its
        // address is not read, so the old address remains even though the document offers a new
        // one.
        QTest::newRow("true is off, address not read")
            << document(true, "https://new.test/gray", true, true) << false << "https://old.test/gray" << false << false
            << QStringList() << QStringList();
        QTest::newRow("1 as text is off")
            << document("1", "https://new.test/gray", "1", "1") << false << "https://old.test/gray" << false << false
            << QStringList() << QStringList();
        QTest::newRow("2 is off") << document(2, "https://new.test/gray", 2, 2) << false << "https://old.test/gray"
                                  << false << false << QStringList() << QStringList();
        // Different from the rows above: a switch with another value is turned off, while an
        // absent one is left alone.
        QTest::newRow("missing switches keep their values")
            << VYGameTreeBuilder().configJson() << true << "https://old.test/gray" << false << true << QStringList()
            << QStringList();
        // The gray block lies at the top level of the document, next to "default". As a text it is
        // reported, the two gray values stay as they were, and the load still succeeds.
        QJsonObject notObject = VYGameTreeBuilder().configObject();
        notObject.insert("resourcesGray", "on");
        QTest::newRow("gray block not an object")
            << compact(notObject) << true << "https://old.test/gray" << false << true
            << QStringList{"config error, resourcesGray is not obj"} << QStringList();
        // With gray on, the address is taken even when empty: it replaces the old one and brings
        // no report. The next two rows also end with an empty address, but there a refused one is
        // reported.
        QTest::newRow("empty gray address")
            << document(1, "", none, none) << true << "" << false << true << QStringList() << QStringList();
        QTest::newRow("gray address not on the web")
            << document(1, "file:///etc/passwd", none, none) << true << "" << false << true << QStringList()
            << QStringList{"config error, grayUrl is unvalid:file:///etc/passwd"};
        QTest::newRow("relative gray address")
            << document(1, "gray/list", none, none) << true << "" << false << true << QStringList()
            << QStringList{"config error, grayUrl is unvalid:gray/list"};
    }

    void switches()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, gray);
        QFETCH(QString, grayUrl);
        QFETCH(bool, hashCache);
        QFETCH(bool, sampleHash);
        QFETCH(QStringList, selfErrors);
        QFETCH(QStringList, serverErrors);

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // These are the opposite of the values at creation (gray off, hash cache on, sampled hash
        // off), so a switch that was reset to its default can't pass for one that was kept.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder()
                                             .setGray(1, "https://old.test/gray")
                                             .setHashCacheCheckAccSwitch(0)
                                             .setSampleHashSwitch(1)
                                             .configJson()),
                 0);
        VYTrackCapture tracks;
        QCOMPARE(data->setConfigJsonData(QString::fromUtf8(document)), 0);
        QCOMPARE(data->isGraySwitchOn(), gray);
        QCOMPARE(data->getGrayUrl(), grayUrl);
        QCOMPARE(data->isHashCacheCheckAccSwitchOn(), hashCache);
        QCOMPARE(data->isSampleHashSwitchOn(), sampleHash);
        QCOMPARE(messages(tracks, 90001), selfErrors);
        QCOMPARE(messages(tracks, 90002), serverErrors);
    }

    void notJsonKeepsTheSwitches()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Again all three switches are set against their initial values, so that the failed load
        // below can't hide a reset.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder()
                                             .setGray(1, "https://g.test/")
                                             .setHashCacheCheckAccSwitch(0)
                                             .setSampleHashSwitch(1)
                                             .addCdn("https://a.test/")
                                             .configJson()),
                 0);
        QCOMPARE(data->setConfigJsonData(QStringLiteral("not json")), -1);
        QVERIFY(data->isGraySwitchOn());
        QCOMPARE(data->getGrayUrl(), QStringLiteral("https://g.test/"));
        QVERIFY(!data->isHashCacheCheckAccSwitchOn());
        QVERIFY(data->isSampleHashSwitchOn());
        QCOMPARE(data->getCdnList().size(), 1);
        QCOMPARE(data->getRemoteVersion(), QStringLiteral("1.0.0"));
        // Brings the switches back to the values at creation. exclusionLists() depends on it: its
        // expected log line has hash cache 1 and sampled hash 0, though its own documents don't
        // set them.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder()
                                             .setGray(0, QString())
                                             .setHashCacheCheckAccSwitch(1)
                                             .setSampleHashSwitch(0)
                                             .configJson()),
                 0);
    }

    // A code beginning with "zh-" tries "zh-Hant" first and then "zh-Hans", whichever of the two
    // it names, and has no fallback to English. Any other code here takes "en" or, without it, an
    // empty text.
    void changelogLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonValue>("changelog");
        QTest::addColumn<QString>("expected");
        const QJsonObject all{{"zh-Hans", "hans"}, {"zh-Hant", "hant"}, {"en", "english"}};
        QTest::newRow("zh-Hans takes zh-Hant first") << "zh-Hans" << QJsonValue(all) << "hant";
        QTest::newRow("zh-Hant without zh-Hant: zh-Hans")
            << "zh-Hant" << QJsonValue(QJsonObject{{"zh-Hans", "hans"}, {"en", "e"}}) << "hans";
        QTest::newRow("zh- without Chinese texts: empty") << "zh-Hans" << QJsonValue(QJsonObject{{"en", "e"}}) << "";
        QTest::newRow("en") << "en" << QJsonValue(all) << "english";
        // The dash is part of the test for Chinese, so a bare "zh" is handled like a foreign
        // language and gets the English text.
        QTest::newRow("zh without dash: English") << "zh" << QJsonValue(all) << "english";
        QTest::newRow("fr without en: empty") << "fr" << QJsonValue(QJsonObject{{"zh-Hans", "hans"}}) << "";
    }

    void changelogLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QJsonValue, changelog);
        QFETCH(QString, expected);
        // Has to be set before the load, since that is when the text is chosen.
        g_language = language;
        QCOMPARE(
            VYGameFileDataManager::instance()->setConfigJsonData(QString::fromUtf8(configWith("changelog", changelog))),
            0);
        // Restored before getChangelog() is called. The expected text still comes out, which shows
        // that the getter returns the text picked at load time and does not ask for the language
        // again.
        g_language = QStringLiteral("en");
        QCOMPARE(VYGameFileDataManager::instance()->getChangelog(), expected);
    }

    // Without a replacement the language is the system locale's.
    void changelogFollowsTheSystemLocale()
    {
        // A null source brings back the system locale as the origin of the language.
        VYGameFileDataManager::setSystemLanguageSource(nullptr);
        // The expected text is derived from the machine's own locale, so the test holds wherever
        // it runs: "zh-Hans" expects "hant notes", "de" expects "english notes".
        const QString code = VYPlatformDevice::languageCodeFor(QLocale::system());
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(VYGameTreeBuilder().configJson()), 0);
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and the later tests would then run with the system's language.
        VYGameFileDataManager::setSystemLanguageSource(&testLanguage);
        const QString expected =
            code.startsWith("zh-") ? QStringLiteral("hant notes") : QStringLiteral("english notes");
        QCOMPARE(VYGameFileDataManager::instance()->getChangelog(), expected);
    }

    void exclusionLists()
    {
        // Gray switched on with an empty address, then off again: the log line below shows both empty.
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(VYGameTreeBuilder().setGray(1, "").configJson()),
                 0);
        VYLogCapture capture;
        // Gray is off in this document, so its address is not read. Without the load above, an
        // address left by an earlier test would appear at the end of the log line.
        const QByteArray document = VYGameTreeBuilder()
                                        .setGray(0, QString())
                                        .setExcludePaths({"Res/", "Movies"})
                                        .setExcludePathsNeedUpdate({"Res/a.pak", "Res/b.pak"})
                                        .configJson();
        // The builder's output is opened again here to place a number among the excluded paths.
        QJsonObject config = QJsonDocument::fromJson(document).object();
        QJsonObject defaults = config.value("default").toObject();
        QJsonArray paths = defaults.value("resourcesExcludePath").toArray();
        // The array becomes "Res/", 3, "Movies". The number is skipped without refusing the
        // document: two paths remain, in their order.
        paths.insert(1, 3);
        defaults.insert("resourcesExcludePath", paths);
        config.insert("default", defaults);
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(QString::fromUtf8(compact(config))), 0);
        QCOMPARE(VYGameFileDataManager::instance()->getIgnoreDirList(), QStringList({"Res/", "Movies"}));
        // In both lists an item is followed by its own comma and the list by another, which
        // explains the double commas after "Movies" and "Res/b.pak".
        QVERIFY(capture.contains("bHashCacheCheckAccSwitch:1,bSampleHashSwitch,0,bIgnoreDiffDownlaod:1, localCache "
                                 "version:, ignoreDirList size:2,ignorePaths:Res/,Movies,,ignoreNeedUpdateFiles:"
                                 "Res/a.pak,Res/b.pak,,graySwitch:0,grayUrl:",
                                 VYLogInfo));
        // Unlike the switches, the exclusions are not carried over: a document built without them
        // empties the list.
        QCOMPARE(VYGameFileDataManager::instance()->setConfigJsonData(VYGameTreeBuilder().configJson()), 0);
        QVERIFY(VYGameFileDataManager::instance()->getIgnoreDirList().isEmpty());
    }

    // A reader on another thread keeps what it took while configurations are replaced.
    void readersGetCopies()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        const QByteArray first = VYGameTreeBuilder()
                                     .addCdn("https://a.test/")
                                     .addCdn("https://b.test/")
                                     .setExcludePaths({"A/"})
                                     .configJson();
        const QByteArray second =
            VYGameTreeBuilder().addCdn("https://c.test/").setExcludePaths({"C/", "D/"}).configJson();
        QCOMPARE(data->setConfigJsonData(QString::fromUtf8(first)), 0);
        // Taken while the first document is in use. It must still hold two CDNs at the end, after
        // the shared list has been replaced a hundred times.
        const QList<VYCDNData> held = data->getCdnList();

        // Both threads use these three, so they are atomic. The reader counts what looks wrong
        // instead of asserting, and the main thread compares the counts after the reader has
        // ended.
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> oddLists{0};
        QThread *reader = QThread::create([&] {
            while (!stop.load()) {
                const QList<VYCDNData> cdns = data->getCdnList();
                const QStringList ignored = data->getIgnoreDirList();
                for (const VYCDNData &cdn : cdns) {
                    if (!cdn.url.startsWith(QLatin1String("https://")))
                        ++oddLists;
                }
                if (!ignored.isEmpty() && ignored.first().size() != 2)
                    ++oddLists;
                // The result is not looked at; the call makes the address get built while the CDN
                // list is being replaced.
                data->getFileListUrl();
                ++reads;
            }
        });
        reader->start();
        VYLogCapture quiet;
        // Starts with the second document at i = 0, so the first pass already changes the
        // configuration, and then alternates up to i = 99.
        for (int i = 0; i < 100; ++i)
            data->setConfigJsonData(QString::fromUtf8(i % 2 ? first : second));
        stop = true;
        // The wait has a limit of 20 seconds, so a reader that hangs fails the test instead of
        // blocking the run.
        QVERIFY(reader->wait(20000));
        // The caller owns what QThread::create() returns, and a QThread must not be destroyed
        // while it is running, so this has to follow the successful wait.
        delete reader;
        // Without at least one completed read, the zero in the next line would prove nothing.
        QVERIFY(reads.load() > 0);
        QCOMPARE(oddLists.load(), 0);
        QCOMPARE(held.size(), 2);
        QCOMPARE(held.at(1).url, QStringLiteral("https://b.test/"));
    }

    void fileList_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("dests"); // the kept list afterwards
        QTest::addColumn<qint64>("total");      // remote total afterwards
        QTest::addColumn<QString>("sampling");  // "num,block" afterwards
        QTest::addColumn<bool>("textReplaced");
        QTest::addColumn<QString>("errorLine");

        // What fileList() loads before the row's document: two entries of 10 and 20 bytes, a total
        // of 30, and sampling "4,1024". The refused rows expect all of it unchanged.
        const QStringList before{"old/a", "old/b"};
        const QByteArray notJson("{\"resource\":[");
        QTest::newRow("empty text") << QByteArray() << -1 << before << qint64(30) << "4,1024" << false << QString();
        QTest::newRow("not JSON") << notJson << -1 << before << qint64(30) << "4,1024" << false << parserText(notJson);
        QTest::newRow("no resource") << QByteArray("{\"files\":[]}") << -1 << before << qint64(30) << "4,1024" << false
                                     << "GameFiles: resource filed Missing!!!";
        // Valid JSON, yet a list without entries counts as a failure, so it can't wipe the list in
        // use.
        QTest::newRow("empty resource: text not kept")
            << QByteArray("{\"resource\":[]}") << -1 << before << qint64(30) << "4,1024" << false << QString();
        QTest::newRow("resource not an array")
            << QByteArray("{\"resource\":{}}") << -1 << before << qint64(30) << "4,1024" << false << QString();

        // Sizes of five and zero bytes plus a third entry without a size, which counts as zero:
        // the total is 5.
        VYGameTreeBuilder plain;
        plain.addFile("new/a", "12345").addFile("new/b", "").addRawEntry(
            QJsonObject{{"dest", "new/c"}, {"md5", VYGameTreeBuilder::md5Of("c")}});
        QTest::newRow("no sampling info keeps the earlier one")
            << plain.fileListJson() << 0 << QStringList{"new/a", "new/b", "new/c"} << qint64(5) << "4,1024" << true
            << QString();
        // The sampling values are read key by key: the number becomes 9 while the block size stays
        // at 1024 from the list before, which gives "9,1024".
        QJsonObject partial = plain.fileListObject();
        partial.insert("sampleHashInfo", QJsonObject{{"sampleNum", 9}});
        QTest::newRow("sampling key missing keeps its value")
            << compact(partial) << 0 << QStringList{"new/a", "new/b", "new/c"} << qint64(5) << "9,1024" << true
            << QString();
        VYGameTreeBuilder sampled;
        sampled.addGeneratedFile("s/one", 3000).setSampleHashInfo(3, 512);
        QTest::newRow("sampling info") << sampled.fileListJson() << 0 << QStringList{"s/one"} << qint64(3000) << "3,512"
                                       << true << QString();
    }

    void fileList()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, result);
        QFETCH(QStringList, dests);
        QFETCH(qint64, total);
        QFETCH(QString, sampling);
        QFETCH(bool, textReplaced);
        QFETCH(QString, errorLine);

        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // Loaded before every row, so a refused document has known entries, total, sampling values
        // and text to leave in place.
        QJsonObject previous{{"resource", QJsonArray{entry("old/a", 10), entry("old/b", 20)}},
                             {"sampleHashInfo", QJsonObject{{"sampleNum", 4}, {"sampleBlockMaxSize", 1024}}}};
        const QString previousText = QString::fromUtf8(compact(previous));
        QCOMPARE(data->setFilesJsonData(previousText), 0);

        // Attached after the first load, so it counts signals of the row's document alone: one for
        // an accepted list, none for a refused one.
        QSignalSpy totals(data, &VYGameFileDataManager::remoteGameFilesTotalSizeSiganl);
        VYLogCapture capture;
        QCOMPARE(data->setFilesJsonData(QString::fromUtf8(document)), result);
        QCOMPARE(destsOf(data->getRemoteResources()), dests);
        // The total is read from VYGameFileManager although the list was given to the data
        // manager, so this also checks that the two agree.
        QCOMPARE(VYGameFileManager::instance()->getRemoteTotalSize(), total);
        QCOMPARE(QStringLiteral("%1,%2").arg(data->getSampleNum()).arg(data->getSampleBlockMaxSize()), sampling);
        // When no entry is refused, the accepted text is kept character for character; after a
        // refusal it is still the previous list's text.
        QCOMPARE(data->getRequestFilesData(), textReplaced ? QString::fromUtf8(document) : previousText);
        QCOMPARE(totals.count(), result == 0 ? 1 : 0);
        // An empty errorLine means that the row makes no claim about the log, not that the log
        // must be silent.
        if (!errorLine.isEmpty())
            QVERIFY(capture.contains(errorLine, VYLogError));
        // Among the accepted lists, the one without sampling information has to leave this note in
        // the log, since earlier values stay in use.
        if (result == 0 && !sampling.isEmpty() && !document.contains("sampleHashInfo"))
            QVERIFY(capture.contains("GameFiles: sampleHashInfo file is emptry", VYLogInfo));
    }

    void destsThatLeaveTheirFolder_data()
    {
        QTest::addColumn<QString>("dest");
        // Besides parent folders, a "." segment, a backslash or a colon anywhere in the dest is
        // enough for refusal, because the last two separate folders and drives on Windows. Such
        // dests are not repaired, while a leading or doubled slash is tidied, as
        // oneFileSeveralSpellings() shows.
        for (const char *dest : {"../x.pak", "a/../../x.pak", "/../x.pak", "a\\..\\x.pak", "C:/x.pak", "a/b:c.pak",
                                 "./a.pak", "a/./b.pak", "/", "", ".."})
            QTest::newRow(dest[0] ? dest : "empty") << QString::fromLatin1(dest);
        // A separate row, because the C strings in the loop above would end at the NUL and pass on
        // just "a".
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.pak");
    }

    // A bad entry is refused and reported; the rest of the list stays usable.
    void destsThatLeaveTheirFolder()
    {
        QFETCH(QString, dest);
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The bad entry stands between two good ones, so the test also shows that reading goes on
        // after it. Its size of 100 would be plain to see in the expected total of 10.
        const QJsonObject list{
            {"resource", QJsonArray{entry("Bin/good one.dll", 7), entry(dest, 100), entry("Data/b.pak", 3)}},
            {"other", "kept"}};
        VYTrackCapture tracks;
        QCOMPARE(data->setFilesJsonData(QString::fromUtf8(compact(list))), 0);
        // The report's text ends at a NUL character.
        const QString shown = dest.left(dest.indexOf(QChar(0)));
        // For a dest without NUL, indexOf() gives -1 and left(-1) returns the whole text; for the
        // NUL row the report ends after "a".
        QCOMPARE(messages(tracks, 90002),
                 QStringList({QStringLiteral("file data error, dest is unsafe:%1").arg(shown)}));
        QCOMPARE(destsOf(data->getRemoteResources()), QStringList({"Bin/good one.dll", "Data/b.pak"}));
        QCOMPARE(VYGameFileManager::instance()->getRemoteTotalSize(), qint64(10));
        // The kept text, which goes into the version record, holds only the accepted entries.
        const QJsonObject kept = QJsonDocument::fromJson(data->getRequestFilesData().toUtf8()).object();
        QCOMPARE(destsOf(kept.value("resource").toArray().toVariantList()),
                 QStringList({"Bin/good one.dll", "Data/b.pak"}));
        // Leaving out an entry means that the text is written anew, and the other top-level keys
        // have to survive that.
        QCOMPARE(kept.value("other").toString(), QStringLiteral("kept"));
    }

    // Entries the engine could not queue, download or place are refused when the list
    // is read, each reported once; the others are kept in the one form every later step
    // uses, and only they count in the total.
    void hostileEntries_data()
    {
        QTest::addColumn<QJsonObject>("hostile");
        QTest::addColumn<QString>("report");    // empty: accepted
        QTest::addColumn<QJsonObject>("keptAs"); // the accepted entry's dest and md5

        const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        // Starts from an entry that would be accepted and changes or removes one key, so just that
        // key can be the cause of a refusal. As in configWith(), Undefined removes it.
        const auto with = [](const QString &key, const QJsonValue &value) {
            QJsonObject object = entry("Data/x.pak", 100);
            if (value.isUndefined())
                object.remove(key);
            else
                object.insert(key, value);
            return object;
        };
        // The expected form for rows where the entry is accepted under its normal dest with a
        // lower-case md5.
        const QJsonObject plainX{{"dest", "Data/x.pak"}, {"md5", md5}};
        QTest::newRow("negative size") << with("size", -5) << "file data error, size is unvalid:Data/x.pak,-5"
                                       << QJsonObject();
        // One above the limit of 1125899906842624. A double still tells these two apart, so the
        // limit is tested to the exact byte.
        QTest::newRow("size past 2^50")
            << with("size", 1125899906842625.0) << "file data error, size is unvalid:Data/x.pak,1125899906842625"
            << QJsonObject();
        // This value would still fit in a qint64, whose largest value is about 9.2e18; it is the
        // limit of 2^50 that refuses it. The report writes the number in full digits, not as
        // 5e+18.
        QTest::newRow("size 5e18") << with("size", 5e18) << "file data error, size is unvalid:Data/x.pak,5000000000000000000"
                                   << QJsonObject();
        QTest::newRow("fractional size") << with("size", 1.5) << "file data error, size is unvalid:Data/x.pak,1.5"
                                         << QJsonObject();
        QTest::newRow("size as a word") << with("size", "big") << "file data error, size is unvalid:Data/x.pak,big"
                                        << QJsonObject();
        QTest::newRow("size 2^50 is accepted") << with("size", 1125899906842624.0) << QString() << plainX;
        // A missing size is accepted and counts as zero, whereas a missing md5 or dest in the rows
        // that follow refuses the entry.
        QTest::newRow("no size: an empty file") << with("size", QJsonValue::Undefined) << QString() << plainX;
        QTest::newRow("no md5") << with("md5", QJsonValue::Undefined) << "file data error, md5 is null:Data/x.pak"
                                << QJsonObject();
        QTest::newRow("no dest") << QJsonObject{{"md5", md5}, {"size", 100}} << "file data error, dest is null"
                                 << QJsonObject();
        // Upper-case digits are no error: the kept entry has them in lower case, so later
        // comparisons see a single form.
        QTest::newRow("md5 in upper case is lower-cased") << with("md5", md5.toUpper()) << QString() << plainX;
        QTest::newRow("md5 of 31 digits")
            << with("md5", md5.left(31)) << "file data error, md5 is unvalid:Data/x.pak," + md5.left(31)
            << QJsonObject();
        const QString notHex = md5.left(31) + "g";
        QTest::newRow("md5 not hexadecimal") << with("md5", notHex) << "file data error, md5 is unvalid:Data/x.pak,"
                                                                          + notHex
                                             << QJsonObject();
        // 251 letters and the four characters of ".pak" make exactly 255 bytes, the longest name
        // that is accepted.
        const QString name255 = QString(251, 'n') + ".pak";
        QTest::newRow("name of 255 bytes") << with("dest", "Data/" + name255) << QString()
                                           << QJsonObject{{"dest", "Data/" + name255}, {"md5", md5}};
        // The limit applies to bytes, not characters: 128 characters of two bytes make 256, one
        // too many. The report shows at most 255 characters of the dest, but this one has just 133
        // and appears whole.
        const QString name256 = QString(128, QChar(0xe9)); // two UTF-8 bytes each
        QTest::newRow("name of 256 bytes")
            << with("dest", "Data/" + name256) << "file data error, dest is too long:Data/" + name256.left(250)
            << QJsonObject();
        // A turn adds 200 letters and a slash, so the loop ends after 21 turns at 4221 characters.
        // The single folder names stay below the name limit, so the length of the whole path is
        // what gets refused.
        QString deep;
        while (deep.size() <= 4096)
            deep += QString(200, 'd') + '/';
        deep += "x.pak";
        QTest::newRow("path past 4096 bytes")
            << with("dest", deep) << "file data error, dest is too long:" + deep.left(255) << QJsonObject();
    }

    void hostileEntries()
    {
        QFETCH(QJsonObject, hostile);
        QFETCH(QString, report);
        QFETCH(QJsonObject, keptAs);
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The tested entry lies between good ones of 7 and 3 bytes, so its neighbours must survive
        // on both sides.
        const QJsonObject list{{"resource", QJsonArray{entry("Bin/good.dll", 7), hostile, entry("Data/b.pak", 3)}}};
        VYTrackCapture tracks;
        // A single bad entry does not fail the load; the result is 0 in all rows.
        QCOMPARE(data->setFilesJsonData(QString::fromUtf8(compact(list))), 0);
        QCOMPARE(messages(tracks, 90002), report.isEmpty() ? QStringList() : QStringList{report});
        const QVariantList kept = data->getRemoteResources();
        // The two good entries alone. An accepted entry adds its own size: the 2^50 row expects
        // 1125899906842634, the upper-case md5 row 110, and the row without a size stays at 10.
        qint64 total = 10;
        if (report.isEmpty()) {
            QCOMPARE(kept.size(), 3);
            QCOMPARE(kept.at(1).toMap().value("dest").toString(), keptAs.value("dest").toString());
            QCOMPARE(kept.at(1).toMap().value("md5").toString(), keptAs.value("md5").toString());
            total += VYGameFileMode::toInt64(hostile.value("size").toVariant());
        } else {
            QCOMPARE(destsOf(kept), QStringList({"Bin/good.dll", "Data/b.pak"}));
        }
        QCOMPARE(VYGameFileManager::instance()->getRemoteTotalSize(), total);
        // The version record stores the kept text: it holds the same entries.
        const QJsonObject keptText = QJsonDocument::fromJson(data->getRequestFilesData().toUtf8()).object();
        // Whole entries are compared, not just dests. That works because the dests in these rows
        // are already in plain form, so no differing spelling is added to the entries in memory.
        QCOMPARE(keptText.value("resource").toArray().toVariantList(), kept);
    }

    // Sizes up to 2^50 each: a list long enough to pass 2^63 in total holds the total
    // at the largest value instead of wrapping.
    void totalOfHugeSizesDoesNotWrap()
    {
        QJsonArray resource;
        // 2^63 divided by 2^50 is 8192, so 8200 entries go past the range of qint64. The dests
        // differ from one another, as repeated ones would be dropped and lower the total.
        for (int i = 0; i < 8200; ++i)
            resource.append(entry(QStringLiteral("huge/%1.pak").arg(i), 1125899906842624.0));
        QCOMPARE(VYGameFileDataManager::instance()->setFilesJsonData(
                     QString::fromUtf8(compact({{"resource", resource}}))),
                 0);
        QCOMPARE(VYGameFileManager::instance()->getRemoteTotalSize(), std::numeric_limits<qint64>::max());
    }

    // "a/b.pak", "/a/b.pak" and "a//b.pak" name one file: it is kept once, in its plain
    // form, with the first entry's values and, in memory only, its spelling (the CDN's
    // name for it); the repeats are reported. A spelling the list itself offers is not taken.
    void oneFileSeveralSpellings()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        VYTrackCapture tracks;
        // This entry brings the key under which the manager itself stores a file's listed
        // spelling. Its dest is already plain, so no such key may remain on it afterwards.
        QJsonObject ownSpelling = entry("c.pak", 1);
        ownSpelling.insert(VYGameFileListFilter::kListedDestKey, "../c.pak");
        // Three spellings of one file with the sizes 5, 6 and 7. The first one counts, and with
        // the 1 byte of "c.pak" the total is 6.
        QCOMPARE(data->setFilesJsonData(QString::fromUtf8(compact(
                     {{"resource", QJsonArray{entry("/a/b.pak", 5), entry("a//b.pak", 6), entry("a/b.pak", 7),
                                              ownSpelling}}}))),
                 0);
        const QVariantList resources = data->getRemoteResources();
        QCOMPARE(resources.value(0).toMap().value(VYGameFileListFilter::kListedDestKey).toString(), QString("/a/b.pak"));
        QVERIFY(!resources.value(1).toMap().contains(VYGameFileListFilter::kListedDestKey));
        // The spelling serves the running program alone; the kept text has to stay free of the
        // key.
        QVERIFY(!data->getRequestFilesData().contains(VYGameFileListFilter::kListedDestKey));
        // The reports name the plain form, so the second and third spelling produce the same
        // message.
        QCOMPARE(messages(tracks, 90002), QStringList({"file data error, dest is repeated:a/b.pak",
                                                        "file data error, dest is repeated:a/b.pak"}));
        QCOMPARE(destsOf(data->getRemoteResources()), QStringList({"a/b.pak", "c.pak"}));
        QCOMPARE(VYGameFileManager::instance()->getRemoteTotalSize(), qint64(6));
        const QJsonObject kept = QJsonDocument::fromJson(data->getRequestFilesData().toUtf8()).object();
        QCOMPARE(destsOf(kept.value("resource").toArray().toVariantList()), QStringList({"a/b.pak", "c.pak"}));
    }

    // Exclusion prefixes are compared with the plain dests; an empty one would exclude
    // every file and is refused.
    void exclusionPrefixes()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        VYTrackCapture tracks;
        // "" and "/" are both empty once tidied and are refused. "/Res//Maps/" loses its leading
        // and doubled slash but keeps the one at the end.
        QCOMPARE(data->setConfigJsonData(
                     VYGameTreeBuilder().setExcludePaths({"", "/Res//Maps/", "/", "Movies"}).configJson()),
                 0);
        QCOMPARE(data->getIgnoreDirList(), QStringList({"Res/Maps/", "Movies"}));
        // The reports quote the entries as they were written, which is why the second ends in a
        // slash.
        QCOMPARE(messages(tracks, 90002), QStringList({"config error, resourcesExcludePath is empty:",
                                                        "config error, resourcesExcludePath is empty:/"}));
        // The trailing slash in "Res/Maps/" restricts the prefix to that folder:
        // "Res/MapsOld/a.map" has an "O" where the slash would have to be.
        QVERIFY(data->isInExcludePath("Res/Maps/a.map"));
        QVERIFY(!data->isInExcludePath("Res/MapsOld/a.map"));
        QVERIFY(!data->isInExcludePath("Bin/game.exe"));
        // Empties the exclusion list again for the tests that follow.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().configJson()), 0);
    }

    // A reader during the parse of a new document still gets the configuration in use:
    // the document is published only once it is accepted whole.
    void readersNeverSeeAHalfReadConfiguration()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        // The configuration in use while the next one is parsed. Both documents have one CDN, so
        // it is the version that tells them apart.
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().setVersion("5.0").addCdn("https://a.test/").configJson()),
                 0);
        // The change log's language is asked for half way through the parse.
        static QString s_seenVersion;
        // Static because the source is a plain function pointer, to which a lambda converts only
        // if it captures nothing.
        static int s_seenCdns = 0;
        // Runs in the middle of setConfigJsonData() and calls two getters from there. They have to
        // return during the parse, so a lock that these getters need can't be held across the
        // language call unless it is recursive.
        VYGameFileDataManager::setSystemLanguageSource([]() {
            s_seenVersion = VYGameFileDataManager::instance()->getRemoteVersion();
            s_seenCdns = VYGameFileDataManager::instance()->getCdnList().size();
            return QStringLiteral("en");
        });
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().setVersion("6.0").addCdn("https://b.test/").configJson()),
                 0);
        // Restored before the results are compared, so that a failure below does not leave this
        // lambda installed for later tests.
        VYGameFileDataManager::setSystemLanguageSource(&testLanguage);
        // Also proves that the lambda was called at all, as the variables start out empty and
        // zero.
        QCOMPARE(s_seenVersion, QStringLiteral("5.0"));
        QCOMPARE(s_seenCdns, 1);
        QCOMPARE(data->getRemoteVersion(), QStringLiteral("6.0"));
    }

    void listOfOnlyBadDestsIsRefused()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(data->setFilesJsonData(QString::fromUtf8(compact({{"resource", QJsonArray{entry("ok.pak", 1)}}}))), 0);
        const QString before = data->getRequestFilesData();
        VYTrackCapture tracks;
        // Both dests are refused and nothing is left, so the whole list counts as failed. With at
        // least one good entry the result would be 0, as in destsThatLeaveTheirFolder().
        QCOMPARE(data->setFilesJsonData(
                     QString::fromUtf8(compact({{"resource", QJsonArray{entry("../a", 1), entry("a\\b", 2)}}}))),
                 -1);
        QCOMPARE(messages(tracks, 90002).size(), 2);
        // The earlier list stays in use in both forms, the kept text and the entries in memory.
        QCOMPARE(data->getRequestFilesData(), before);
        QCOMPARE(destsOf(data->getRemoteResources()), QStringList({"ok.pak"}));
    }

    // Runs last: the chosen CDN is never cleared.
    void downloadBaseAddress()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().setResourcesBasePath("base/2/").configJson()), 0);
        // Without a chosen CDN the result is empty; the base path "base/2/" is not returned on its
        // own. Choosing an empty address, as in the next step, changes nothing about that.
        QCOMPARE(data->getDownloadBaseUrl(), QString());
        data->setCdnUrl(QString());
        QCOMPARE(data->getDownloadBaseUrl(), QString());
        data->setCdnUrl(QStringLiteral("https://chosen.test/"));
        QCOMPARE(data->getDownloadBaseUrl(), QStringLiteral("https://chosen.test/base/2/"));
        // The chosen CDN belongs to no configuration: it survives the new document, while the path
        // part follows it from "base/2/" to "base/3/".
        QCOMPARE(data->setConfigJsonData(VYGameTreeBuilder().setResourcesBasePath("base/3/").configJson()), 0);
        QCOMPARE(data->getDownloadBaseUrl(), QStringLiteral("https://chosen.test/base/3/"));
        // Valid JSON without "default", hence refused; the base path of the last accepted document
        // still applies.
        QCOMPARE(data->setConfigJsonData(QStringLiteral("{}")), -1);
        QCOMPARE(data->getDownloadBaseUrl(), QStringLiteral("https://chosen.test/base/3/"));
    }

private:
    // Owned here and released when the test object is destroyed, after the last test has run.
    std::unique_ptr<VYTestRoots> m_roots;
};

// Runs the tests with a QCoreApplication, so no display is needed. The include below it brings in
// moc's output, which a class with Q_OBJECT defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TstVYGameFileDataManager)
#include "tst_vygamefiledatamanager.moc"
