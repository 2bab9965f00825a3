/*
 * Checks how a CDN entry is read from JSON and how its weights turn a measured transfer into a
 * score. The reading rows pair a JSON text with the expected fields and error events, which
 * separates an absent key, reported once per key, from a present key of the wrong type, which
 * silently gives the default. The score rows set the weights directly and bypass JSON. One track
 * capture serves the whole class, so the tests that look at events clear it before building an
 * entry.
 */
#include "Common/VYLog.h"
#include "Model/VYCDNData.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <limits>
#include <memory>

namespace {
constexpr int kExeErrorEvent = 90001;

// The own-error events sent, each as "code:message".
QStringList reportedErrors(const VYTrackCapture &capture)
{
    // The result is compared as a whole list, so the number and order of the events count as well
    // as their text.
    QStringList reports;
    for (const QJsonObject &event : capture.events(kExeErrorEvent))
        reports.append(QStringLiteral("%1:%2").arg(event.value(QStringLiteral("code")).toInt())
                           .arg(event.value(QStringLiteral("msg")).toString()));
    return reports;
}

// Building from null gives a defaulted entry without any report, so only the three weights differ
// from the defaults.
VYCDNData entryWithWeights(int p, int k1, int k2)
{
    VYCDNData entry(nullptr);
    entry.P = p;
    entry.K1 = k1;
    entry.K2 = k2;
    return entry;
}
}

class TestVYCDNData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readsEntry_data();
    void readsEntry();
    void nullObjectGivesDefaultsSilently();

    void score_data();
    void score();

private:
    // Declared before the capture, so it is destroyed after it.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
};

void TestVYCDNData::initTestCase()
{
    // The test roots are set up and verified before the capture is made. If this slot fails, Qt
    // Test runs none of the test functions, so they can use both pointers unchecked.
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
}

void TestVYCDNData::readsEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("k1");
    QTest::addColumn<int>("k2");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("complete") << QByteArray(R"({"url":"http://127.0.0.1/a","P":10,"K1":2,"K2":100})")
                              << "http://127.0.0.1/a" << 10 << 2 << 100 << QStringList();
    QTest::newRow("negative weight") << QByteArray(R"({"url":"u","P":-7,"K1":0,"K2":3})") << "u" << -7 << 0 << 3
                                     << QStringList();
    // The key is present, so nothing is reported; text is not converted, and P reads 0 rather than
    // 5.
    QTest::newRow("number as text") << QByteArray(R"({"url":"u","P":"5","K1":1,"K2":1})") << "u" << 0 << 1 << 1
                                    << QStringList();
    // A number that is not whole is not rounded: 2.5 reads 0, not 2 or 3.
    QTest::newRow("fraction") << QByteArray(R"({"url":"u","P":2.5,"K1":1,"K2":1})") << "u" << 0 << 1 << 1
                              << QStringList();
    // 3000000000 is above the int maximum of 2147483647 and reads 0, while -2147483648 is exactly
    // the minimum and is kept.
    QTest::newRow("beyond int") << QByteArray(R"({"url":"u","P":3000000000,"K1":-2147483648,"K2":1})") << "u" << 0
                                << std::numeric_limits<int>::min() << 1 << QStringList();
    QTest::newRow("url not text, weight null") << QByteArray(R"({"url":5,"P":null,"K1":1,"K2":1})") << "" << 0 << 1
                                               << 1 << QStringList();
    QTest::newRow("K1 missing") << QByteArray(R"({"url":"u","P":1,"K2":1})") << "u" << 1 << 0 << 1
                                << QStringList{"-1:cdn data error, K1 is null"};
    // The reports come in the order url, P, K1, K2, and one missing key does not stop the reading
    // of the next.
    QTest::newRow("all missing") << QByteArray("{}") << "" << 0 << 0 << 0
                                 << QStringList{"-1:cdn data error, url is null", "-1:cdn data error, P is null",
                                                "-1:cdn data error, K1 is null", "-1:cdn data error, K2 is null"};
}

