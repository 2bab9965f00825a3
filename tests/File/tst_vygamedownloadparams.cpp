/*
 * Checks a small JSON record of key/value text through the shared VYGameDownloadParams instance:
 * return codes, out values, log lines and the file's exact bytes. The cases meet in that one file
 * in the cache folder, so init() deletes it before each of them. Between calls the cases read or
 * damage the file directly, which shows what an update, a read or a removal left on disk and not
 * just what the instance reports.
 */
#include "File/VYGameDownloadParams.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QtTest>

class TstVYGameDownloadParams : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

    QString path() const { return m_roots.cacheFolder() + QStringLiteral("/game_download_params.json"); }
    QByteArray contents() const
    {
        // A file that cannot be opened gives "<missing>", which equals none of the expected
        // records, while an empty file gives empty bytes.
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeContents(const QByteArray &bytes)
    {
        QFile file(path());
        // On failure QVERIFY returns from this helper alone; the calling case runs on, already
        // marked as failed.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init() { QFile::remove(path()); }

    void updateReadRemoveRoundTrip()
    {
        VYGameDownloadParams *params = VYGameDownloadParams::instance();
        QVERIFY(QDir().mkpath(m_roots.cacheFolder()));
        QCOMPARE(params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("5000")), 0);
        QCOMPARE(contents(), QByteArray("{\"downloadTime\":\"5000\"}"));

        QString value = QStringLiteral("unchanged");
        QCOMPARE(params->readParams(QStringLiteral("downloadTime"), value), 0);
        QCOMPARE(value, QStringLiteral("5000"));
        value = QStringLiteral("unchanged");
        // A missing key leaves the out value untouched, which only a value set beforehand can
        // show.
        QCOMPARE(params->readParams(QStringLiteral("other"), value), -1);
        QCOMPARE(value, QStringLiteral("unchanged"));
        QVERIFY(m_capture.contains(QStringLiteral("json not contains of other"), 1));

        QCOMPARE(params->removeParams(QStringLiteral("downloadTime")), 0);
        QCOMPARE(contents(), QByteArray("{}"));
        QCOMPARE(params->readParams(QString(), value), -1);
    }

    void removeWithoutFileCreatesNothing()
    {
        QCOMPARE(VYGameDownloadParams::instance()->removeParams(QStringLiteral("downloadTime")), -1);
        QVERIFY(!QFile::exists(path()));
    }

    void damagedFileIsDroppedByTheNextUpdate()
    {
        VYGameDownloadParams *params = VYGameDownloadParams::instance();
        writeContents("not json");
        QString value;
        QCOMPARE(params->readParams(QStringLiteral("downloadTime"), value), -1);
        QVERIFY(m_capture.contains(QStringLiteral("not type of json:") + path(), 1));
        QCOMPARE(contents(), QByteArray("not json"));
        // Reading left the damaged bytes alone. The first update removes them but fails, so its
        // "1" is lost and the second update starts from no file.
        QCOMPARE(params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("1")), -1);
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("2")), 0);
        QCOMPARE(contents(), QByteArray("{\"downloadTime\":\"2\"}"));
    }

    void numberValueReadsAsEmptyText()
    {
        writeContents("{\"downloadTime\": 12}");
        QString value = QStringLiteral("x");
        // The number counts as found, yet "x" is overwritten with empty text.
        QCOMPARE(VYGameDownloadParams::instance()->readParams(QStringLiteral("downloadTime"), value), 0);
        QCOMPARE(value, QString());
    }

    void failedWriteKeepsTheOldFile()
    {
        VYGameDownloadParams *params = VYGameDownloadParams::instance();
        QCOMPARE(params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("7")), 0);
        const QByteArray before = contents();

        int result = 0;
        {
            // The limit is the old record's 20 bytes; the new one needs 31, so its write cannot
            // finish.
            VYFileSizeLimit fullDisk(before.size());
            QVERIFY(fullDisk.isActive());
            result = params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("123456789012"));
        }

        QCOMPARE(result, -1);
        QCOMPARE(contents(), before);
    }
};

QTEST_GUILESS_MAIN(TstVYGameDownloadParams)
#include "tst_vygamedownloadparams.moc"
