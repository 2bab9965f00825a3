#include "Common/VYLog.h"
#include "support/VYTestRoots.h"

#include <QDirIterator>
#include <QtTest>

// A game id that is not a string leaves no cache path: the writer ends at once and
// the queue stops growing at its bound.
class TstVYLogNoCache : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_roots.cacheFolder()));
        QFile config(m_roots.cacheFolder() + QStringLiteral("/VYConfig.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"gameId": 5})");
    }

    void queueStopsAtItsBoundAndNothingIsWritten()
    {
        VY_LOG_I("first");
        QTRY_VERIFY(!VYLog::instance()->isRunning());
        QVERIFY(!VYLog::instance()->flush(100));
        for (int i = 0; i < 10100; ++i)
            VY_LOG_I("line %d", i);
        QCOMPARE(VYLog::instance()->pendingLineCount(), VYLog::kMaxQueuedLines + 1);

        QDirIterator files(m_roots.root(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!files.hasNext());
    }
};

QTEST_GUILESS_MAIN(TstVYLogNoCache)
#include "tst_vylognocache.moc"
