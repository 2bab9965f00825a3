/*
 * Runs VYGameFileHelper against real files under the roots held by VYTestRoots: version
 * comparison, MD5 check, cache path building and cached file size. QtTest calls the private slots
 * in declaration order and feeds each test the rows of the slot with the same name plus "_data".
 * The roots, the capture of tracking events and the sample content are made once in initTestCase
 * and shared by the later slots. The cache folder test has to come before the path and size tests,
 * because it needs a run in which that folder has not been made yet.
 */
#include "Common/VYLog.h"
#include "Game/VYGameFileHelper.h"
#include "System/VYAppInfo.h"
#include "System/VYSystem.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <limits>
#include <memory>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so the parent is made first. If that fails, the open below
    // fails too and the caller gets false. An existing file is truncated.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}

class TestVYGameFileHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Runs first: the cache folder is remembered once it could be made.
    void missingCacheFolderIsReported();

    void compareVersion_data();
    void compareVersion();
    void compareVersionLogsOnlyWhatItCompares();

    void checkFileMd5_data();
    void checkFileMd5();

    void cacheFilePath_data();
    void cacheFilePath();
    void cacheFileSize_data();
    void cacheFileSize();

private:
    // The path the helper is expected to use: application folder, then "G" and the app id, so an
    // id of 7 gives ".../G7". Needs m_roots, so call it only after initTestCase.
    QString cacheFolder() const
    {
        return m_roots->applicationDir() + QStringLiteral("/G") + QString::number(VYAppInfo::instance()->getAppId());
    }

    // Declared before m_tracks, so it is destroyed after it and the roots outlive the event
    // capture.
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
    QByteArray m_content;
    QString m_contentPath;
    QByteArray m_contentMd5;
};

void TestVYGameFileHelper::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
    m_content = QByteArray("game file content\n").repeated(1000);
    // toHex gives lower case digits, which the "upper case is no match" row relies on.
    m_contentMd5 = QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex();
    m_contentPath = m_roots->root() + QStringLiteral("/content.bin");
    QVERIFY(writeFile(m_contentPath, m_content));
}

void TestVYGameFileHelper::missingCacheFolderIsReported()
{
    // A plain file where the cache folder belongs keeps the folder from being made.
    QVERIFY(writeFile(cacheFolder(), QByteArray("x")));
    VYLogCapture capture;
    // Starts non-empty so that the isEmpty check proves the helper clears the output on failure.
    QString path = QStringLiteral("left over");
    QCOMPARE(VYGameFileHelper::getGameCacheFilePath(path, QStringLiteral("Bin/a.dll")), -1);
    QVERIFY(path.isEmpty());
    QCOMPARE(VYGameFileHelper::getGameFileCacheSize(QStringLiteral("Bin/a.dll")), qint64(0));
    // Two calls failed above, one for the path and one for the size, and each leaves one error
    // line and one tracking event.
    QCOMPARE(capture.count(QStringLiteral("game cache path is null"), VYLogError), 2);
    const QList<QJsonObject> reports = m_tracks->events(90001);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.first().value(QStringLiteral("msg")).toString(), QStringLiteral("game cache path is null"));
    QCOMPARE(reports.first().value(QStringLiteral("code")).toInt(), -1);
    // The blocking file has to go, or the later path and size tests could not get their folder.
    QVERIFY(QFile::remove(cacheFolder()));
}

void TestVYGameFileHelper::compareVersion_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dst");
    // 0 means equal, 1 that src is newer, 2 that dst is newer, and -1 that the input could not be
    // compared.
    QTest::addColumn<int>("result");

    QTest::newRow("numeric, not textual order") << "1.2" << "1.10" << 2;
    QTest::newRow("1.10 newer than 1.9") << "1.10" << "1.9" << 1;
    QTest::newRow("equal") << "1.0" << "1.0" << 0;
    QTest::newRow("leading zero") << "01.2" << "1.2" << 0;
    QTest::newRow("more parts in src") << "1.0.0" << "1.0" << 1;
    QTest::newRow("more parts in dst") << "1.0" << "1.0.0" << 2;
    // The number of parts is compared before any value: two parts against one gives 1, although 2
    // is greater than 1.
    QTest::newRow("more parts whatever the values") << "1.0" << "2" << 1;
    // Three parts against two is settled by the count, so "x" and "y" are never parsed. With equal
    // counts, as in the next row, a bad part gives -1.
    QTest::newRow("more parts, not numbers") << "1.x.y" << "1.0" << 1;
    QTest::newRow("src part no number") << "1.a" << "1.0" << -1;
    QTest::newRow("dst part no number") << "1.0" << "1.a" << -1;
    QTest::newRow("empty inner part") << "1..2" << "1.0.2" << -1;
    // The trailing dot adds an empty third part, so the count is 3 against 2.
    QTest::newRow("empty last part counts") << "1.2." << "1.2" << 1;
    // Emptiness is tested before the part count; otherwise one empty part against two would give
    // 2.
    QTest::newRow("empty src") << "" << "1.0" << -1;
    QTest::newRow("empty dst") << "1.0" << "" << -1;
    QTest::newRow("null dst") << "1.0" << QString() << -1;
    QTest::newRow("unsigned 32-bit values") << "3000000000.1" << "5.1" << 1;
    QTest::newRow("largest part") << "4294967295" << "4294967294" << 1;
    // 4294967295 is the largest unsigned 32-bit value, so this part is one too large and fails to
    // parse.
    QTest::newRow("part beyond 32 bits") << "4294967296.0" << "1.0" << -1;
    QTest::newRow("first difference decides") << "2.0.0.1" << "1.9.9.9" << 1;
    QTest::newRow("four equal parts") << "1.4.2.0" << "1.4.2.0" << 0;
}

