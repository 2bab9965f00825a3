/*
 * Tests the preference store against a real file whose content is a JSON object, XORed with one
 * byte and then written as Base64. The expected bytes are worked out here instead of by the store,
 * so a changed format shows even if the store can still read what it writes. One store, one set of
 * roots and two captures serve the whole run. init() deletes the file and clears the captures, so
 * each test begins without a preference file.
 */
#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "File/VYFilePreference.h"
#include "Report/VYTrackEventId.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {
// XOR with the same byte undoes itself, so this one function serves both to scramble and to
// unscramble.
QByteArray xorWithPreferenceByte(const QByteArray &bytes)
{
    QByteArray result = bytes;
    for (char &c : result)
        c = char(c ^ VYEncryptUtil::kPreferenceScrambleByte);
    return result;
}

bool isPlainBase64(const QByteArray &bytes)
{
    // The $ also matches before a final line feed, so it is the length test that catches one: 24
    // characters plus a line feed make 25, which is no multiple of 4. Empty input passes both
    // tests.
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    return alphabet.match(QString::fromLatin1(bytes)).hasMatch() && bytes.size() % 4 == 0;
}
}

class TestVYFilePreference : public QObject
{
    Q_OBJECT

private:
    // Worked out on each call, because m_roots is null until initTestCase() has run.
    QString preferencePath() const { return m_roots->cacheFolder() + QStringLiteral("/vy_game_temp.bin"); }

    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference ask QFile::exists.
    QByteArray fileBytes() const
    {
        QFile file(preferencePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Decodes the file the long way round, without the store's own helpers.
    QByteArray fileDocument() const { return xorWithPreferenceByte(QByteArray::fromBase64(fileBytes())); }

    // A failed check in here marks the test as failed but returns from this helper only; the
    // calling test goes on.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(preferencePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    // Returns the value and passes the store's code out on request. An empty return alone does not
    // tell why there is no value, so tests compare the code as well.
    QString readKey(const QString &key, int *result = nullptr)
    {
        QString value;
        const int code = VYFilePreference::instance()->read(key, value);
        if (result)
            *result = code;
        return value;
    }

    // Members are destroyed in reverse order, so both captures go before the roots they were
    // created after.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_log;
    std::unique_ptr<VYTrackCapture> m_track;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_log = std::make_unique<VYLogCapture>();
        m_track = std::make_unique<VYTrackCapture>();
        // First use of the store, placed after the roots so that it is created with the temporary
        // folders in force.
        VYFilePreference::instance();
    }

    void init()
    {
        // This is what resets the store between tests. A store that answered from memory would
        // still find the keys of earlier tests, and missingFile() would fail.
        QFile::remove(preferencePath());
        m_log->clear();
        m_track->clear();
    }

    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // Covers the zero byte and the byte that equals the scramble byte and so turns into zero;
        // code that treated the data as a zero-terminated string would cut it short.
        QByteArray everyByte;
        for (int i = 0; i < 256; ++i)
            everyByte.append(char(i));
        QTest::newRow("compact json") << QByteArray("{\"exit\":\"false\"}");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("two bytes, padded") << QByteArray("ab");
        QTest::newRow("every byte value") << everyByte;
        QTest::newRow("utf-8 text") << QStringLiteral("{\"installDirPath\":\"/home/\u00e9l\u00e8ve/Spiele\"}").toUtf8();
    }

    void scrambleRoundTrip()
    {
        QFETCH(QByteArray, plain);
        // The old content shows whether the function replaces its output or appends to it.
        QByteArray scrambled("left over");
        QCOMPARE(VYEncryptUtil::scramblePreference(scrambled, plain), 0);
        QVERIFY(isPlainBase64(scrambled));
        QCOMPARE(scrambled, xorWithPreferenceByte(plain).toBase64());

        QByteArray back("left over");
        QCOMPARE(VYEncryptUtil::unscramblePreference(back, scrambled), 0);
        QCOMPARE(back, plain);

        // Line breaks and other characters outside the alphabet are skipped.
        QByteArray noisy = scrambled;
        noisy.insert(noisy.size() / 2, "\r\n*");
        QCOMPARE(VYEncryptUtil::unscramblePreference(back, noisy), 0);
        QCOMPARE(back, plain);
    }

    void scrambleRefusesEmptyInput()
    {
        QByteArray out("left over");
        QCOMPARE(VYEncryptUtil::scramblePreference(out, QByteArray()), -1);
        // The output is emptied even on refusal, so a caller that ignores the code does not go on
        // with old data.
        QVERIFY(out.isEmpty());
        out = "left over";
        QCOMPARE(VYEncryptUtil::unscramblePreference(out, QByteArray("")), -1);
        QVERIFY(out.isEmpty());
    }

