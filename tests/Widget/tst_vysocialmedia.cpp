#include "Common/VYUrlOpener.h"
#include "Model/VYSocialModel.h"
#include "System/VYSystem.h"
#include "Thread/VYIconDownloadThread.h"
#include "Widget/SocialMedia/VYCircleImage.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/SocialMedia/VYSocialLabel.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYStripDocumentFetch.h"
#include "support/VYTestFiles.h"
#include "support/VYStripRequestScript.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {
constexpr int kMediaClick = 10041;
constexpr int kExeError = 90001;
QList<QUrl> g_opened;
void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

QByteArray pngBytes(int side)
{
    return vyPngBytes(QSize(side, side), qRgb(20, 20, 20));
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
}

class TstVYSocialMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;

    QJsonObject entry(const QString &name, const QString &jumpUrl, const QString &jumpText, bool qrCode,
                      bool qrMd5 = true)
    {
        const QByteArray button = pngBytes(28);
        const QByteArray qr = pngBytes(128);
        m_server->addFile("/button.png", button);
        m_server->addFile("/qr.png", qr);
        return QJsonObject{{"switch", 1},
                           {"buttonSrc", m_server->url("/button.png")},
                           {"buttonMd5", md5Of(button)},
                           {"jumpUrl", jumpUrl},
                           {"jumpText", jumpText},
                           {"qrCodeSrc", qrCode ? m_server->url("/qr.png") : QString()},
                           {"qrCodeMd5", qrCode && qrMd5 ? md5Of(qr) : QString()},
                           {"qrCodeText", qrCode ? QStringLiteral("Scan to follow") : QString()},
                           {"name", name}};
    }

    // A strip whose document holds entries, once its row is built.
    std::unique_ptr<VYSocialMedia> stripWith(const QJsonArray &entries)
    {
        const QString json =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"social", entries}}).toJson());
        VYStripRequestScript script(0, json);
        auto strip = std::make_unique<VYSocialMedia>(nullptr);
        if (!QTest::qWaitFor([&] { return strip->stripIcons().size() == entries.size(); }, 15000))
            return nullptr;
        strip->resize(300, 60);
        strip->show();
        return strip;
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_server = std::make_unique<VYTestHttpServer>();
        QFile ini(m_roots->applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[hosts]\nprimary_cdn=http://primary.invalid\nsecondary_cdn=http://secondary.invalid\n");
        ini.close();
        QVERIFY(QDir().mkpath(VYSystem::instance()->getImageDirectoryPath()));
        VYStripDocumentFetch::s_firstFetchDelayMs = 10;
        VYStripDocumentFetch::s_retryUnitMs = 10;
        VYIconDownloadThread::s_retryPauseMs = 10;
        VYUrlOpener::setHandler(&captureUrl);
    }

    void init() { g_opened.clear(); }

    void missingKeysAreReportedOneEach()
    {
        VYTrackCapture tracks;
        VYSocialMedia strip(nullptr);
        QCOMPARE(strip.handleSocialMediaInfo(R"({"switch":1,"social":[{}]})"), 0);
        QCOMPARE(strip.models().size(), 1);
        const QList<QJsonObject> reports = tracks.events(kExeError);
        QCOMPARE(reports.size(), 9);
        QCOMPARE(strip.handleSocialMediaInfo(R"({"switch":0,"social":[{}]})"), 0);
        QCOMPARE(strip.models().size(), 0);
        QCOMPARE(strip.handleSocialMediaInfo("not json"), -1);
    }

    // Three tries at the primary address, then three at the secondary, and so on.
    void addressesThreeTriesEach()
    {
        VYStripRequestScript script(7, QStringLiteral(R"({"switch":0})"));
        VYSocialMedia strip(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(script.callCount(), 8, 15000);
        QString hosts;
        for (const VYStripRequestScript::Call &call : script.calls()) {
            QVERIFY(call.url.endsWith("/social/en.json"));
            hosts += call.url.startsWith("http://primary.invalid/") ? 'P' : 'S';
        }
        QCOMPARE(hosts, QStringLiteral("PPPSSSPP"));
        QTest::qWait(100);
        QCOMPARE(script.callCount(), 8);
    }

    // The simple pop-up: a click on the icon opens the link once and sends one 10041
    // with the entry's name; an unsafe link opens nothing and sends nothing.
    void simplePopupClick()
    {
        std::unique_ptr<VYSocialMedia> strip =
            stripWith({entry("Discord", "https://discord.example/x", "", false),
                       entry("Evil", "file:///etc/passwd", "", false)});
        QVERIFY(strip);
        auto *icon = static_cast<VYCircleImage *>(strip->stripIcons()[0]);
        auto *evil = static_cast<VYCircleImage *>(strip->stripIcons()[1]);
        QVERIFY(icon->isSimple());
        QVERIFY(icon->cell()->textLabel());
        VYTrackCapture tracks;
        QTest::mouseClick(icon, Qt::LeftButton);
        QTest::mouseClick(evil, Qt::LeftButton);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl("https://discord.example/x")}));
        const QList<QJsonObject> clicks = tracks.events(kMediaClick);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0].value("media").toString(), QStringLiteral("Discord"));
        QCOMPARE(clicks[0].value("event_name").toString(), QStringLiteral("media_click"));
    }

    // The full pop-up: jump row only with text and link, QR code only with its MD5;
    // a click on the icon does nothing, one on the jump row opens and reports once.
    void fullPopups()
    {
        const QString longText = QStringLiteral("Follow us on every channel we have");
        std::unique_ptr<VYSocialMedia> strip =
            stripWith({entry("Video", "https://video.example/c", longText, true),
                       entry("NoLink", "", "Jump", true, false)});
        QVERIFY(strip);
        auto *full = static_cast<VYCircleImage *>(strip->stripIcons()[0]);
        auto *noLink = static_cast<VYCircleImage *>(strip->stripIcons()[1]);
        QVERIFY(!full->isSimple());
        QCOMPARE(full->cell()->width(), 172);
        QVERIFY(full->cell()->jumpRow());
        QCOMPARE(full->cell()->jumpRow()->textLabel()->toolTip(), longText);
        QVERIFY(full->cell()->qrCodeLabel() && full->cell()->qrCodeLabel()->pixmap());
        QCOMPARE(full->cell()->captionLabel()->text(), QStringLiteral("Scan to follow"));
        QVERIFY(!noLink->cell()->jumpRow());
        QVERIFY(!noLink->cell()->qrCodeLabel());

        VYTrackCapture tracks;
        QTest::mouseClick(full, Qt::LeftButton);
        QVERIFY(g_opened.isEmpty());
        full->cell()->show();
        QTest::mouseClick(full->cell()->jumpRow(), Qt::LeftButton);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl("https://video.example/c")}));
        const QList<QJsonObject> clicks = tracks.events(kMediaClick);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0].value("media").toString(), QStringLiteral("Video"));
    }
};

QTEST_MAIN(TstVYSocialMedia)
#include "tst_vysocialmedia.moc"
