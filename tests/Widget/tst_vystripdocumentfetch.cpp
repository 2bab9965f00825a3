#include "Thread/VYRequestThread.h"
#include "Widget/VYStripDocumentFetch.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

#include <QtTest>

#include <memory>

namespace {
constexpr int kEventLimitMs = 30000;
}

// The strip's fetch with its real request thread (the other strip tests answer in its
// place).
class TstVYStripDocumentFetch : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    // A request still running when the strip goes away ends with it: its connection
    // closes then, not at the request's time-out (set far beyond the test).
    void requestEndsWithTheFetch()
    {
        VYTestHttpServer server;
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        server.addFile(QStringLiteral("/doc.json"), "{}");
        server.setBehaviour(QStringLiteral("/doc.json"), silent);
        VYRequestThread::s_defaultTimeoutMs = 10 * kEventLimitMs;
        VYStripDocumentFetch::s_firstFetchDelayMs = 0;
        const VYStripDocumentFetch::LogTexts texts{"doc", "succeed in getting doc", nullptr};

        auto fetch = std::make_unique<VYStripDocumentFetch>(
            [&server] { return server.url(QStringLiteral("/doc.json")); }, texts, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 1, kEventLimitMs);
        fetch.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, kEventLimitMs);
    }
};

QTEST_GUILESS_MAIN(TstVYStripDocumentFetch)
#include "tst_vystripdocumentfetch.moc"