void TestVYCDNData::readsEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, url);
    QFETCH(int, p);
    QFETCH(int, k1);
    QFETCH(int, k2);
    QFETCH(QStringList, reports);

    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Drops the events of earlier rows, which would otherwise be counted as this row's reports.
    m_tracks->clear();
    VYLogCapture capture;
    const VYCDNData entry(&object);
    QCOMPARE(entry.url, url);
    QCOMPARE(entry.P, p);
    QCOMPARE(entry.K1, k1);
    QCOMPARE(entry.K2, k2);
    QCOMPARE(reportedErrors(*m_tracks), reports);
    // Each report is also logged at level E.
    for (const QString &report : reports)
        QVERIFY(capture.contains(report.section(QLatin1Char(':'), 1), VYLogError));
}

void TestVYCDNData::nullObjectGivesDefaultsSilently()
{
    m_tracks->clear();
    VYLogCapture capture;
    const VYCDNData entry(nullptr);
    QVERIFY(entry.url.isEmpty());
    QCOMPARE(entry.P, 0);
    QCOMPARE(entry.K1, 0);
    QCOMPARE(entry.K2, 0);
    QVERIFY(capture.lines().isEmpty());
    QVERIFY(m_tracks->records().isEmpty());
}

void TestVYCDNData::score_data()
{
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("k1");
    QTest::addColumn<int>("k2");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<float>("score");

    // The score is P * K2 minus bytes per ms times K1, and lower is better. Here 10 * 100 -
    // (3000000 / 3000) * 2 = 1000 - 2000 = -1000.
    QTest::newRow("1 MB/s") << 10 << 2 << 100 << qint64(3000000) << qint64(3000) << -1000.0f;
    QTest::newRow("2 MB/s scores better") << 10 << 2 << 100 << qint64(6000000) << qint64(3000) << -3000.0f;
    QTest::newRow("no bytes: fixed cost only") << 10 << 2 << 100 << qint64(0) << qint64(3000) << 1000.0f;
    // The duration is raised to 1 before dividing: 0 - (500 / 1) * 1 = -500.
    QTest::newRow("0 ms counts as 1") << 0 << 1 << 0 << qint64(500) << qint64(0) << -500.0f;
    QTest::newRow("negative ms counts as 1") << 0 << 1 << 0 << qint64(500) << qint64(-20) << -500.0f;
    QTest::newRow("K1 0 counts as 1") << 0 << 0 << 0 << qint64(3000) << qint64(1000) << -3.0f;
    QTest::newRow("negative K1 counts as 1") << 0 << -4 << 0 << qint64(3000) << qint64(1000) << -3.0f;
    // 100000 * 100000 does not fit in 32 bits, so the product must be formed in a wider type.
    QTest::newRow("fixed cost beyond int") << 100000 << 1 << 100000 << qint64(0) << qint64(1) << 1e10f;
    // The square of 2147483647, which still fits in a signed 64-bit integer.
    QTest::newRow("largest fixed cost") << std::numeric_limits<int>::max() << 1 << std::numeric_limits<int>::max()
                                        << qint64(0) << qint64(1)
                                        << static_cast<float>(4611686014132420609.0);
    QTest::newRow("negative fixed cost") << -3 << 1 << 7 << qint64(0) << qint64(1) << -21.0f;
}

void TestVYCDNData::score()
{
    QFETCH(int, p);
    QFETCH(int, k1);
    QFETCH(int, k2);
    QFETCH(qint64, bytes);
    QFETCH(qint64, ms);
    QFETCH(float, score);
    // QCOMPARE compares floats with a relative tolerance, which suits the large values. The
    // expected scores are all non-zero, where such a tolerance works.
    QCOMPARE(entryWithWeights(p, k1, k2).calculateValue(bytes, ms), score);
}

// No GUI application is needed. The moc include that follows is required because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestVYCDNData)
#include "tst_vycdndata.moc"
