/*
 * Gives the same input to VYIniFormat and to QSettings and demands equal bytes when writing and
 * equal values when reading. One group writes a shared table of awkward keys and values, singly
 * and together; another reads hand-written text; a third changes one value and adds one in an
 * existing record. QSettings works on files and VYIniFormat on byte arrays, so the helpers carry
 * text between the two. Most rows therefore hold only input, and QSettings' answer is the
 * expectation.
 */
#include "File/VYIniFormat.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The records read and written before were QSettings' INI files: each case is checked
// against QSettings itself.
class TestVYIniFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first to fill the table, then the slot of the plain
    // name once for each row.
    void valuesAreWrittenAsQSettingsWritesThem_data();
    void valuesAreWrittenAsQSettingsWritesThem();
    void aRecordOfManyKeysIsWrittenAsQSettingsWritesIt();
    void handWrittenTextReadsAsQSettingsReadsIt_data();
    void handWrittenTextReadsAsQSettingsReadsIt();
    void aRewriteKeepsEveryOtherValue_data();
    void aRewriteKeepsEveryOtherValue();

private:
    using Values = QList<QPair<QString, QString>>;
    static Values valueTable();
    // A new file each time: QSettings keeps what it read of a path for the process.
    QString newPath()
    {
        // The counter belongs to the test object and is never reset, so paths stay distinct across
        // rows and cases.
        return m_dir.path() + QStringLiteral("/record-%1.ini").arg(++m_files);
    }
    QString fileWith(const QByteArray &text)
    {
        const QString path = newPath();
        QFile file(path);
        // Opened without the Text flag, so "\r\n" and a byte order mark reach the disk as given. A
        // failed open or short write gives a null path, which callers test with isEmpty().
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }
    QByteArray writtenByQSettings(const Values &values)
    {
        const QString path = newPath();
        {
            // The inner block matters: QSettings writes its pending changes out when destroyed, so
            // the file is complete before it is read below.
            QSettings settings(path, QSettings::IniFormat);
            for (const auto &value : values)
                settings.setValue(value.first, value.second);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Our values as the launcher writes them into a record it read: one changed, one added.
    static QList<QPair<QString, QString>> ourValues()
    {
        return {{QStringLiteral("AF_uuid"), QStringLiteral("ffeeddcc-bbaa-9988-7766-554433221100")},
                {QStringLiteral("AF_counter_b"), QStringLiteral("1")}};
    }
    static QByteArray rewrittenByUs(const QByteArray &text)
    {
        VYIniFormat ours(text);
        for (const auto &value : ourValues())
            ours.setValue(value.first, value.second);
        return ours.toText();
    }
    static QByteArray rewrittenByQSettings(const QString &path)
    {
        {
            // Changes the file at path itself, so a caller that still needs the original from
            // there must read it first.
            QSettings settings(path, QSettings::IniFormat);
            for (const auto &value : ourValues())
                settings.setValue(value.first, value.second);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Both readers read our values back from the text, QSettings from its file at path.
    static void verifyOurValuesReadBack(const QByteArray &text, const QString &path)
    {
        const QSettings theirs(path, QSettings::IniFormat);
        const VYIniFormat ours(text);
        for (const auto &value : ourValues()) {
            QCOMPARE(theirs.value(value.first).toString(), value.second);
            QCOMPARE(ours.value(value.first), value.second);
        }
    }

    // The keys QSettings can read by name (no "/" at either end, none doubled), sorted.
    static QStringList reachableKeys(const QSettings &settings)
    {
        QStringList keys;
        for (const QString &key : settings.allKeys()) {
            // QSettings strips outer slashes and merges doubled ones in a name it is asked for:
            // "AF//uuid" from allKeys() would look up "AF/uuid", another key.
            if (!key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/'))
                && !key.contains(QLatin1String("//")))
                keys << key;
        }
        keys.sort();
        return keys;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TestVYIniFormat::Values TestVYIniFormat::valueTable()
{
    // Some rows guard against text being read back as something else. QSettings doubles a leading
    // "@" so that it does not start a typed value, and keeps a section really named General apart
    // from the [General] that holds the keys without a section. After a hex escape, a following
    // "a" or "9" would be read as one more digit. The literals are split for the same reason in
    // C++: unsplit, "\0" and "1" would be one octal escape. The NUL row passes its length, 4,
    // because the NUL would otherwise end the string.
    return {
        {"AF_uuid", "00112233-4455-6677-8899-aabbccddeeff"},
        {"AF_counter_example.trevanisashmoor.launcher", "2"},
        {"hosts/primary_cdn", "https://cdn.example/path?a=1&b=2"},
        {"empty", ""},
        {"blank at either end", " padded "},
        {"separators", "a;b,c=d"},
        {"quotes and backslashes", "say \"C:\\Games\\x\""},
        {"control characters", QString::fromUtf8("tab\there\nline\r\a\b\f\v")},
        {"escape then hex digits", QString::fromUtf8("\x01" "ab\x7f" "9z")},
        {"nul", QString::fromUtf16(u"a\0" "1b", 4)},
        {"at sign", "@home"},
        {"two at signs", "@@x"},
        {"typed look-alike", "@ByteArray(x)"},
        {"non-ASCII", QString::fromUtf8("caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 1")},
        {"a/b/c", "deeper key"},
        {"General/x", "a section named General"},
        {"key with space%", "odd key"},
        {QString::fromUtf8("\xc3\xa9/\xe4\xb8\xad"), "non-ASCII key"},
    };
}

void TestVYIniFormat::valuesAreWrittenAsQSettingsWritesThem_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    for (const auto &value : valueTable())
        QTest::newRow(value.first.toUtf8().constData()) << value.first << value.second;
}

void TestVYIniFormat::valuesAreWrittenAsQSettingsWritesThem()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray theirs = writtenByQSettings({{key, value}});
    VYIniFormat ours;
    ours.setValue(key, value);
    // For the "separators" row both must write separators="a;b,c=d" under [General], quoted
    // because a bare ";" or "," has a meaning of its own.
    QCOMPARE(ours.toText(), theirs);
    QCOMPARE(VYIniFormat(theirs).value(key), value);
}

void TestVYIniFormat::aRecordOfManyKeysIsWrittenAsQSettingsWritesIt()
{
    const Values values = valueTable();
    const QByteArray theirs = writtenByQSettings(values);
    VYIniFormat ours;
    // Set in reverse, while QSettings got the table's order: equal bytes show that the order of
    // the calls does not decide the order of the keys in the text.
    for (auto value = values.crbegin(); value != values.crend(); ++value)
        ours.setValue(value->first, value->second);
    QCOMPARE(ours.toText(), theirs);
    const VYIniFormat read(theirs);
    for (const auto &value : values)
        QCOMPARE(read.value(value.first), value.second);
}

void TestVYIniFormat::handWrittenTextReadsAsQSettingsReadsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("absentKeys"); // keys QSettings does not find there
    QTest::newRow("comments and blanks")
        << QByteArray("; deployment\n\n[hosts]\n  primary_cdn = https://a.example/x?y=1&z=2  ; note\n"
                      "web_cdn=https://b.example/ ;\n;web_cdn=https://c.example\n")
        << QStringList{"hosts/;web_cdn", ";web_cdn"};
    QTest::newRow("line breaks of Windows") << QByteArray("[hosts]\r\nprimary_cdn=https://a.example\r\n\r\n"
                                                          "web_cdn=https://b.example\r\n")
                                            << QStringList();
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[hosts]\nprimary_cdn=https://caf\xC3\xA9.example\n")
                                     << QStringList();
    QTest::newRow("UTF-8 without a mark") << QByteArray("[hosts]\nname=caf\xC3\xA9\n") << QStringList();
    // The quote opened at s runs over the line break and closes after x, so "t=x" is part of the
    // value and a/t is no key.
    QTest::newRow("quoted") << QByteArray("[a]\nq=\"a;b,c\"\nr= \" padded \" \ns=\"open\nt=x\"\n")
                            << QStringList{"a/t"};
    // An unquoted comma makes a list, and QVariant turns a list of two into an empty string, so
    // our reader has to answer list and url with empty text too.
    QTest::newRow("lists") << QByteArray("[a]\nlist=a, b\nurl=https://x.example/?a=1,2\nend=a,\n") << QStringList();
    QTest::newRow("escapes") << QByteArray("[a]\ne=tab\\there\\x41\\101\\q\\x\nhex=\\x4e2dz\\x\n"
                                           "oct=\\1012\ntrail=a  \\\n")
                             << QStringList();
    // A backslash before a line break, "\n" or "\r\n", joins the next line to the value, so second
    // and third are no keys.
    QTest::newRow("continued lines") << QByteArray("[a]\nlong=first \\\n second\\\r\nthird\nnext=1\n")
                                     << QStringList{"a/second", "a/third"};
    // Keys under [General] are read without a prefix, hence General/g is absent, while [%General]
    // is the section really called General and gives General/i.
    QTest::newRow("section names")
        << QByteArray("top=0\n[General]\ng=1\n[general]\nh=2\n[%General]\ni=3\n[Sec]\nk=4\n[sec]\nk=5\n[ spaced ]\nl=6\n")
        << QStringList{"General/g", "general/h"};
    // "%2F" in the section and "\\" in the key both stand for "/", so the first key is a/b/c/d and
    // its raw spelling finds nothing.
    QTest::newRow("escaped keys") << QByteArray("[a%2Fb]\nc\\d=1\n%U4E2D=2\nspace key =3\n%zz=4\n%4=5\n")
                                  << QStringList{"a%2Fb/c\\d"};
    QTest::newRow("keys met twice") << QByteArray("[a]\nk=1\nk=2\n[b]\nx=1\n[a]\nk=3\n") << QStringList();
    QTest::newRow("typed values")
        << QByteArray("[t]\nb=@ByteArray(caf\xC3\xA9)\ns=@String(text)\ni=@Invalid()\nat=@@x\n"
                      "r=@Rect(1 2 3 4)\nplain=@other\nclosed=@other(x)\n")
        << QStringList();
    // Text after a closing bracket is not read as a key, so b exists neither alone nor under a.
    QTest::newRow("lines that are no key")
        << QByteArray("junk line\n[unclosed\nk=2\n[a]b=3\n[c] ; note\nd=4\n") << QStringList{"b", "a/b"};
    QTest::newRow("empty and blank values") << QByteArray("[a]\nempty=\nblank=   \nquoted=\"\"\n") << QStringList();
    QTest::newRow("equals in the value") << QByteArray("[a]\nurl=https://x.example/?a=b=c\n") << QStringList();
    // With no keys to list, the absent x is what gives the reading loop something to compare.
    QTest::newRow("empty") << QByteArray() << QStringList{"x"};
}

void TestVYIniFormat::handWrittenTextReadsAsQSettingsReadsIt()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, absentKeys);
    const QString path = fileWith(text);
    QVERIFY(!path.isEmpty());
    const QSettings theirs(path, QSettings::IniFormat);
    const VYIniFormat ours(text);
    // For an absent key QSettings gives an invalid value, whose text is empty, so our reader must
    // return an empty string there too.
    for (const QString &key : theirs.allKeys() + absentKeys)
        QVERIFY2(ours.value(key) == theirs.value(key).toString(), qPrintable(key));
    // Equal empty strings above could also come from a key with an empty value; this makes sure
    // the key is really not there.
    for (const QString &key : absentKeys)
        QVERIFY2(!theirs.contains(key), qPrintable(key));
}

