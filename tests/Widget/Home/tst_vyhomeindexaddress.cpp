/*
 * Runs the home window against a list of index hosts in which a local server that answers with
 * errors alternates with a plain-http host elsewhere, and checks that the second is refused
 * without a request yet still uses up an attempt. The hosts reach the launcher through an ini
 * file, so it must be written before the window is created. The outcome is read from three places:
 * the requests the server saw, the captured log and the tracked events.
 */
#include "System/VYAppInfo.h"
#include "Widget/Home/VYHomeStartupChecks.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QFile>
#include <QtTest>

// The launcher index alternates between a local host and one reached over plain http
// that is not this machine.
namespace {
// The address lies in a block reserved for documentation, so no real machine answers there even if
// a request were sent.
const char *const kUntrustedHost = "http://192.0.2.1:9";

QString indexPath()
{
    return QStringLiteral("/pcstarter/prod/starter/%1/%2/index.json")
        .arg(VYAppInfo::instance()->getAppId())
        .arg(VYAppInfo::instance()->getGameId());
}
}

class TstVYHomeIndexAddress : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYTestHttpServer m_server;
    VYLogCapture m_log;
    VYTrackCapture m_tracks;

private slots:
    void initTestCase()
    {
        QFile ini(m_roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(QDir().mkpath(m_roots.applicationDir()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray local = m_server.url(QString()).toUtf8();
        // Primary and secondary differ in host, so taking the next address on each attempt
        // switches between the local server and the refused one.
        ini.write("[hosts]\nprimary_cdn=" + local + "\nsecondary_cdn=" + kUntrustedHost + "\nweb_cdn=" + local + "\n");
        ini.close();
        // With pauses that grow by one unit per retry, five retries wait 50 + 100 + 150 + 200 +
        // 250 = 750 ms, far below the ten-second limit used below.
        VYHomeStartupChecks::s_versionRetryUnitMs = 50;
    }

    void untrustedAddressIsRefusedAndCountsAsAFailure()
    {
        VYTestHttpServer::Behaviour failing;
        failing.status = 500;
        m_server.setBehaviour(indexPath(), failing);
        {
            VYHomeWidget home;
            QTRY_COMPARE_WITH_TIMEOUT(m_tracks.events(10042).size(), 1, 10000);
            // The first attempt counts as 0, so six attempts end at 5.
            QCOMPARE(home.getStartupChecks()->tryCount(), 5);
            VYUIManager::instance()->setHomeWidget(nullptr);
        }
        // Attempts 1, 3 and 5 reach the local host; 2, 4 and 6 are refused unasked.
        QCOMPARE(m_server.requests(indexPath()).size(), 3);
        const QString refusal = QStringLiteral("launcher index address refused, neither https nor loopback: %1%2")
                                    .arg(QLatin1String(kUntrustedHost), indexPath());
        QCOMPARE(m_log.count(refusal), 3);
        int refusalReports = 0;
        for (const QJsonObject &report : m_tracks.events(90001))
            refusalReports += report.value(QStringLiteral("msg")).toString() == refusal ? 1 : 0;
        QCOMPARE(refusalReports, 3);
        // A refusal is logged with code -1, where the local host's failures carry an HTTP status.
        // Attempts 2, 4 and 6 have the counts 1, 3 and 5.
        for (int tryCount : {1, 3, 5})
            QVERIFY(m_log.contains(QStringLiteral("failed to download RemoteVersion errCode:-1,tryCount:%1").arg(tryCount)));
        for (const VYLogCapture::Line &line : m_log.lines())
            QVERIFY2(!line.text.contains("exit VYRequestThread:http://192.0.2.1"), line.text.constData());
        // The sixth and last attempt is a refusal, so its text is the one that ends up in the
        // final report.
        QCOMPARE(m_tracks.events(10042).first().value(QStringLiteral("crash_switch_msg")).toString(),
                 QStringLiteral("selfUpdate failed:") + refusal);
    }
};

QTEST_MAIN(TstVYHomeIndexAddress)
#include "tst_vyhomeindexaddress.moc"
