/*
 * Pushes track records through the report thread object and checks the JSON that reaches the
 * message queue. A record brings its own id, name, time, code, message and parameters; the push
 * adds the common fields about the game, the system and the device, and the capture holds the
 * resulting payload. The clock is frozen so that times can be compared exactly. There is no init()
 * here: a test clears the captures itself or goes through pushAndCapture(), so a new test has to
 * do the same.
 */
#include "Common/VYLog.h"
#include "Platform/VYShmq.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackReportThread.h"
#include "System/VYSystemDevice.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
// The 123 ms matter: "local_time" ends at whole seconds, 07:08:09, while "event_time_ms" keeps
// them. The value is local time, so its count since the epoch depends on the machine's time zone
// and is computed in the tests, not written out.
const QDateTime kFrozenNow(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::LocalTime);

// Sends one record and returns its JSON object. Anything but exactly one captured record gives an
// empty object, so callers notice a lost or doubled record by missing fields. The record comes
// from new and is handed over with the push: no test deletes it or uses it afterwards. The capture
// is read without waiting, which relies on the push having delivered when it returns.
QJsonObject pushAndCapture(VYTrackCapture &capture, VYTrackData *record)
{
    capture.clear();
    VYTrackReportThread::instance()->pushReportTrackData(record);
    const QList<VYTrackCapture::Record> records = capture.records();
    return records.size() == 1 ? records.first().object() : QJsonObject();
}
}

class TestVYTrackReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestClock> m_clock;
    std::unique_ptr<VYLogCapture> m_log;
    std::unique_ptr<VYTrackCapture> m_track;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        // The clock is set before the first record is made, since the tests expect the frozen time
        // in "local_time" and "event_time_ms".
        m_clock = std::make_unique<VYTestClock>(1000, kFrozenNow);
        m_log = std::make_unique<VYLogCapture>();
        m_track = std::make_unique<VYTrackCapture>();
    }

    void cleanup() { VYTrackReportThread::setGameVersionSource(nullptr); }

    void recordFields_data()
    {
        QTest::addColumn<bool>("setCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QStringList>("params");     // key, value, key, value ... in call order
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QStringList>("absent");

        const QString unused;
        // setCodeMessage() is not called in this row, so neither member may appear, not even as 0
        // or as an empty text.
        QTest::newRow("code never set") << false << 0 << unused << QStringList() << QVariantMap()
                                        << QStringList{"code", "msg"};
        QTest::newRow("code 0, empty msg") << true << 0 << QString() << QStringList()
                                           << QVariantMap{{"code", 0}} << QStringList{"msg"};
        QTest::newRow("code and msg") << true << -1 << QStringLiteral("disk full") << QStringList()
                                      << QVariantMap{{"code", -1}, {"msg", "disk full"}} << QStringList();
        // kUnsetCode passed explicitly counts as no code, while the message given in the same call
        // is still written.
        QTest::newRow("code set back to unset") << true << VYTrackData::kUnsetCode << QStringLiteral("only msg")
                                                << QStringList() << QVariantMap{{"msg", "only msg"}}
                                                << QStringList{"code"};
        // Parameter values stay strings: the expected "code" is the text "7", not the number 7
        // that setCodeMessage() would give.
        QTest::newRow("params fill absent code and msg")
            << false << 0 << unused << QStringList{"code", "7", "msg", "seven"}
            << QVariantMap{{"code", "7"}, {"msg", "seven"}} << QStringList();
        // The record's own values win over parameters of the same name, so "code" stays the number
        // 3 and "msg" stays "real".
        QTest::newRow("params never replace own code and msg")
            << true << 3 << QStringLiteral("real") << QStringList{"code", "7", "msg", "fake"}
            << QVariantMap{{"code", 3}, {"msg", "real"}} << QStringList();
        // The id, name and both times are fixed by the record. Parameters with these names are
        // dropped, otherwise an event could be sent under another id.
        QTest::newRow("params never replace record fields")
            << false << 0 << unused
            << QStringList{"event_name", "other", "event_id", "1", "local_time", "x", "event_time_ms", "soon"}
            << QVariantMap{{"event_name", "starter_game_open_begin"}, {"event_id", 10017},
                           {"local_time", "2024-05-06 07:08:09"}, {"event_time_ms", kFrozenNow.toMSecsSinceEpoch()}}
            << QStringList();
        // The common fields are stronger than parameters: "os" given as "linux" still arrives as
        // "win".
        QTest::newRow("common fields replace params")
            << false << 0 << unused << QStringList{"os", "linux", "game_name", "other", "app_id", "9"}
            << QVariantMap{{"os", "win"}, {"game_name", "Tavi"}, {"app_id", "4"}} << QStringList();
        // Of two values for "ms" the later one, "2", is sent; the pair with the empty key
        // disappears without harming those after it.
        QTest::newRow("empty key ignored, last value kept")
            << false << 0 << unused << QStringList{"", "lost", "ms", "1", "ms", "2", "size", "10"}
            << QVariantMap{{"ms", "2"}, {"size", "10"}} << QStringList{""};
    }

    void recordFields()
    {
        QFETCH(bool, setCode);
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QStringList, params);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);

        auto *record = new VYTrackData(10017, QStringLiteral("starter_game_open_begin"));
        if (setCode)
            record->setCodeMessage(code, msg);
        // Steps over key and value together; the bound i + 1 keeps a key without a value from
        // reading past the end.
        for (int i = 0; i + 1 < params.size(); i += 2)
            record->addParam(params.at(i), params.at(i + 1));
        const QJsonObject object = pushAndCapture(*m_track, record);
        // Needed before the checks for absent keys, which an empty object would pass without
        // proving anything.
        QVERIFY(!object.isEmpty());

        QCOMPARE(object.value(QStringLiteral("event_id")), QJsonValue(10017));
        // QJsonValue compares the type too, so a number and its text form are different here.
        for (auto item = expected.constBegin(); item != expected.constEnd(); ++item)
            QCOMPARE(object.value(item.key()), QJsonValue::fromVariant(item.value()));
        for (const QString &key : absent)
            QVERIFY2(!object.contains(key), qPrintable(key));
    }

    void commonFields()
    {
        VYSystemDevice *device = VYSystemDevice::instance();
        const QJsonObject first = pushAndCapture(*m_track, new VYTrackData(10006, QStringLiteral("starter_init_begin")));
        // A second record of the same event, pushed directly after the first, shows which part of
        // "event_uuid" changes between records.
        const QJsonObject second = pushAndCapture(*m_track, new VYTrackData(10006, QStringLiteral("starter_init_begin")));

        // These fields have to be there on any machine. Screen size and core count are sent as
        // strings, such as "1920x1080" and "8", so the expected values are built as text from the
        // device.
        const QVariantMap always{{"game_name", "Tavi"}, {"os", "win"}, {"starter_version", "1.4.2.0"},
                                 {"game_version", "1.0.0.0"}, {"game_id", "V143"}, {"app_id", "4"},
                                 {"event_name", "starter_init_begin"}, {"local_time", "2024-05-06 07:08:09"},
                                 {"dpi", QStringLiteral("%1x%2").arg(device->getScreenWidth()).arg(device->getScreenHeight())},
                                 {"cpu_core", QString::number(device->getCpuCoreCount())}};
        for (auto item = always.constBegin(); item != always.constEnd(); ++item)
            QCOMPARE(first.value(item.key()), QJsonValue::fromVariant(item.value()));

        const QList<QPair<QString, QString>> whenKnown{
            {"did", device->getDid()}, {"device_name", device->getHostName()}, {"win_uuid", device->getWinuuid()},
            {"win_serial", device->getDiskSerialNumber()}, {"os_version", device->getOsVersion()},
            {"language", device->getSystemLanguage()}, {"timezone", device->getTimeZone()},
            {"last_phone_open_ts", device->getBootTime()}, {"last_os_update_ts", device->getBiosReleaseDate()},
            {"cpu_hardware", device->getCpuBrand()}, {"cpu_ghz", device->getCpuFrequency()},
            {"ram", device->getTotalMemory()}, {"rom", device->getDiskTotalSpace()},
            {"login_id", device->getLocalGuid()}};
        // A device value that could not be found is left out of the record instead of being sent
        // as an empty string. The test therefore follows what the device object reports on the
        // machine it runs on.
        for (const auto &field : whenKnown) {
            if (field.second.isEmpty())
                QVERIFY2(!first.contains(field.first), qPrintable(field.first));
            else
                QCOMPARE(first.value(field.first), QJsonValue(field.second));
        }
        // The device id file exists in the test roots, so the did is always known here.
        QVERIFY(!first.value(QStringLiteral("did")).toString().isEmpty());
        QVERIFY(!first.value(QStringLiteral("login_id")).toString().isEmpty());

        const QString runGuid = device->getLocalGuid();
        const QString firstUuid = first.value(QStringLiteral("event_uuid")).toString();
        QVERIFY(firstUuid.startsWith(runGuid));
        // The uuid is the run's guid followed by a decimal counter. If the first record ends in 5,
        // the second must be the same guid followed by 6. The guid's length is used to cut off the
        // counter, and no other record may be pushed between the two.
        const uint counter = firstUuid.mid(runGuid.size()).toUInt();
        QCOMPARE(second.value(QStringLiteral("event_uuid")).toString(), runGuid + QString::number(counter + 1));
    }

    void gameVersionComesFromTheRegisteredSource()
    {
        VYTrackReportThread::setGameVersionSource([] { return QStringLiteral("2.3.4.5"); });
        QCOMPARE(pushAndCapture(*m_track, new VYTrackData(10006, QStringLiteral("starter_init_begin")))
                     .value(QStringLiteral("game_version")).toString(),
                 QStringLiteral("2.3.4.5"));
        // A source that answers with an empty string is treated like having no source, so the
        // default version is sent.
        VYTrackReportThread::setGameVersionSource([] { return QString(); });
        QCOMPARE(pushAndCapture(*m_track, new VYTrackData(10006, QStringLiteral("starter_init_begin")))
                     .value(QStringLiteral("game_version")).toString(),
                 QStringLiteral("1.0.0.0"));
    }

    void payloadIsIndentedJsonForMessage1017()
    {
        m_track->clear();
        auto *record = new VYTrackData(10043, QStringLiteral("starter_exit"));
        record->addParam(QStringLiteral("duration"), QStringLiteral("1500"));
        VYTrackReportThread::instance()->pushReportTrackData(record);

        const QList<VYTrackCapture::Record> records = m_track->records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().type, 1017);
        QCOMPARE(records.first().param, 0);
        const QByteArray payload = records.first().payload;
        QVERIFY(payload.endsWith("}\n"));
        // Pins the layout of the text itself, with four spaces of indentation, which a comparison
        // of parsed objects would not notice.
        QVERIFY(payload.startsWith("{\n    \""));
        // The indented text of the object itself: members in ascending key order.
        QCOMPARE(payload, QJsonDocument::fromJson(payload).toJson(QJsonDocument::Indented));
        // "event_time_ms" is written as a plain integer.
        const QRegularExpression timeField(QStringLiteral("\n    \"event_time_ms\": (-?[0-9]+),\n"));
        const QRegularExpressionMatch match = timeField.match(QString::fromUtf8(payload));
        QVERIFY2(match.hasMatch(), payload.constData());
        // Digits alone match the pattern, so a time in exponent form such as 1.7e+12 would fail
        // before this comparison.
        QCOMPARE(match.captured(1).toLongLong(), kFrozenNow.toMSecsSinceEpoch());
    }

    // A server's whole answer as the message: the record is cut to fit the queue's
    // message instead of being dropped there.
    void longMessageIsCutToFitTheQueue()
    {
        m_track->clear();
        auto *record = new VYTrackData(10008, QStringLiteral("starter_init_fail"));
        // Three bytes of UTF-8 each, the last one across the limit.
        const QString body(1 << 20, QChar(0x4E2D));
        // 1 << 20 characters of three bytes make 3145728 bytes of UTF-8 for the message alone.
        record->setCodeMessage(0, body);
        VYTrackReportThread::instance()->pushReportTrackData(record);

        const QList<VYTrackCapture::Record> records = m_track->records();
        QCOMPARE(records.size(), 1);
        // The limit covers the whole payload, so the cut message has to leave room for the other
        // fields.
        QVERIFY(records.first().payload.size() <= VYShmq::kMaxPayloadBytes);
        const QJsonObject object = QJsonDocument::fromJson(records.first().payload).object();
        // The cut falls between characters. With a limit of 100 bytes, for example, 33 characters
        // or 99 bytes would stay, and no broken character would end the text.
        QCOMPARE(object.value(QStringLiteral("msg")).toString(), body.left(VYTrackData::kMaxMessageBytes / 3));
    }

    void postBodyIsCompactTextOfCompletedObject()
    {
        // This record lives on the stack because it is converted directly and not handed to the
        // report thread.
        VYTrackData record(10047, QStringLiteral("starter_fix_scan"));
        QJsonObject object;
        record.toJson(object);
        QCOMPARE(object.size(), 4);   // event_id, event_name, event_time_ms, local_time
        QString body(QStringLiteral("stale"));
        // Both arguments are changed: the object gains the common fields, and the body is
        // replaced, so the old text "stale" must be gone.
        QCOMPARE(getTrackPostBody(body, object), 0);
        QVERIFY(object.contains(QStringLiteral("login_id")));
        QCOMPARE(body, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    void nullRecordIsLoggedAndNotSent()
    {
        m_track->clear();
        m_log->clear();
        VYTrackReportThread::instance()->pushReportTrackData(nullptr);
        QVERIFY(m_track->records().isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("data is null"), VYLogError));
    }

    void pushesFromManyThreadsGetDistinctEventIds()
    {
        m_track->clear();
        constexpr int kThreads = 4;
        constexpr int kRecords = 25;
        // The QThread objects stay owned here. They have to be finished before the vector is
        // destroyed, because destroying a running QThread ends the program.
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([] {
                for (int i = 0; i < kRecords; ++i)
                    VYTrackReportThread::instance()->pushReportTrackData(
                        new VYTrackData(10047, QStringLiteral("starter_fix_scan")));
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(30000));

        QSet<QString> uuids;
        for (const QJsonObject &object : m_track->events(10047))
            uuids.insert(object.value(QStringLiteral("event_uuid")).toString());
        // 4 threads with 25 records each must give 100 different uuids. A lost record and a
        // counter value given out twice both make the set smaller.
        QCOMPARE(uuids.size(), kThreads * kRecords);
    }
};

QTEST_MAIN(TestVYTrackReport)
#include "tst_vytrackreport.moc"
