/*
 * Runs small text and tick helpers of VYCommonUtil against tables of expected results. A slot
 * whose name ends in _data fills a table, and Qt Test then calls the slot without that ending once
 * per row, where QFETCH reads the columns by name. Column names and types must therefore agree
 * between the two. The null-pointer and tick checks need no table.
 */
#include "Common/VYCommonUtil.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QtTest>

class TstVYCommonUtil : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    void formatHms_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("59") << qint64(59) << "00:00:59";
        // 3725 is 1 * 3600 + 2 * 60 + 5, hence 01:02:05. The last row shows that hours neither
        // wrap at 24 nor stop at two digits.
        QTest::newRow("3725") << qint64(3725) << "01:02:05";
        QTest::newRow("86399") << qint64(86399) << "23:59:59";
        QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
    }

    void formatHms()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Starts with text in it, so the comparison fails if formatHms appends instead of
        // replacing.
        QString out = QStringLiteral("old");
        VYCommonUtil::formatHms(out, seconds);
        QCOMPARE(out, text);
    }

    void countOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("count");
        // "::" fits ":::" at positions 0 and 1, but the search goes on behind a match, so it
        // counts once.
        QTest::newRow("non-overlapping") << ":::" << "::" << 1;
        QTest::newRow("empty text") << "" << "a" << 0;
        QTest::newRow("empty pattern") << "abc" << "" << 0;
        QTest::newRow("case matters") << "aAaA" << "a" << 2;
        QTest::newRow("shorter text") << "a" << "ab" << 0;
    }

    void countOf()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, count);
        QCOMPARE(VYCommonUtil::countOf(text, pattern), count);
    }

    void isEqual_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("equal");
        QTest::newRow("both empty") << "" << QByteArray("") << true;
        QTest::newRow("empty and text") << "" << QByteArray("a") << false;
        QTest::newRow("text and empty") << "a" << QByteArray("") << false;
        QTest::newRow("same utf8") << QString::fromUtf8("d\xC3\xA9j\xC3\xA0") << QByteArray("d\xC3\xA9j\xC3\xA0") << true;
        QTest::newRow("case differs") << "Abc" << QByteArray("abc") << false;
    }

    void isEqual()
    {
        QFETCH(QString, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, equal);
        // The same pair goes through both overloads, UTF-8 bytes first and QString second, which
        // must agree.
        QCOMPARE(VYCommonUtil::isEqual(first, second.constData()), equal);
        QCOMPARE(VYCommonUtil::isEqual(first, QString::fromUtf8(second)), equal);
    }

    void stripCrLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        // Outer blanks stay when the text has no line break; the next two rows lose them along
        // with the break.
        QTest::newRow("trailing blank, no break") << "abc " << "abc ";
        QTest::newRow("blank before crlf") << "abc \r\n" << "abc";
        QTest::newRow("inner line feed") << " a\nb " << "ab";
        QTest::newRow("empty") << "" << "";
    }

    void stripCrLf()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        VYCommonUtil::stripCrLf(text);
        QCOMPARE(text, stripped);
    }

    void isNullOrEmpty()
    {
        const QString empty;
        const QString text = QStringLiteral("x");
        QVERIFY(VYCommonUtil::isNullOrEmpty(nullptr));
        QVERIFY(VYCommonUtil::isNullOrEmpty(&empty));
        QVERIFY(!VYCommonUtil::isNullOrEmpty(&text));
    }

    void tickWrapsAsUnsigned()
    {
        // Adding 0x200 to 0xFFFFFF00 wraps to 0x100 in 32 bits. The unsigned difference is still
        // 0x200, which is why it is cast back to quint32.
        VYTestClock clock(0xFFFFFF00u);
        const quint32 before = VYCommonUtil::tickCount();
        clock.advance(0x200);
        QCOMPARE(quint32(VYCommonUtil::tickCount() - before), 0x200u);
        QVERIFY(!VYCommonUtil::isUserBusy());
    }
};

QTEST_GUILESS_MAIN(TstVYCommonUtil)
#include "tst_vycommonutil.moc"
