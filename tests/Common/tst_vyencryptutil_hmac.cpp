/*
 * Checks VYEncryptUtil::hmacSha256 in three ways: against published digests, against Qt's own HMAC
 * for empty input, and with lengths that must be refused. The function takes pointers with
 * separate lengths and returns the raw digest, so the tests can pass null and negative values
 * directly. An empty result stands for refusal.
 */
#include "Common/VYEncryptUtil.h"

#include <QMessageAuthenticationCode>
#include <QtTest>

class TstVYEncryptUtilHmac : public QObject
{
    Q_OBJECT

private slots:
    // RFC 4231, test cases 1, 2, 3, 4, 6 and 7 (case 5 is a truncated digest).
    void rfc4231Vectors_data()
    {
        // The key and data columns hold raw bytes, while the digest column holds lower-case hex,
        // the form that toHex gives.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("case 1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("case 3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                                << QByteArray("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("case 4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                                << QByteArray(50, '\xcd')
                                << QByteArray("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        // SHA-256 works on blocks of 64 bytes. A key of 131 bytes is first hashed to 32, a path
        // that the shorter keys above don't take.
        QTest::newRow("case 6, key longer than a block")
            << QByteArray(131, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
            << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("case 7, key and data longer than a block")
            << QByteArray(131, '\xaa')
            << QByteArray("This is a test using a larger than block-size key and a larger than block-size data. "
                          "The key needs to be hashed before being used by the HMAC algorithm.")
            << QByteArray("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }

    void rfc4231Vectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, digest);
        const QByteArray result = VYEncryptUtil::hmacSha256(key.constData(), key.size(), data.constData(), data.size());
        // The raw digest has 32 bytes, which become 64 hex digits in the comparison below.
        QCOMPARE(result.size(), 32);
        QCOMPARE(result.toHex(), digest);
    }

    void emptyKeyAndDataAreValidInputs()
    {
        const QByteArray data("{}");
        // A null pointer is valid as long as its length is 0. Mind the argument order: Qt's hash
        // takes the message first and the key second, the reverse of hmacSha256.
        QCOMPARE(VYEncryptUtil::hmacSha256(nullptr, 0, data.constData(), data.size()),
                 QMessageAuthenticationCode::hash(data, QByteArray(), QCryptographicHash::Sha256));
        const QByteArray key("key");
        QCOMPARE(VYEncryptUtil::hmacSha256(key.constData(), key.size(), nullptr, 0),
                 QMessageAuthenticationCode::hash(QByteArray(), key, QCryptographicHash::Sha256));
    }

    void invalidLengthsGiveNoDigest()
    {
        const QByteArray bytes("abc");
        // Refused in turn are a negative key length, a negative data length, and a null key that
        // claims 3 bytes. A real digest is never empty, so callers can tell the two apart.
        QVERIFY(VYEncryptUtil::hmacSha256(bytes.constData(), -1, bytes.constData(), 3).isEmpty());
        QVERIFY(VYEncryptUtil::hmacSha256(bytes.constData(), 3, bytes.constData(), -1).isEmpty());
        QVERIFY(VYEncryptUtil::hmacSha256(nullptr, 3, bytes.constData(), 3).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstVYEncryptUtilHmac)
#include "tst_vyencryptutil_hmac.moc"
