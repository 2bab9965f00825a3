/*
 * Checks how the model of ignored resources is built from a JSON object: two path lists and the
 * descriptions of a previous and a current package. Each row gives the JSON, the expected
 * contents, the exact list of error events and some log lines that must appear. Together the rows
 * fix which faults are sent as events and which are only logged: an absent list or package
 * description is reported, while an empty list or a bad field inside a description is logged at
 * info level.
 */
#include "Common/VYLog.h"
#include "Model/VYGameIgnoreResDiffModel.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {
// Folds a package into one string so that a table column can hold it; a package with no data reads
// "||".
QString infoText(const VYGameListInfo &info)
{
    return info.fileName + QLatin1Char('|') + info.md5 + QLatin1Char('|') + info.version;
}

// The events are compared in order and in number, so a row that expects none fails on any event of
// this kind.
QStringList serverErrors(const VYTrackCapture &tracks)
{
    QStringList messages;
    for (const QJsonObject &event : tracks.events(90002))
        messages << event.value(QStringLiteral("msg")).toString();
    return messages;
}
}

class TstVYGameIgnoreResDiffModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    void nullObjectGivesEmptyModel()
    {
        // Started before the model is built, because the reports are sent from its constructor.
        VYTrackCapture tracks;
        const VYGameIgnoreResDiffModel model(nullptr);
        QVERIFY(model.resourcesExcludePath.isEmpty());
        QVERIFY(model.resourcesExcludePathNeedUpdate.isEmpty());
        QCOMPARE(infoText(model.currentGameInfo), QStringLiteral("||"));
        QVERIFY(tracks.records().isEmpty());
    }

    void build_data()
    {
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QStringList>("exclude");
        QTest::addColumn<QStringList>("needUpdate");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QStringList>("logs");

        // Shared text without outer braces, to be inserted as one member of the object in the row
        // below.
        const QByteArray fullDiff = "\"resourcesDiff\":{\"previousGameInfo\":{\"fileName\":\"a.zip\",\"md5\":\"m1\","
                                    "\"version\":\"1.0\"},\"currentGameInfo\":{\"fileName\":\"b.zip\",\"md5\":\"m2\","
                                    "\"version\":\"1.1\"}}";
        QTest::newRow("complete") << QByteArray(
            "{\"resourcesExcludePath\":[\"Res/\",\"Movies\"],\"resourcesExcludePathNeedUpdate\":"
            "[\"Res/must.pak\"],"
            + fullDiff + "}") << QStringList{"Res/", "Movies"}
                                  << QStringList{"Res/must.pak"} << "a.zip|m1|1.0"
                                  << "b.zip|m2|1.1" << QStringList() << QStringList();
        // A missing resourcesDiff is accepted silently. The two lists are present but empty, which
        // is logged and not reported.
        QTest::newRow("no resourcesDiff: empty packages, no report")
            << QByteArray("{\"resourcesExcludePath\":[],\"resourcesExcludePathNeedUpdate\":[]}") << QStringList()
            << QStringList() << "||"
            << "||" << QStringList()
            << QStringList{"resourcesExcludePath empty!!!", "resourcesExcludePathNeedUpdate empty!!!"};
        // The fault in the first list does not end the reading: the second list still gives "x".
        QTest::newRow("no exclude list: reported, need-update list still read")
            << QByteArray("{\"resourcesExcludePathNeedUpdate\":[\"x\"]}") << QStringList() << QStringList{"x"} << "||"
            << "||" << QStringList{"GameIgnoreResDiffModel data error, resourcesExcludePath is null"} << QStringList();
        QTest::newRow("no need-update list")
            << QByteArray("{\"resourcesExcludePath\":[\"a\"]}") << QStringList{"a"} << QStringList() << "||"
            << "||" << QStringList{"GameIgnoreResDiffModel data error, resourcesExcludePathNeedUpdate is null"}
            << QStringList();
        // Each bad element keeps its place as an empty string, so three elements give three
        // entries. A value that is no array counts as an empty list and not as a missing key.
        QTest::newRow("non-text elements give empty entries; a non-array is empty")
            << QByteArray("{\"resourcesExcludePath\":[\"a\",3,null],\"resourcesExcludePathNeedUpdate\":\"x\"}")
            << QStringList{"a", "", ""} << QStringList() << "||"
            << "||" << QStringList() << QStringList{"resourcesExcludePathNeedUpdate empty!!!"};
        // Once resourcesDiff exists, both descriptions are expected in it, and each absent one is
        // reported separately.
        QTest::newRow("package descriptions missing")
            << QByteArray("{\"resourcesExcludePath\":[],\"resourcesExcludePathNeedUpdate\":[],\"resourcesDiff\":{}}")
            << QStringList() << QStringList() << "||"
            << "||"
            << QStringList{"GameIgnoreResDiffModel data error, previousGameInfo is null",
                           "GameIgnoreResDiffModel data error, currentGameInfo is null"}
            << QStringList();
        // Each field is read on its own: the number 7 gives an empty fileName, but md5 "m1" beside
        // it is kept, and the absent version is empty. The previous package therefore reads
        // "|m1|".
        QTest::newRow("field of wrong type or missing")
            << QByteArray("{\"resourcesExcludePath\":[],\"resourcesExcludePathNeedUpdate\":[],\"resourcesDiff\":"
                          "{\"previousGameInfo\":{\"fileName\":7,\"md5\":\"m1\"},\"currentGameInfo\":{\"fileName\":"
                          "\"b.zip\",\"md5\":true,\"version\":\"1.1\"}}}")
            << QStringList() << QStringList() << "|m1|"
            << "b.zip||1.1" << QStringList()
            << QStringList{"fileName type not string !!!", "version empty !!!", "md5 type not string !!!"};
    }

    void build()
    {
        QFETCH(QByteArray, defaults);
        QFETCH(QStringList, exclude);
        QFETCH(QStringList, needUpdate);
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QStringList, reports);
        QFETCH(QStringList, logs);

        VYTrackCapture tracks;
        VYLogCapture capture;
        // Kept in a named variable because the model takes a pointer to the object.
        const QJsonObject object = QJsonDocument::fromJson(defaults).object();
        const VYGameIgnoreResDiffModel model(&object);
        QCOMPARE(model.resourcesExcludePath, exclude);
        QCOMPARE(model.resourcesExcludePathNeedUpdate, needUpdate);
        QCOMPARE(infoText(model.previousGameInfo), previous);
        QCOMPARE(infoText(model.currentGameInfo), current);
        // This list must match exactly, whereas the log lines below need only be present. An empty
        // logs column thus means that no line is checked, not that none is written.
        QCOMPARE(serverErrors(tracks), reports);
        for (const QString &line : logs)
            QVERIFY2(capture.contains(line, VYLogInfo), qPrintable(line));
    }

private:
    std::unique_ptr<VYTestRoots> m_roots;
};

QTEST_GUILESS_MAIN(TstVYGameIgnoreResDiffModel)
#include "tst_vygameignoreresdiffmodel.moc"