    void firstUpdateWritesExactBytes()
    {
        QCOMPARE(VYFilePreference::instance()->update(QStringLiteral("exit"), QStringLiteral("false")), 0);
        const QByteArray bytes = fileBytes();
        // The document has 16 bytes, so the file must hold exactly 24 Base64 characters.
        QCOMPARE(bytes, xorWithPreferenceByte("{\"exit\":\"false\"}").toBase64());
        QVERIFY(isPlainBase64(bytes));   // no header, no line feed
        QVERIFY(m_log->contains(QStringLiteral("PreferenceData: {\"exit\":\"false\"}"), VYLogInfo));
        // Updating without an existing file is a normal start, so no event may be tracked.
        QVERIFY(m_track->records().isEmpty());
    }

    void updatesKeepOtherKeysAndRoundTrip()
    {
        VYFilePreference *store = VYFilePreference::instance();
        QCOMPARE(store->update(QStringLiteral("lanaguge"), QStringLiteral("English")), 0);
        QCOMPARE(store->update(QStringLiteral("exit"), QStringLiteral("true")), 0);
        QCOMPARE(store->update(QStringLiteral("installDirPath"), QStringLiteral("/games/Trevanis Ashmoor")), 0);
        QCOMPARE(store->update(QStringLiteral("exit"), QStringLiteral("false")), 0);
        // Keys appear in alphabetical order, as in a QJsonObject, and not in the order of the
        // updates. "exit" was written twice and appears once, with its last value.
        QCOMPARE(fileDocument(),
                 QByteArray("{\"exit\":\"false\",\"installDirPath\":\"/games/Trevanis Ashmoor\",\"lanaguge\":\"English\"}"));

        int result = -1;
        QCOMPARE(readKey(QStringLiteral("installDirPath"), &result), QStringLiteral("/games/Trevanis Ashmoor"));
        QCOMPARE(result, 0);
        // A key that was never stored and an empty key both give -1 and an empty value.
        QCOMPARE(readKey(QStringLiteral("currentVersion"), &result), QString());
        QCOMPARE(result, -1);
        QCOMPARE(readKey(QString(), &result), QString());
        QCOMPARE(result, -1);

        QByteArray document("stale");
        QCOMPARE(store->read(document), 0);
        QCOMPARE(document, fileDocument());
        QCOMPARE(store->update(QString(), QStringLiteral("x")), -1);
    }

    void nonStringValueIsUnreadableAndReplaced()
    {
        QByteArray scrambled;
        // Scrambled properly, so that the file itself is valid and only the type of one value, the
        // number 1, is unexpected.
        QCOMPARE(VYEncryptUtil::scramblePreference(scrambled, "{\"exit\":1,\"lanaguge\":\"English\"}"), 0);
        writeFile(scrambled);

        int result = 0;
        QCOMPARE(readKey(QStringLiteral("exit"), &result), QString());
        QCOMPARE(result, -1);
        // That line belongs to a document that cannot be parsed, as in the damaged-file test. A
        // value of the wrong type gives the same -1 but must not log it.
        QVERIFY(!m_log->contains(QStringLiteral("fail to read keyexit")));
        QCOMPARE(readKey(QStringLiteral("lanaguge"), &result), QStringLiteral("English"));

        QCOMPARE(VYFilePreference::instance()->update(QStringLiteral("exit"), QStringLiteral("true")), 0);
        QCOMPARE(fileDocument(), QByteArray("{\"exit\":\"true\",\"lanaguge\":\"English\"}"));
    }

    void damagedFileFailsOneUpdateThenStartsAfresh()
    {
        // Only the blanks lie outside the Base64 alphabet, and they are skipped. The 27 letters
        // therefore decode to 20 bytes, and it is reading those as JSON that has to fail.
        const QByteArray damaged("this is no preference file at all");
        writeFile(damaged);

        int result = 0;
        readKey(QStringLiteral("exit"), &result);
        QCOMPARE(result, -1);
        QVERIFY(m_log->contains(QStringLiteral("fail to read keyexit"), VYLogInfo));
        // Reading must not touch a damaged file; only an update removes it.
        QCOMPARE(fileBytes(), damaged);

        VYFilePreference *store = VYFilePreference::instance();
        // The update gives up its own value, deletes the file and reports the error. The next
        // update then finds no file and succeeds with a document that holds its key alone.
        QCOMPARE(store->update(QStringLiteral("exit"), QStringLiteral("true")), -1);
        QVERIFY(!QFile::exists(preferencePath()));
        const QList<QJsonObject> errors = m_track->events(VYTrackEventId::ExeError);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().value(QStringLiteral("msg")).toString(), QStringLiteral("update preferce data is unvalid"));
        QCOMPARE(errors.first().value(QStringLiteral("code")).toInt(), -1);
        QVERIFY(m_log->contains(QStringLiteral("update preferce data is unvalid"), VYLogError));

