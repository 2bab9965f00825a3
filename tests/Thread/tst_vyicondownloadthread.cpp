/*
 * Checks the icon download threads by running real passes against a test HTTP server and comparing
 * the requests, the files in the image folder, the log and the reports with what is expected. A
 * typical test registers answers on the server, builds entries whose cache paths come from
 * VYIconCacheName, hands a pointer to their list to a thread and lets runPass() wait for the end
 * signal. The server and the image folder are shared by the tests, so init() clears the recorded
 * requests and the folder before each one. The entries in m_models are owned by the fixture and
 * must outlive the thread that reads them.
 */
#include "Common/VYMd5.h"
#include "File/VYIconCacheName.h"
#include "Model/VYIssueModel.h"
#include "Model/VYSocialModel.h"
#include "System/VYSystem.h"
#include "Thread/VYCommonThread.h"
#include "Thread/VYSoicalMediaThread.h"
#include "Report/VYTrackEventId.h"
#include "support/VYLogCapture.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Gives 32 lower-case hexadecimal digits. Tests that need the upper-case form convert it
// themselves.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Truncates an existing file and returns true only when every byte was accepted, so a short write
// fails the test's set-up instead of blurring its result.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that is missing or cannot be opened reads as empty, so comparing with non-empty content
// also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An issue entry whose cache path is named as the strip names it.
VYIssueModel *issueEntry(const QString &url, const QString &md5)
{
    // The caller takes ownership. The tests put the entry into m_models, which cleanup() empties.
    auto *model = new VYIssueModel(QVariantMap{{"switch", 1}, {"iconSrc", url}, {"iconMd5", md5},
                                               {"jumpUrl", ""}, {"tip", ""}, {"name", "n"}});
    QString path;
    // The result is not checked on purpose of the callers' needs: a refused MD5, such as an empty
    // one, leaves the path empty, and the entry then has no cache path.
    VYIconCacheName::cachePath(md5, url, &path);
    model->setLocalIconPath(path);
    return model;
}

// Runs one pass and waits for its end signal.
bool runPass(VYIconDownloadThread &thread, int timeoutMs = 20000)
{
    // The spy has to be connected before the thread starts, or a quick pass could signal unseen.
    QSignalSpy finished(&thread, &VYIconDownloadThread::downloadFinshed);
    thread.start();
    // The signal comes from a thread that is still running, so the last wait lets it finish before
    // the caller looks at files and counts. A timeout in either wait, or a second signal already
    // counted, makes the result false.
    return finished.wait(timeoutMs) && finished.count() == 1 && thread.wait(5000);
}
}

class TstVYIconDownloadThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    QString m_imageDir;
    // Owned here. The threads get a pointer to this list, so it must not change while a pass runs.
    QList<VYIssueModel *> m_models;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_server = std::make_unique<VYTestHttpServer>();
        QVERIFY(m_server->isListening());
        m_imageDir = VYSystem::instance()->getImageDirectoryPath();
        // An empty path has to stop the run here: QDir takes it for the current directory, and
        // init() deletes the folder with all it holds.
        QVERIFY(!m_imageDir.isEmpty());
        // A static value, so it holds for every thread in this program. The short pause lets an
        // entry use up all its tries well within the time runPass() allows.
        VYIconDownloadThread::s_retryPauseMs = 20;
    }

    // Runs before each test function and before each data row, so request counts start at zero and
    // no icon cached by an earlier row can spare a download.
    void init()
    {
        m_server->clearRequests();
        QDir(m_imageDir).removeRecursively();
        QVERIFY(QDir().mkpath(m_imageDir));
    }

    // Also runs after a failed check, which leaves the test function early, so the entries are
    // freed in that case too.
    void cleanup()
    {
        qDeleteAll(m_models);
        m_models.clear();
    }

    void cacheName_data()
    {
        const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");  // empty: no cache path
        QTest::newRow("plain") << md5 << "https://cdn.example/a/icon.png" << md5 + ".png";
        QTest::newRow("upper-case MD5 names the same file") << md5.toUpper() << "https://cdn.example/icon.png" << md5 + ".png";
        // The query is cut off before the suffix is taken, otherwise the name would end in
        // ".jpg?v=2".
        QTest::newRow("query") << md5 << "https://cdn.example/icon.jpg?v=2" << md5 + ".jpg";
        QTest::newRow("no dot") << md5 << "https://cdn.example/icon" << md5 + ".png";
        // Only the last part of the address may supply a suffix. Searching the whole address for
        // its last dot would find the one in the host and yield ".example/a/icon", with slashes in
        // it.
        QTest::newRow("dot in the host only") << md5 << "https://cdn.example/a/icon" << md5 + ".png";
        QTest::newRow("six-letter suffix") << md5 << "https://cdn.example/icon.abcdef" << md5 + ".png";
        QTest::newRow("suffix with a sign") << md5 << "https://cdn.example/icon.p-g" << md5 + ".png";
        // From here on the MD5 is at fault, not the address. It becomes the file name, so anything
        // but exactly 32 hexadecimal digits is refused, which keeps separators and dots out of the
        // path.
        QTest::newRow("parent folder") << "../x" << "https://cdn.example/icon.png" << "";
        QTest::newRow("climbs out") << "../../../.bashrc" << "https://cdn.example/icon.png" << "";
        QTest::newRow("sub folder") << "a/b" << "https://cdn.example/icon.png" << "";
        QTest::newRow("31 digits") << md5.left(31) << "https://cdn.example/icon.png" << "";
        QTest::newRow("33 digits") << md5 + "0" << "https://cdn.example/icon.png" << "";
        QTest::newRow("not hexadecimal") << QString(md5).replace(0, 1, "g") << "https://cdn.example/icon.png" << "";
        QTest::newRow("empty") << "" << "https://cdn.example/icon.png" << "";
    }

    void cacheName()
    {
        QFETCH(QString, md5);
        QFETCH(QString, url);
        QFETCH(QString, name);
        // Starts with a value so that a refusal is seen to clear the path, not merely to leave it
        // alone.
        QString path = QStringLiteral("old");
        QCOMPARE(VYIconCacheName::cachePath(md5, url, &path), !name.isEmpty());
        QCOMPARE(path, name.isEmpty() ? QString() : m_imageDir + QLatin1Char('/') + name);
    }

    // A file already cached with its MD5 costs no request; a wrong one is fetched
    // afresh (not appended to); an upper-case MD5 still matches the fetched file.
    void fetchesOnlyWhatIsMissingOrWrong()
    {
        const QByteArray good = "good icon bytes";
        const QByteArray fresh = "fresh icon bytes";
        const QByteArray upper = "upper icon bytes";
        m_server->addFile("/good.png", good);
        m_server->addFile("/wrong.png", fresh);
        m_server->addFile("/upper.png", upper);
        // The order matters, as the lines below address the entries by index: 0 is cached
        // correctly, 1 is cached with other content, 2 is not cached.
        m_models << issueEntry(m_server->url("/good.png"), md5Of(good))
                 << issueEntry(m_server->url("/wrong.png"), md5Of(fresh))
                 << issueEntry(m_server->url("/upper.png"), md5Of(upper).toUpper());
        QVERIFY(writeFile(m_models[0]->getLocalIconPath(), good));
        QVERIFY(writeFile(m_models[1]->getLocalIconPath(), "a stale partial file"));

        VYCommonThread thread(&m_models);
        QVERIFY(runPass(thread));
        QCOMPARE(m_server->requests("/good.png").size(), 0);
        QCOMPARE(m_server->requests("/wrong.png").size(), 1);
        // The stale file has 20 bytes and the fresh one 16. Appending would leave 36 bytes, and
        // writing over it without truncation would leave 4 old ones at the end.
        QCOMPARE(readFile(m_models[1]->getLocalIconPath()), fresh);
        QCOMPARE(m_server->requests("/upper.png").size(), 1);
        QCOMPARE(readFile(m_models[2]->getLocalIconPath()), upper);
    }

    // Items that keep failing no longer hold the pass: each is tried kMaxTries times,
    // items without an address or cache path are never tried, and the pass signals.
    void failingItemsEndThePass()
    {
        VYLogCapture log;
        m_server->addFile("/bad-md5.png", "not what the document says");
        // One entry for each way to fail: nothing is registered under the address, the content
        // does not match its MD5, there is no MD5 and so no cache path, and there is no address.
        m_models << issueEntry(m_server->url("/missing.png"), md5Of("x"))
                 << issueEntry(m_server->url("/bad-md5.png"), md5Of("y"))
                 << issueEntry(m_server->url("/no-md5.png"), QString())
                 << issueEntry(QString(), md5Of("z"));
        VYCommonThread thread(&m_models);
        QVERIFY(runPass(thread));
        QCOMPARE(m_server->requests("/missing.png").size(), VYIconDownloadThread::kMaxTries);
        QCOMPARE(m_server->requests("/bad-md5.png").size(), VYIconDownloadThread::kMaxTries);
        QCOMPARE(m_server->requests("/no-md5.png").size(), 0);
        // The body did arrive here, so this shows that content with the wrong MD5 does not stay
        // under the cache name.
        QVERIFY(!QFileInfo::exists(m_models[1]->getLocalIconPath()));
        QVERIFY(log.contains("url empty"));
        QVERIFY(log.contains("end download Common res"));
    }

    // An image whose answer never ends is stopped at the cap, its file removed and
    // given up at once, reported once; an error page that never ends is cut and
    // counts as the failure it is (tried again, at most kMaxTries times). The other
    // images and the end of the pass come all the same. Both strips share the rule.
    void endlessBodyStoppedAtTheCap_data()
    {
        QTest::addColumn<bool>("social");
        // Only 404 changes what is expected: kMaxTries requests and no report. The rows with 0
        // expect a single request and a single report.
        QTest::addColumn<int>("status");
        QTest::newRow("issue icons") << false << 0;
        QTest::newRow("social buttons") << true << 0;
        QTest::newRow("an error page that never ends") << false << 404;
    }

    void endlessBodyStoppedAtTheCap()
    {
        QFETCH(bool, social);
        QFETCH(int, status);
        // Bounds the disk should the cap ever be lost.
        VYFileSizeLimit disk(64 * 1024 * 1024);
        VYTrackCapture track;
        VYTestHttpServer::Behaviour endless;
        endless.endless = true;
        endless.status = status;
        m_server->setBehaviour("/endless.png", endless);
        const QByteArray good = "good icon bytes";
        m_server->addFile("/good.png", good);
        const QString endlessUrl = m_server->url("/endless.png");
        const QString goodUrl = m_server->url("/good.png");
        const QString endlessMd5 = md5Of("never sent");

        std::unique_ptr<VYIconDownloadThread> thread;
        QString endlessPath;
        QString goodPath;
        // The endless address comes in the button and the good one in the QR code, so the good
        // file can only appear if the pass goes on after giving up the button.
        VYSocialModel socialModel(QVariantMap{{"switch", 1}, {"buttonSrc", endlessUrl}, {"buttonMd5", endlessMd5},
                                              {"qrCodeSrc", goodUrl}, {"qrCodeMd5", md5Of(good)}});
        const QList<VYSocialModel *> socialModels{&socialModel};
        if (social) {
            // issueEntry() sets the path for issue entries only, so the social model gets its two
            // paths here.
            QVERIFY(VYIconCacheName::cachePath(endlessMd5, endlessUrl, &endlessPath));
            QVERIFY(VYIconCacheName::cachePath(md5Of(good), goodUrl, &goodPath));
            socialModel.setLocalButtonPath(endlessPath);
            socialModel.setLocalQrCodePath(goodPath);
            thread = std::make_unique<VYSoicalMediaThread>(&socialModels);
        } else {
            m_models << issueEntry(endlessUrl, endlessMd5) << issueEntry(goodUrl, md5Of(good));
            endlessPath = m_models[0]->getLocalIconPath();
            goodPath = m_models[1]->getLocalIconPath();
            thread = std::make_unique<VYCommonThread>(&m_models);
        }
        QVERIFY(runPass(*thread, 60000));

        QVERIFY(!QFileInfo::exists(endlessPath));
        QCOMPARE(readFile(goodPath), good);
        const QList<QJsonObject> reports = track.events(VYTrackEventId::ServerError);
        if (status == 404) {
            QCOMPARE(m_server->requests("/endless.png").size(), VYIconDownloadThread::kMaxTries);
            QVERIFY(reports.isEmpty());
            return;
        }
        // An oversized body is not tried again, unlike the error page above. The cap in the
        // message, 4194304 bytes, is 4 MiB, a sixteenth of the disk limit set above, so the cap is
        // reached first.
        QCOMPARE(m_server->requests("/endless.png").size(), 1);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().value("msg").toString(),
                 QStringLiteral("icon larger than 4194304 bytes, given up: ") + endlessUrl);
    }

    // A hostile MD5 can neither read, write nor delete a file outside the image folder.
    void hostileNameTouchesNothingOutside()
    {
        const QString outside = m_roots->root() + QStringLiteral("/victim.txt");
        QVERIFY(writeFile(outside, "keep me"));
        m_server->addFile("/icon.png", "payload");
        // Climbs seven folders and then names the file by its full path. Used as a file name
        // inside the image folder, it could lead to victim.txt.
        const QString hostile = QStringLiteral("../../../../../../..") + outside;
        auto *model = new VYIssueModel(QVariantMap{{"switch", 1}, {"iconSrc", m_server->url("/icon.png")},
                                                   {"iconMd5", hostile}});
        // Even a path set by hand is only used through the thread's own rules.
        model->setLocalIconPath(QString());
        m_models << model;
        VYCommonThread thread(&m_models);
        QVERIFY(runPass(thread));
        QCOMPARE(readFile(outside), QByteArray("keep me"));
        // The address is valid and served, so a count of zero shows that the entry is dropped
        // before any transfer, not after a failed one.
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(QDir(m_imageDir).entryList(QDir::Files), QStringList());
    }

    // A social entry without a QR code yields no transfer for it.
    void socialEntryWithoutQrCode()
    {
        // Has to exist before the thread does, because the line with the sizes is checked before
        // the pass starts and so is logged during construction.
        VYLogCapture log;
        const QByteArray button = "button";
        m_server->addFile("/button.png", button);
        const QString url = m_server->url("/button.png");
        VYSocialModel model(QVariantMap{{"switch", 1}, {"buttonSrc", url}, {"buttonMd5", md5Of(button)},
                                        {"qrCodeSrc", ""}, {"qrCodeMd5", ""}});
        QString path;
        QVERIFY(VYIconCacheName::cachePath(model.buttonMd5, url, &path));
        model.setLocalButtonPath(path);
        const QList<VYSocialModel *> models{&model};
        VYSoicalMediaThread thread(&models);
        // One entry counts as two addresses, button and QR code, even though the second is empty.
        // The empty one is passed over later, during the pass.
        QVERIFY(log.contains("SocialData Size:1, Url Size:2"));
        QVERIFY(runPass(thread));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(readFile(path), button);
        QVERIFY(log.contains("SocialMedia url empty"));
        QVERIFY(log.contains("end download social res"));
    }

    // Destroying the thread during a transfer that never answers ends it promptly.
    void destructorEndsAStalledTransfer()
    {
        VYTestHttpServer::Behaviour silent;
        silent.silent = true;
        m_server->setBehaviour("/silent.png", silent);
        m_models << issueEntry(m_server->url("/silent.png"), md5Of("s"));
        auto thread = std::make_unique<VYCommonThread>(&m_models);
        thread->start();
        // Waits until the request has reached the server. Destroying the thread earlier might only
        // test one that has not begun its transfer.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 10000);
        QElapsedTimer clock;
        clock.start();
        thread.reset();
        QVERIFY2(clock.elapsed() < 5000, "the destructor waited for the watchdog");
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TstVYIconDownloadThread)
#include "tst_vyicondownloadthread.moc"
