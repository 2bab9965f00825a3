#include "IPC/VYIPCManager.h"
#include "VYIPCTestSupport.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include "Common/VYLog.h"

#include <QtTest>
#include <memory>

using namespace vyipctest;

// No companion program in the application folder: the start fails, no heartbeat runs,
// yet records still go to the companion's queue.
class TstVYIPCNoStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_capture = std::make_unique<VYLogCapture>();
        QVERIFY(writeReportSettings(m_roots->applicationDir(), QStringLiteral("http://127.0.0.1:9/track")));
    }

    void failedStartLeavesRecordsQueuedAndSendsNoHeartbeat()
    {
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "early");
        VYIPCManager::instance()->initExternalProcess();
        VYIPCManager::instance()->sendExternalMsg(1017, 0, "late");
        const QString path = companionIn(m_roots->applicationDir());
        QTRY_VERIFY(m_capture->contains(QStringLiteral("start external fail ") + path, VYLogError));
        QTest::qWait(1500);

        const QString externalQueue =
            QStringLiteral("VYIPCExternal") + VYIPCManager::instance()->getStarterQueueName().mid(12);
        const QList<Message> messages = drainQueue(externalQueue);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).type, 1017);
        QCOMPARE(messages.at(0).payload, QByteArray("early"));
        QCOMPARE(messages.at(1).payload, QByteArray("late"));
        for (const VYLogCapture::Line &line : m_capture->lines())
            QVERIFY2(!line.text.contains("restart ExternalProcess"), line.text.constData());
    }

private:
    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_capture;
};

QTEST_GUILESS_MAIN(TstVYIPCNoStart)
#include "tst_vyipcnostart.moc"