void TestVYGameFileHelper::compareVersion()
{
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QFETCH(int, result);
    QCOMPARE(VYGameFileHelper::instance()->compareVersion(src, dst), result);
}

void TestVYGameFileHelper::compareVersionLogsOnlyWhatItCompares()
{
    VYLogCapture capture;
    QCOMPARE(VYGameFileHelper::compareVersion(QString(), QStringLiteral("1.0")), -1);
    QCOMPARE(VYGameFileHelper::compareVersion(QStringLiteral("1.0"), QString()), -1);
    // An empty or null side is turned down before the log line with the part counts is written.
    QVERIFY(capture.lines().isEmpty());

    QCOMPARE(VYGameFileHelper::compareVersion(QStringLiteral("1.2.3"), QStringLiteral("1.2")), 1);
    QVERIFY(capture.contains(QStringLiteral("src:1.2.3,size=3,dst:1.2,size=2"), VYLogInfo));
}

void TestVYGameFileHelper::checkFileMd5_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("mismatchLogged");

    const QString right = QString::fromLatin1(m_contentMd5);
    const QString wrong = QStringLiteral("00000000000000000000000000000000");
    QTest::newRow("right digest") << m_contentPath << right << true << false;
    QTest::newRow("upper case is no match") << m_contentPath << right.toUpper() << false << true;
    QTest::newRow("wrong digest") << m_contentPath << wrong << false << true;
    // 31 of the 32 digits: the whole text has to match, not just its start.
    QTest::newRow("prefix of the digest") << m_contentPath << right.left(31) << false << true;
    // An empty digest, an empty path or a missing file fails without a comparison, so no mismatch
    // is logged.
    QTest::newRow("empty digest") << m_contentPath << QString() << false << false;
    QTest::newRow("empty path") << QString() << right << false << false;
    QTest::newRow("missing file") << m_roots->root() + QStringLiteral("/missing.bin") << right << false << false;
}

void TestVYGameFileHelper::checkFileMd5()
{
    QFETCH(QString, path);
    QFETCH(QString, md5);
    QFETCH(bool, result);
    QFETCH(bool, mismatchLogged);

    VYLogCapture capture;
    // The second argument is the largest qint64 in every row, so only path and digest decide the
    // result.
    QCOMPARE(VYGameFileHelper::checkFileMd5(path, std::numeric_limits<qint64>::max(), md5), result);
    // The given digest comes first, the computed one second.
    const QString mismatch = QStringLiteral("%1 != %2").arg(md5, QString::fromLatin1(m_contentMd5));
    QCOMPARE(capture.contains(mismatch, VYLogInfo), mismatchLogged);
    if (!mismatchLogged)
        QVERIFY(capture.lines().isEmpty());
}

void TestVYGameFileHelper::cacheFilePath_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("relative"); // empty: refused

    QTest::newRow("relative path") << "Bin/a.dll" << "Bin/a.dll";
    QTest::newRow("leading separator") << "/Bin/a.dll" << "Bin/a.dll";
    QTest::newRow("doubled separator") << "Bin//a.dll" << "Bin/a.dll";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only a separator") << "/" << "";
    QTest::newRow("parent folder") << "../outside.dll" << "";
    QTest::newRow("parent after separator") << "/Bin/../../outside.dll" << "";
    // A "." part is refused even though this path would stay inside the folder; the helper does
    // not normalize it.
    QTest::newRow("current folder") << "Bin/./a.dll" << "";
    QTest::newRow("drive") << "C:/a.dll" << "";
    QTest::newRow("backslash") << "Bin\\a.dll" << "";
}

void TestVYGameFileHelper::cacheFilePath()
{
    QFETCH(QString, dest);
    QFETCH(QString, relative);

    QString path = QStringLiteral("left over");
    const int result = VYGameFileHelper::getGameCacheFilePath(path, dest);
    if (relative.isEmpty()) {
        QCOMPARE(result, -1);
        // A refusal must also wipe the "left over" text, so a caller that ignores the result holds
        // no stale path.
        QVERIFY(path.isEmpty());
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(path, cacheFolder() + QLatin1Char('/') + relative);
    }
}

void TestVYGameFileHelper::cacheFileSize_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("openErrorLogged");

    QTest::newRow("cached file") << "Bin/a.dll" << qint64(1234) << false;
    QTest::newRow("leading separator finds the same file") << "/Bin/a.dll" << qint64(1234) << false;
    // A well-formed path without a file gets as far as the open and logs it; the refused paths
    // below stop earlier, with the same size of 0.
    QTest::newRow("missing file") << "Bin/missing.dll" << qint64(0) << true;
    QTest::newRow("empty dest") << "" << qint64(0) << false;
    QTest::newRow("unsafe dest") << "../content.bin" << qint64(0) << false;
}

void TestVYGameFileHelper::cacheFileSize()
{
    QFETCH(QString, dest);
    QFETCH(qint64, size);
    QFETCH(bool, openErrorLogged);

    // Written again for each row, so no row depends on another having run.
    QVERIFY(writeFile(cacheFolder() + QStringLiteral("/Bin/a.dll"), QByteArray(1234, 'a')));
    VYLogCapture capture;
    QCOMPARE(VYGameFileHelper::getGameFileCacheSize(dest), size);
    const QString openError = QStringLiteral("open file error:") + cacheFolder() + QStringLiteral("/Bin/missing.dll");
    QCOMPARE(capture.contains(openError, VYLogInfo), openErrorLogged);
}

QTEST_GUILESS_MAIN(TestVYGameFileHelper)
#include "tst_vygamefilehelper.moc"
