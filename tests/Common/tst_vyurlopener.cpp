/*
 * Checks which links VYUrlOpener::openWebLink hands on and which it refuses, without opening a
 * browser: init() installs captureUrl as the handler, so an accepted link lands in g_opened. The
 * "opened" column decides both the expected return value and which branch of checks runs.
 */
#include "Common/VYUrlOpener.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QtTest>

namespace {
// File-wide because captureUrl is a free function with no test object to write to. init() empties
// it before each data row.
QList<QUrl> g_opened;

void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}
}

class TstVYUrlOpener : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    void init()
    {
        g_opened.clear();
        VYUrlOpener::setHandler(&captureUrl);
    }

    void cleanup() { VYUrlOpener::setHandler(nullptr); }

    void openWebLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: nothing is opened
        QTest::newRow("https") << "https://news.example.com/news/123" << "https://news.example.com/news/123";
        QTest::newRow("http with query") << "http://example.com/a?b=1#c" << "http://example.com/a?b=1#c";
        // QUrl puts scheme and host in lower case, so the opened address differs from the typed
        // one.
        QTest::newRow("scheme in capitals") << "HTTPS://Example.com/x" << "https://example.com/x";
        QTest::newRow("blanks around") << "  https://example.com/x  " << "https://example.com/x";
        QTest::newRow("blank inside, tolerant") << "https://example.com/a b" << "https://example.com/a%20b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("file host") << "file://host/share/x.exe" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme") << "steam://run/1" << "";
        QTest::newRow("ftp") << "ftp://example.com/x" << "";
        QTest::newRow("no scheme") << "www.example.com/x" << "";
        // The scheme is an accepted one here, so the missing host alone must cause the refusal.
        QTest::newRow("no host") << "http:///path" << "";
        QTest::newRow("bare path") << "/usr/bin/xterm" << "";
        // Ports end at 65535, so QUrl treats this address as invalid.
        QTest::newRow("invalid port") << "http://example.com:99999999/" << "";
    }

    void openWebLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        VYLogCapture log;
        const bool result = VYUrlOpener::openWebLink(link);
        QCOMPARE(result, !opened.isEmpty());
        if (opened.isEmpty()) {
            QVERIFY(g_opened.isEmpty());
            // The refusal is logged with the link exactly as it was passed in, before any trimming
            // or encoding.
            QVERIFY(log.contains(QStringLiteral("url unvalid:") + link));
        } else {
            QCOMPARE(g_opened.size(), 1);
            // FullyEncoded keeps a blank as %20 in the compared text.
            QCOMPARE(g_opened.first().toString(QUrl::FullyEncoded), opened);
            for (const VYLogCapture::Line &line : log.lines())
                QVERIFY(!line.text.contains("url unvalid:"));
        }
    }
};

QTEST_GUILESS_MAIN(TstVYUrlOpener)
#include "tst_vyurlopener.moc"
