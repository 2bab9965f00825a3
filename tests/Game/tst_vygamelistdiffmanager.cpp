/*
 * Checks the diff manager through what it leaves behind: two JSON reports in the cache folder and
 * its log lines. Each test feeds the one shared instance, mostly through setModel() and the add
 * calls, has it export, and reads the reports back from disk. init() empties the lists before each
 * slot, but the configuration model carries over from slot to slot, so order matters: the test
 * without a configuration has to come first.
 */
#include "Common/VYLog.h"
#include "Game/VYGameListDiffManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
// Holds both packages, which infoText() renders as "p.zip|pm|1.0" and "c.zip|cm|1.1" in the
// expectations below.
const QByteArray kDefaults = "{\"resourcesExcludePath\":[\"Res/\"],\"resourcesExcludePathNeedUpdate\":[\"Res/a\"],"
                             "\"resourcesDiff\":{\"previousGameInfo\":{\"fileName\":\"p.zip\",\"md5\":\"pm\","
                             "\"version\":\"1.0\"},\"currentGameInfo\":{\"fileName\":\"c.zip\",\"md5\":\"cm\","
                             "\"version\":\"1.1\"}}}";

// Joins the three texts so that one comparison covers a package. A missing package and one with
// empty texts both give "||", so the key's presence has to be tested separately.
QString infoText(const QJsonValue &value)
{
    const QJsonObject info = value.toObject();
    return QStringList{info.value("fileName").toString(), info.value("md5").toString(),
                       info.value("version").toString()}
        .join(QLatin1Char('|'));
}

// A value that is not an array gives an empty list. An item that is not a string becomes an empty
// text rather than being dropped, so it still shows in a comparison.
QStringList texts(const QJsonValue &value)
{
    QStringList result;
    for (const QJsonValue &item : value.toArray())
        result << item.toString();
    return result;
}

// The object lives only for the duration of the call, while tests use the resulting model
// afterwards. Malformed JSON would arrive as an empty object, not as null.
void setModel(const QByteArray &defaults)
{
    const QJsonObject object = QJsonDocument::fromJson(defaults).object();
    VYGameListDiffManager::instance()->setGameIgnoreResDiffData(&object);
}
}

class TstVYGameListDiffManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid());
    }

    // Clears the lists only. The model and the local package record stay, so a test that sets the
    // local record has to reset it.
    void init() { VYGameListDiffManager::instance()->clearIgnoreDiffList(); }

    // Runs first: no configuration has been accepted yet.
    void withoutConfigurationThePackagesAreEmpty()
    {
        // Created before the export, so that the lines the export logs are captured.
        VYLogCapture capture;
        QVERIFY(!VYGameListDiffManager::instance()->getGameIgnoreResDiffModel());
        VYGameListDiffManager::instance()->exportIgnoreDiffListFile();
        const QJsonObject need = readReport("diff_need_download.json");
        const QJsonObject noNeed = readReport("diff_no_need_download.json");
        QCOMPARE(infoText(need.value("previousGameInfo")), QStringLiteral("||"));
        QCOMPARE(infoText(need.value("currentGameInfo")), QStringLiteral("||"));
        QCOMPARE(infoText(noNeed.value("previousGameInfo")), QStringLiteral("||"));
        // Even without a configuration the package is written with its keys, just with empty
        // texts.
        QVERIFY(need.value("previousGameInfo").toObject().contains("fileName"));
        QCOMPARE(need.value("res_diff_need_download").toArray().size(), 0);
        // The default of -1 tells a missing total from a real total of zero.
        QCOMPARE(need.value("res_diff_file_total_size_need_download").toDouble(-1), 0.0);
        QCOMPARE(noNeed.value("res_diff_no_need_download").toArray().size(), 0);
        QVERIFY(capture.contains("diff_need_download.json,GameIgnoreResDiffModel is null", VYLogInfo));
        QVERIFY(capture.contains("igonreList: needDownload fileNums:0, no needDownload fileNums:0", VYLogInfo));
    }

    // The total is 10 + 5 = 15. Counting the size of -3 would give 12, and counting the entry
    // without a name would give 22. Names with a size of zero or less stay in the list, and the
    // second "Res/a" is kept as well.
    void listsKeepOrderDuplicatesAndPositiveSizes()
    {
        setModel(kDefaults);
        VYLogCapture capture;
        VYGameListDiffManager *manager = VYGameListDiffManager::instance();
        manager->addIgnoreNeedUpdateFile("Res/a", 10);
        manager->addIgnoreNeedUpdateFile("Res/b", 0);
        manager->addIgnoreNeedUpdateFile("Res/a", 5);
        manager->addIgnoreNeedUpdateFile("Res/c", -3);
        manager->addIgnoreNeedUpdateFile(QString(), 7);
        manager->addIgnoreNoNeedUpdateFile("Res/z");
        manager->addIgnoreNoNeedUpdateFile(QString());
        manager->exportIgnoreDiffListFile();

        // Sizes that are not positive are logged together with the file name, although the file is
        // still listed.
        QVERIFY(capture.contains("Res/b, fileSize=0", VYLogInfo));
        QVERIFY(capture.contains("Res/c, fileSize=-3", VYLogInfo));
        QVERIFY(capture.contains("addIgnoreNeedUpdateFile empty!!!", VYLogInfo));
        QVERIFY(capture.contains("addIgnoreNoNeedUpdateFile empty!!!", VYLogInfo));
        const QJsonObject need = readReport("diff_need_download.json");
        QCOMPARE(texts(need.value("res_diff_need_download")), QStringList({"Res/a", "Res/b", "Res/a", "Res/c"}));
        QCOMPARE(need.value("res_diff_file_total_size_need_download").toDouble(), 15.0);
        QCOMPARE(infoText(need.value("previousGameInfo")), QStringLiteral("p.zip|pm|1.0"));
        QCOMPARE(infoText(need.value("currentGameInfo")), QStringLiteral("c.zip|cm|1.1"));
        QCOMPARE(texts(readReport("diff_no_need_download.json").value("res_diff_no_need_download")),
                 QStringList({"Res/z"}));
        // The calls with an empty name are counted in neither list: five calls give 4 files and
        // two give 1.
        QVERIFY(capture.contains("igonreList: needDownload fileNums:4, no needDownload fileNums:1", VYLogInfo));

        // Compact, keys in ascending order.
        const QByteArray raw = readRaw("diff_need_download.json");
        // Checked on the raw bytes because parsing would hide spacing and key order. None of the
        // names or values used here contains a space, so one could come only from formatting.
        QVERIFY(!raw.contains(' ') && !raw.contains('\n'));
        QVERIFY(raw.indexOf("\"currentGameInfo\"") < raw.indexOf("\"previousGameInfo\""));
        QVERIFY(raw.indexOf("\"previousGameInfo\"") < raw.indexOf("\"res_diff_file_total_size_need_download\""));

        // Clearing must reset the size total along with the names, and the next export must
        // replace the old report.
        manager->clearIgnoreDiffList();
        manager->exportIgnoreDiffListFile();
        QCOMPARE(readReport("diff_need_download.json").value("res_diff_need_download").toArray().size(), 0);
        QCOMPARE(readReport("diff_need_download.json").value("res_diff_file_total_size_need_download").toDouble(-1),
                 0.0);
    }

    // The second row lacks only the md5, yet the whole local record is passed over: the result is
    // "p.zip|pm|1.0", not a mix such as "l.zip|pm|0.9".
    void previousPackageFromLocalRecord_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        QTest::newRow("complete local record wins") << "l.zip"
                                                    << "lm"
                                                    << "0.9"
                                                    << "l.zip|lm|0.9";
        QTest::newRow("one text empty: configuration's") << "l.zip"
                                                         << ""
                                                         << "0.9"
                                                         << "p.zip|pm|1.0";
    }

    void previousPackageFromLocalRecord()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, md5);
        QFETCH(QString, version);
        QFETCH(QString, expected);
        setModel(kDefaults);
        VYGameListDiffManager::instance()->setLocalCacheGameInfo({fileName, md5, version});
        VYGameListDiffManager::instance()->exportIgnoreDiffListFile();
        // Both reports carry both packages. The local record can replace only the previous one;
        // the current one still comes from the configuration.
        for (const char *name : {"diff_need_download.json", "diff_no_need_download.json"}) {
            const QJsonObject report = readReport(name);
            QCOMPARE(infoText(report.value("previousGameInfo")), expected);
            QCOMPARE(infoText(report.value("currentGameInfo")), QStringLiteral("c.zip|cm|1.1"));
        }
        // An empty record puts the configuration's previous package back in force for later slots.
        VYGameListDiffManager::instance()->setLocalCacheGameInfo(VYGameListInfo());
    }

    // A new configuration must create a new model instead of changing the old one in place, so
    // that code holding the shared pointer goes on seeing consistent data.
    void replacedModelStaysValidForItsHolder()
    {
        setModel(kDefaults);
        const std::shared_ptr<const VYGameIgnoreResDiffModel> held =
            VYGameListDiffManager::instance()->getGameIgnoreResDiffModel();
        QVERIFY(held);
        // This configuration has no resourcesDiff, so finding "c.zip" in the held model below
        // shows that it was not touched.
        setModel("{\"resourcesExcludePath\":[\"Other/\"],\"resourcesExcludePathNeedUpdate\":[]}");
        QCOMPARE(held->resourcesExcludePath, QStringList({"Res/"}));
        QCOMPARE(held->currentGameInfo.fileName, QStringLiteral("c.zip"));
        QCOMPARE(VYGameListDiffManager::instance()->getGameIgnoreResDiffModel()->resourcesExcludePath,
                 QStringList({"Other/"}));

        VYLogCapture capture;
        // Null is logged and otherwise ignored: the model set last stays in place.
        VYGameListDiffManager::instance()->setGameIgnoreResDiffData(nullptr);
        QVERIFY(capture.contains("pJsonGameData == null", VYLogInfo));
        QCOMPARE(VYGameListDiffManager::instance()->getGameIgnoreResDiffModel()->resourcesExcludePath,
                 QStringList({"Other/"}));
    }

    // Four threads add 500 names each to both lists, so each list must end with 2000 entries and
    // the total at 2000 * 2 = 4000. An addition lost to a race would lower one of these numbers.
    void workersAddAtTheSameTime()
    {
        constexpr int kWorkers = 4;
        constexpr int kFiles = 500;
        QList<QThread *> workers;
        for (int w = 0; w < kWorkers; ++w) {
            // The worker number is captured by value because the loop goes on changing while the
            // thread runs.
            workers << QThread::create([w] {
                for (int i = 0; i < kFiles; ++i) {
                    VYGameListDiffManager::instance()->addIgnoreNeedUpdateFile(QStringLiteral("n%1_%2").arg(w).arg(i),
                                                                               2);
                    VYGameListDiffManager::instance()->addIgnoreNoNeedUpdateFile(
                        QStringLiteral("k%1_%2").arg(w).arg(i));
                }
            });
            workers.last()->start();
        }
        for (QThread *worker : workers) {
            // All workers are joined before the export, so the report covers every addition. A
            // QThread may be deleted only once it has finished.
            QVERIFY(worker->wait(20000));
            delete worker;
        }
        VYGameListDiffManager::instance()->exportIgnoreDiffListFile();
        const QJsonObject need = readReport("diff_need_download.json");
        QCOMPARE(need.value("res_diff_need_download").toArray().size(), kWorkers * kFiles);
        QCOMPARE(need.value("res_diff_file_total_size_need_download").toDouble(), double(kWorkers * kFiles * 2));
        QCOMPARE(readReport("diff_no_need_download.json").value("res_diff_no_need_download").toArray().size(),
                 kWorkers * kFiles);
    }

private:
    // A report that is missing or unreadable gives empty bytes, which readReport() turns into an
    // empty object. Its lists then look empty too, so a zero count alone does not prove that a
    // report was written.
    QByteArray readRaw(const char *name) const
    {
        QFile file(m_roots->cacheFolder() + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads from disk on each call, so a test sees the latest export.
    QJsonObject readReport(const char *name) const { return QJsonDocument::fromJson(readRaw(name)).object(); }

    std::unique_ptr<VYTestRoots> m_roots;
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstVYGameListDiffManager)
#include "tst_vygamelistdiffmanager.moc"