        QCOMPARE(store->update(QStringLiteral("lanaguge"), QStringLiteral("English")), 0);
        QCOMPARE(fileDocument(), QByteArray("{\"lanaguge\":\"English\"}"));
    }

    void emptyFileHoldsNoPreferences()
    {
        writeFile(QByteArray());
        VYFilePreference *store = VYFilePreference::instance();
        QByteArray document("stale");
        // Unscrambling refuses empty input with -1, yet the read as a whole succeeds with an empty
        // document. The -1 appears only in the log line checked below.
        QCOMPARE(store->read(document), 0);
        QVERIFY(document.isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("Decrypt:-1,PreferenceData: ")));

        int result = 0;
        readKey(QStringLiteral("exit"), &result);
        QCOMPARE(result, -1);

        // Unlike a damaged file, an empty one does not cost an update: the first one succeeds.
        QCOMPARE(store->update(QStringLiteral("exit"), QStringLiteral("true")), 0);
        QCOMPARE(fileDocument(), QByteArray("{\"exit\":\"true\"}"));
    }

    void missingFile()
    {
        VYFilePreference *store = VYFilePreference::instance();
        QByteArray document;
        // A missing file is a failed read, whereas an empty file gives 0.
        QCOMPARE(store->read(document), -1);
        QVERIFY(m_log->contains(QStringLiteral("fail to open:") + preferencePath()));
        // With nothing to delete the answer is -1; after the update below has created the file it
        // is 0.
        QCOMPARE(store->removeGameCachedFile(), -1);

        QCOMPARE(store->update(QStringLiteral("exit"), QStringLiteral("true")), 0);
        QCOMPARE(store->removeGameCachedFile(), 0);
        QVERIFY(!QFile::exists(preferencePath()));
        QVERIFY(m_log->contains(QStringLiteral("remove file:%1, bSuccess:1").arg(preferencePath())));
    }

    // A write that cannot complete (here: the file-size limit stands in for a full
    // disk) fails and leaves the stored preferences exactly as they were.
    void failedRewriteKeepsPreviousFile()
    {
        VYFilePreference *store = VYFilePreference::instance();
        QCOMPARE(store->update(QStringLiteral("installDirPath"), QStringLiteral("/games/Trevanis Ashmoor")), 0);
        QCOMPARE(store->update(QStringLiteral("currentVersion"), QStringLiteral("1.2.3.4")), 0);
        const QByteArray before = fileBytes();

        int result = 0;
        {
            // The limit equals the present file size, so a document longer by a value of 512
            // characters cannot be written in full, whichever file it goes to. The block ends
            // before the checks, so that they run without the limit.
            VYFileSizeLimit fullDisk(before.size());
            QVERIFY(fullDisk.isActive());
            result = store->update(QStringLiteral("lanaguge"), QString(512, QLatin1Char('x')));
        }

        QCOMPARE(result, -1);
        QCOMPARE(fileBytes(), before);
        QCOMPARE(readKey(QStringLiteral("installDirPath")), QStringLiteral("/games/Trevanis Ashmoor"));
        QCOMPARE(readKey(QStringLiteral("currentVersion")), QStringLiteral("1.2.3.4"));
        // The ? demands at least one more character, so the pattern finds temporary files named
        // after the preference file but not that file itself.
        const QStringList leftovers = QDir(m_roots->cacheFolder()).entryList({QStringLiteral("vy_game_temp.bin?*")});
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(','))));
    }

    // Each update has to carry the other thread's key over from the stored document. If two
    // updates overlapped unguarded, one could write back a document without the other's latest
    // value.
    void concurrentUpdatesOfDifferentKeysKeepBoth()
    {
        constexpr int kRounds = 200;
        std::atomic<int> failures{0};
        auto writer = [&failures](const QString &key, const QString &prefix) {
            for (int i = 0; i < kRounds; ++i) {
                // Counted instead of compared here, because a failed QCOMPARE would merely leave
                // the lambda and the thread would end early.
                if (VYFilePreference::instance()->update(key, prefix + QString::number(i)) != 0)
                    ++failures;
            }
        };
        std::unique_ptr<QThread> first(QThread::create(writer, QStringLiteral("installDirPath"), QStringLiteral("/games/")));
        std::unique_ptr<QThread> second(QThread::create(writer, QStringLiteral("currentVersion"), QStringLiteral("1.0.")));
        first->start();
        second->start();
        // Two writers blocking each other would show as a false result after 60 seconds.
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));

        QCOMPARE(failures.load(), 0);
        // Rounds run from 0 to 199, so 199 is the last value each thread wrote.
        QCOMPARE(readKey(QStringLiteral("installDirPath")), QStringLiteral("/games/199"));
        QCOMPARE(readKey(QStringLiteral("currentVersion")), QStringLiteral("1.0.199"));
    }
};

QTEST_MAIN(TestVYFilePreference)
#include "tst_vyfilepreference.moc"