// Rewritten with one value changed and one added, a record keeps every other value that
// QSettings reads by name, also the values of other types and the lists, and QSettings
// and our reader read it as QSettings read the original, whatever the original's keys and
// values were written like.
void TestVYIniFormat::aRewriteKeepsEveryOtherValue_data()
{
    QTest::addColumn<QByteArray>("text");
    // QSettings, given the same change, writes the same bytes; but a file that began
    // with a byte order mark it writes without one, its non-ASCII text unescaped.
    QTest::addColumn<bool>("writtenAsQSettingsWritesIt");
    const QString path = newPath();
    {
        // Typed values and a list go in through QSettings, so the rewrite meets the forms it uses
        // for them. "b,c" is one list entry whose comma must not split it.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("AF_uuid"), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
        settings.setValue(QStringLiteral("AF_counter_a"), 2);
        settings.setValue(QStringLiteral("bytes"), QByteArray("\x01\x02 bytes"));
        settings.setValue(QStringLiteral("list"), QStringList{"a", "b,c"});
        settings.setValue(QStringLiteral("other/size"), QSize(3, 4));
        settings.setValue(QStringLiteral("other/text"), QStringLiteral("x;y"));
        settings.setValue(QStringLiteral("zeta/deep/key"), QStringLiteral("deep"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTest::newRow("written by QSettings") << file.readAll() << true;
    QTest::newRow("hand-written") << QByteArray("\xEF\xBB\xBF; kept values\n[hosts]\nprimary_cdn = https://caf\xC3\xA9.example "
                                                "; note\n[General]\nAF_uuid=\"old\"\nlist=1, 2\n[z]\nq=\"a \\\"b\\\"\"\n")
                                  << false;
    // Each of these, written back as it stood, would run on into the keys after it
    // ("AF_..." sorts after "A").
    QTest::newRow("quote never closed") << QByteArray("[General]\nA=\"x\n") << true;
    QTest::newRow("backslash at the end of the file") << QByteArray("[General]\nA=x\\") << true;
    QTest::newRow("list") << QByteArray("[General]\nA= a , \"b,c\" ,d\\t , \"e\n") << true;
    QTest::newRow("escaped line breaks") << QByteArray("[General]\nA1=\"a\\\nb\"\nA2=c\\\r") << true;
    // Key and section names with a leading, trailing or doubled "\\" (a "/" in the key),
    // or none, name keys that QSettings lists but cannot reach by name.
    QTest::newRow("leading slash") << QByteArray("[General]\n\\AF_uuid=old\nk=1\n") << true;
    QTest::newRow("doubled slash") << QByteArray("[General]\nAF\\\\uuid=old\nk=1\n") << true;
    QTest::newRow("trailing slash") << QByteArray("[General]\nAF_uuid\\=old\nk=1\n") << true;
    QTest::newRow("empty section") << QByteArray("[]\nAF_uuid=old\nAF_counter_b=7\nk=1\n[General]\nk=2\n") << true;
    QTest::newRow("section of a slash") << QByteArray("[\\]\nAF_uuid=old\n[General]\nk=1\n") << true;
    QTest::newRow("section ending in a slash") << QByteArray("[AF_uuid\\]\nx=old\n[General]\nk=1\n") << true;
    // QSettings writes the one that sorts last, here the hidden key ("/-k" after "-k")
    // in the place of the one it read.
    QTest::newRow("hidden twin of a key sorting first") << QByteArray("[]\n-k=old\n[General]\n-k=kept\nk=1\n") << false;
    QTest::newRow("empty key") << QByteArray("[General]\n=old\n\\=old\nk=1\n") << true;
}

void TestVYIniFormat::aRewriteKeepsEveryOtherValue()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, writtenAsQSettingsWritesIt);
    const QString originalPath = fileWith(text);
    QVERIFY(!originalPath.isEmpty());
    const QByteArray written = rewrittenByUs(text);
    const QString oursPath = fileWith(written);
    QVERIFY(!oursPath.isEmpty());
    verifyOurValuesReadBack(written, oursPath);
    // A failed QCOMPARE in the helper returns only from the helper, so the row has to be ended
    // here.
    if (QTest::currentTestFailed())
        return;

    const QSettings original(originalPath, QSettings::IniFormat);
    const QSettings rewritten(oursPath, QSettings::IniFormat);
    QStringList expectedKeys = reachableKeys(original);
    for (const auto &value : ourValues())
        expectedKeys << value.first;
    // AF_uuid may be in the original already. For the "quote never closed" row the list becomes A,
    // AF_counter_b, AF_uuid.
    expectedKeys.removeDuplicates();
    expectedKeys.sort();
    QCOMPARE(reachableKeys(rewritten), expectedKeys);
    const VYIniFormat reread(written);
    for (const QString &key : reachableKeys(original)) {
        // This value was changed on purpose. AF_counter_b needs no such exception, as no row holds
        // it under a name that can be reached.
        if (key == QLatin1String("AF_uuid"))
            continue;
        // Compares QVariants, so a list or a size must keep its type as well as its text; our
        // reader gives text only and is compared as such.
        QVERIFY2(rewritten.value(key) == original.value(key), qPrintable(key));
        QVERIFY2(reread.value(key) == original.value(key).toString(), qPrintable(key));
    }
    // Has to come last: it rewrites the file that served as the original in the comparisons above.
    if (writtenAsQSettingsWritesIt)
        QCOMPARE(written, rewrittenByQSettings(originalPath));
}

QTEST_GUILESS_MAIN(TestVYIniFormat)
#include "tst_vyiniformat.moc"
