/*
 * Checks that each of the two error reports leaves one error line in the log and sends one track
 * record, and that the table of track event ids is consistent. The captures made in initTestCase()
 * collect both outputs; init() empties them before each test row, so the tests can demand exact
 * counts. A row picks the server or the self report, calls it, then reads the log and the record
 * back. The records are read right after the call, so a report has to be delivered by the time it
 * returns.
 */
#include "Common/VYLog.h"
#include "Report/VYEventReport.h"
#include "Report/VYTrackEventId.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QSet>
#include <QtTest>
#include <memory>

class TestVYEventReport : public QObject
{
    Q_OBJECT

private:
    // Held for the whole run and destroyed in reverse order, so both captures end before the roots
    // they were started in.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_log;
    std::unique_ptr<VYTrackCapture> m_track;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        // A failed check here makes Qt Test skip the test functions, so none of them meets a
        // capture pointer that is still null.
        QVERIFY(m_roots->isValid());
        m_log = std::make_unique<VYLogCapture>();
        m_track = std::make_unique<VYTrackCapture>();
    }

    void init()
    {
        // Qt Test calls init() before each data row as well; without the clearing, the second row
        // would already count two records.
        m_log->clear();
        m_track->clear();
    }

    void reportsLogAndSendErrorEvent_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("eventId");
        QTest::addColumn<QString>("eventName");

        QTest::newRow("own error") << false << QByteArray("/games/x update open fail") << -1 << 90001
                                   << QStringLiteral("exe_error");
        QTest::newRow("server error") << true << QByteArray("game cdn url is null") << -1 << 90002
                                      << QStringLiteral("server_error");
        QTest::newRow("system error code") << false << QByteArray("fail to move file") << 13 << 90001
                                           << QStringLiteral("exe_error");
        // Code 0 is a real code and must appear in the event, while the empty message leaves out
        // the "msg" member.
        QTest::newRow("code 0, empty message") << true << QByteArray("") << 0 << 90002
                                               << QStringLiteral("server_error");
        // The accented letters take two bytes each in UTF-8, so reading the bytes as Latin-1 would
        // change the text in the log and in the event.
        QTest::newRow("utf-8 message") << false << QStringLiteral("/home/\u00e9l\u00e8ve, create dir error").toUtf8()
                                       << -1 << 90001 << QStringLiteral("exe_error");
    }

    void reportsLogAndSendErrorEvent()
    {
        QFETCH(bool, server);
        QFETCH(QByteArray, message);
        QFETCH(int, code);
        QFETCH(int, eventId);
        QFETCH(QString, eventName);

        if (server)
            VYEventReport::reportServerErrorMessage(message.constData(), code);
        else
            VYEventReport::reportSelfErrorMessage(message.constData(), code);

        const QString text = QString::fromUtf8(message);
        QCOMPARE(m_log->count(text, VYLogError), 1);
        const QByteArray function = server ? "[reportServerErrorMessage]" : "[reportSelfErrorMessage]";
        bool loggedUnderFunction = false;
        // The line must be an error and name the reporting function, so a report logged under the
        // other function's name fails here.
        for (const VYLogCapture::Line &line : m_log->lines())
            loggedUnderFunction |= line.level == VYLogError && line.text.contains(function);
        QVERIFY(loggedUnderFunction);

        const QList<VYTrackCapture::Record> records = m_track->records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().type, 1017);
        const QJsonObject event = records.first().object();
        QCOMPARE(event.value(QStringLiteral("event_id")), QJsonValue(eventId));
        QCOMPARE(event.value(QStringLiteral("event_name")), QJsonValue(eventName));
        // Compared as a JSON number: a code sent as the string "-1" would not be equal.
        QCOMPARE(event.value(QStringLiteral("code")), QJsonValue(code));
        if (text.isEmpty())
            QVERIFY(!event.contains(QStringLiteral("msg")));
        else
            QCOMPARE(event.value(QStringLiteral("msg")), QJsonValue(text));
    }

    void nullMessageCountsAsEmpty()
    {
        VYEventReport::reportSelfErrorMessage(nullptr, -1);
        QCOMPARE(m_log->count(QString(), VYLogError), 1);
        const QList<QJsonObject> events = m_track->events(90001);
        QCOMPARE(events.size(), 1);
        QVERIFY(!events.first().contains(QStringLiteral("msg")));
    }

    void eventTableHasUniqueIdsAndNames()
    {
        QSet<int> ids;
        QSet<QString> names;
        for (const VYTrackEventId::Entry &entry : VYTrackEventId::kTable) {
            // Sets drop duplicates, so an id or name used twice leaves its set smaller than the
            // table, which the size checks below detect.
            ids.insert(entry.id);
            names.insert(QString::fromLatin1(entry.name));
            QCOMPARE(VYTrackEventId::name(entry.id), QString::fromLatin1(entry.name));
        }
        const int size = int(std::size(VYTrackEventId::kTable));
        QCOMPARE(ids.size(), size);
        QCOMPARE(names.size(), size);
        QCOMPARE(VYTrackEventId::name(VYTrackEventId::ExeError), QStringLiteral("exe_error"));
        QCOMPARE(VYTrackEventId::name(VYTrackEventId::ServerError), QStringLiteral("server_error"));
        // An id that the table does not hold gives an empty name.
        QVERIFY(VYTrackEventId::name(10013).isEmpty());
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included after the class is
// complete.
QTEST_MAIN(TestVYEventReport)
#include "tst_vyeventreport.moc"
