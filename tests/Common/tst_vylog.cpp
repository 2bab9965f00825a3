/*
 * Drives the process-wide VYLog writer through its real files, under a fake date and temporary
 * folders, and reads back what it wrote. A line can be checked in the capture straight after the
 * call, but in the file only after a flush. File names change on the writer's own passes, so the
 * tests poll for them with QTRY macros. The slots share one writer, one folder and one clock that
 * moves forward from 14:20, and Qt Test runs them in the order of declaration, so that order
 * matters.
 */
#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "Platform/VYPlatformClock.h"
#include "support/VYHostileFile.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QtTest>

class TstVYLog : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;
    static constexpr int kFlushLimitMs = 120000;
    // Fixes both the day folder and the hour in the file name; hourFile has the same date and hour
    // 14 written out, so the two must change together.
    const QDateTime m_now = QDateTime(QDate(2026, 3, 10), QTime(14, 20));

    QString logFolder() const { return m_roots.cachePath() + QStringLiteral("/log"); }
    QString outsideFolder() const { return m_roots.root() + QStringLiteral("/outside"); }
    QString hourFile(const QString &suffix = QString()) const
    {
        return logFolder() + QStringLiteral("/2026-03-10/vy_tavi_2026-03-10-14") + suffix + QStringLiteral(".log");
    }
    static void makeFull(const QString &path)
    {
        // ReadWrite creates a missing file and keeps the content of an existing one; resize then
        // stretches it to the size limit without writing megabytes of lines.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(VYLog::kMaxFileBytes));
    }
    // Compares only the end of a line, since the prefix holds a source line number that shifts
    // with edits. Callers start the ending with "] " to pin the beginning of the message.
    static bool fileHasLine(const QString &path, const QByteArray &ending)
    {
        for (const QByteArray &line : vyReadLogFile(path)) {
            if (line.endsWith(ending))
                return true;
        }
        return false;
    }
    // The writer shares the machine with other tests: the limit is generous.
    static bool flushed() { return VYLog::instance()->flush(kFlushLimitMs); }
    // Logs from one call site, so every line has the same prefix.
    void logMessage(const QByteArray &message)
    {
        m_capture.clear();
        // The message goes in as an argument, so the format stays a literal and a percent sign in
        // the message has no effect.
        VY_LOG_I("%s", message.constData());
    }
    // The bytes a line spends before its message.
    int prefixLength()
    {
        // Measures by logging a one-byte message, which also adds a line to the file and to the
        // capture.
        logMessage("x");
        return m_capture.lines().last().text.size() - 1;
    }

private slots:
    void initTestCase()
    {
        // Must come before the first log call, because the age of the day folders is judged by
        // this date.
        VYPlatformClock::setFakeDateTime(m_now);
        VYLog::s_recomputeIntervalMs = 0;   // work the name out again on every pass
        for (const char *day : {"2026-03-02", "2026-03-04", "junk"})
            QVERIFY(QDir().mkpath(logFolder() + QLatin1Char('/') + QLatin1String(day) + QStringLiteral("/inner")));
        // A plain file next to the day folders, which the clean-up has to leave alone.
        QFile plain(logFolder() + QStringLiteral("/keep.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // An expired day that is a link to a folder outside the log folder.
        QVERIFY(QDir().mkpath(outsideFolder()));
        QFile outside(outsideFolder() + QStringLiteral("/not-a-log.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(outsideFolder(), logFolder() + QStringLiteral("/2026-03-01")));
    }

    void expiredDayFoldersAreDeletedAtStart()
    {
        // The first line logged in this test, after which the clean-up must have run. Seen from 10
        // March, the folder of 2 March is 8 days old and goes, while that of 4 March is 6 days old
        // and stays. A folder whose name is no date goes too, even with a folder inside it.
        VY_LOG_I("first line");
        QVERIFY(flushed());
        QVERIFY(!QDir(logFolder() + QStringLiteral("/2026-03-02")).exists());
        QVERIFY(!QDir(logFolder() + QStringLiteral("/junk")).exists());
        QVERIFY(QDir(logFolder() + QStringLiteral("/2026-03-04")).exists());
        QVERIFY(QFile::exists(logFolder() + QStringLiteral("/keep.txt")));
        QVERIFY(fileHasLine(hourFile(), "] first line"));
        // The link went; what it pointed at is untouched.
        QVERIFY(!QFileInfo(logFolder() + QStringLiteral("/2026-03-01")).isSymLink());
        QVERIFY(QFile::exists(outsideFolder() + QStringLiteral("/not-a-log.txt")));
    }

    // Bytes that are not UTF-8 (a damaged file's text) would scramble to a line feed.
    void rawBytesAreLoggedAsUtf8()
    {
        // 0xFF, 0xF8 and 0xF5 cannot occur in UTF-8. Each becomes its own replacement character,
        // EF BF BD, so three bytes turn into nine and the text around them survives.
        VY_LOG_I("bad bytes:%s|end", "a\xff\xf8\xf5z");
        QVERIFY(flushed());
        QVERIFY(fileHasLine(hourFile(), "] bad bytes:a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz|end"));
    }

    void levelLetters_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("letter");
        QTest::newRow("debug") << 0 << QByteArray("[D]");
        QTest::newRow("info") << 1 << QByteArray("[I]");
        QTest::newRow("warning") << 2 << QByteArray("[W]");
        QTest::newRow("error") << 3 << QByteArray("[E]");
        // Levels outside 0 to 3 have no letter; the empty value tells the test to expect no line
        // at all.
        QTest::newRow("four") << 4 << QByteArray();
        QTest::newRow("five") << 5 << QByteArray();
        QTest::newRow("negative") << -1 << QByteArray();
    }

    void levelLetters()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, letter);
        m_capture.clear();
        VY_LOG(level, "level line");
        const auto lines = m_capture.lines();
        QCOMPARE(lines.size(), letter.isEmpty() ? 0 : 1);
        if (!letter.isEmpty())
            QVERIFY(lines.first().text.startsWith("[DURODUDO][2026-03-10 14:20:00:000]" + letter + "[tst_vylog.cpp:"));
    }

    void namesAreShortened_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QByteArray>("shown");
        // The file name is cut after its last slash or backslash, and the function name after its
        // last "::".
        QTest::newRow("backslashes") << QByteArray("..\\a\\b\\File.cpp") << QByteArray("A::B::c")
                                     << QByteArray("[File.cpp:7][c] m");
        QTest::newRow("slashes") << QByteArray("src/File.cpp") << QByteArray("main") << QByteArray("[File.cpp:7][main] m");
        QTest::newRow("bare") << QByteArray("File.cpp") << QByteArray("Cls::run") << QByteArray("[File.cpp:7][run] m");
    }

    void namesAreShortened()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, function);
        QFETCH(QByteArray, shown);
        m_capture.clear();
        // Calls write directly, because the macro would fill in this file's own name, line and
        // function.
        VYLog::instance()->write(VYLogInfo, file.constData(), 7, function.constData(), "m");
        QVERIFY(m_capture.lines().first().text.endsWith(shown));
    }

    void longLinesAreCut_data()
    {
        QTest::addColumn<int>("extra");       // message bytes beyond what fills 4,094
        QTest::addColumn<int>("kept");
        QTest::newRow("exactly 4094") << 0 << 4094;
        QTest::newRow("4095 loses one") << 1 << 4094;
        QTest::newRow("one short") << -1 << 4093;
        // Here 5000 is the whole message length, not an addition; the test singles this value out.
        QTest::newRow("message of 5000") << 5000 << 4094;
    }

    void longLinesAreCut()
    {
        QFETCH(int, extra);
        QFETCH(int, kept);
        // If the prefix took 90 bytes, an extra of 1 would give a message of 4094 - 90 + 1 = 4005
        // bytes and a line of 4095, which loses its last byte. This works only because
        // prefixLength logs from the same call site as the message.
        const int messageLength = extra == 5000 ? 5000 : VYLog::kMaxLineBytes - prefixLength() + extra;
        logMessage(QByteArray(messageLength, 'm'));
        QCOMPARE(m_capture.lines().first().text.size(), kept);
        QVERIFY(flushed());
        const QList<QByteArray> written = vyReadLogFile(hourFile());
        // The size leaves out the line feed. The last line is the one to check, since prefixLength
        // has logged a line of its own before it.
        QCOMPARE(written.last().size(), kept);
    }

    void linesAreScrambledWithPlainLineFeeds()
    {
        // Mixes two-byte and three-byte characters and ends in a tab, so trimming at the end of a
        // line would show.
        const QByteArray text = QStringLiteral("d\u00e9j\u00e0 vu \u65e5\u672c\t").toUtf8();
        VY_LOG_I("%s", text.constData());
        VY_LOG_I("scramble %c byte", VYEncryptUtil::kLogScrambleByte);
        QVERIFY(flushed());
        // Opened directly instead of through vyReadLogFile, to see the bytes as they lie on disk:
        // the text scrambled, the line feed not.
        QFile file(hourFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QVERIFY(!raw.contains("DURODUDO"));
        QVERIFY(raw.endsWith('\n'));
        QVERIFY(fileHasLine(hourFile(), "] " + text));
        // The scramble byte itself is no UTF-8: it is written as a replacement character.
        QVERIFY(fileHasLine(hourFile(), "] scramble \xef\xbf\xbd byte"));
        // No byte of UTF-8 text scrambles to a line break or a NUL.
        for (int byte = 1; byte <= 0xF4; ++byte) {
            // 0xF4 is the highest byte that valid UTF-8 can contain, so the loop covers whatever
            // text can hold apart from NUL.
            const char scrambled = char(byte ^ VYEncryptUtil::kLogScrambleByte);
            QVERIFY(scrambled != '\0' && scrambled != '\n' && scrambled != '\r');
        }
    }

    void fullFilesRollOverAndTheLastIsReused()
    {
        {
            // With the tick standing still the writer works the name out only when a batch
            // has left the file at 10 MiB or more.
            VYPlatformClock::setFakeTick(VYPlatformClock::tickCount());
            // A failed QVERIFY returns from the slot at once; the destructor gives the real tick
            // back on that path as well, so later slots don't run with a frozen one.
            struct TickBack
            {
                ~TickBack() { VYPlatformClock::clearFakeTick(); }
            } tickBack;
            // Two written lines: the pass that wrote the first has also read the frozen
            // tick, so no later pass works the name out for the time alone.
            for (const char *line : {"tick frozen", "writer settled"}) {
                VY_LOG_I("%s", line);
                QVERIFY(flushed());
            }
            {
                QFile file(hourFile());
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Leaves room for 10 bytes, fewer than the prefix alone. The next line still goes
                // whole into this file and takes it past the limit, since the size is looked at
                // after the batch.
                QVERIFY(file.resize(VYLog::kMaxFileBytes - 10));
            }
            VY_LOG_I("fills the first file");
            QVERIFY(flushed());
            QVERIFY(fileHasLine(hourFile(), "] fills the first file"));
            // With the tick frozen, only the size can have caused this change of name. It may
            // follow shortly after flush returns, hence the polling.
            QTRY_COMPARE(VYLog::instance()->currentFileName(), hourFile(QStringLiteral("_1")));
            VY_LOG_I("to the second file");
            QVERIFY(flushed());
            QVERIFY(fileHasLine(hourFile(QStringLiteral("_1")), "] to the second file"));
        }

        // The tick runs again and the recompute interval is 0, so the writer notices files filled
        // behind its back. The first file is full already; with these three, only "_4" is left.
        for (const char *suffix : {"_1", "_2", "_3"})
            makeFull(hourFile(QLatin1String(suffix)));
        QTRY_COMPARE(VYLog::instance()->currentFileName(), hourFile(QStringLiteral("_4")));
        VY_LOG_I("to the fifth file");
        QVERIFY(flushed());
        makeFull(hourFile(QStringLiteral("_4")));
        // No name follows "_4", so the writer must empty that file and use it again. Waiting for
        // the size to drop makes sure the next line is logged after the emptying.
        QTRY_VERIFY(QFileInfo(hourFile(QStringLiteral("_4"))).size() < VYLog::kMaxFileBytes);
        VY_LOG_I("after reuse");
        QVERIFY(flushed());
        const QList<QByteArray> reused = vyReadLogFile(hourFile(QStringLiteral("_4")));
        QVERIFY(!reused.isEmpty());
        QVERIFY(reused.last().endsWith("] after reuse"));
    }

    void aNewHourGetsItsOwnFile()
    {
        // 14:20 plus 3600 seconds is 15:20. The new hour starts again without a suffix, although
        // the last file of hour 14 had "_4".
        VYPlatformClock::setFakeDateTime(m_now.addSecs(3600));
        const QString next = logFolder() + QStringLiteral("/2026-03-10/vy_tavi_2026-03-10-15.log");
        QTRY_COMPARE(VYLog::instance()->currentFileName(), next);
        VY_LOG_I("next hour");
        QVERIFY(flushed());
        QVERIFY(fileHasLine(next, "] next hour"));
    }

    // A FIFO (a write would wait for a reader for ever) or a link in the place of the
    // hour's file is passed by: the lines go to the next name.
    void aNameThatHoldsNoRegularFileIsPassedBy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("hour");
        // Each row has an hour of its own, later than those used before, so no earlier log file is
        // in the way.
        QTest::newRow("FIFO") << int(VYHostileFile::Fifo) << 16;
        QTest::newRow("link to /dev/zero") << int(VYHostileFile::LinkToZero) << 17;
    }

    void aNameThatHoldsNoRegularFileIsPassedBy()
    {
        QFETCH(int, kind);
        QFETCH(int, hour);
        const QString base = logFolder() + QStringLiteral("/2026-03-10/vy_tavi_2026-03-10-%1").arg(hour);
        // The obstacle has to be in place before the clock moves, or the writer could create a
        // regular file under that name first.
        QVERIFY(VYHostileFile::place(base + QStringLiteral(".log"), VYHostileFile::Kind(kind)));
        VYPlatformClock::setFakeDateTime(QDateTime(m_now.date(), QTime(hour, 5)));
        QTRY_COMPARE(VYLog::instance()->currentFileName(), base + QStringLiteral("_1.log"));
        VY_LOG_I("past the odd file");
        QVERIFY(flushed());
        QVERIFY(fileHasLine(base + QStringLiteral("_1.log"), "] past the odd file"));
        // Passing by also means leaving alone: the writer may neither delete nor replace what it
        // found.
        QVERIFY(VYHostileFile::stillThere(base + QStringLiteral(".log"), VYHostileFile::Kind(kind)));
    }
};

QTEST_GUILESS_MAIN(TstVYLog)
#include "tst_vylog.moc"
