/*
 * Checks the strip of issue icons, from the JSON that describes it to the page a click opens. A
 * strip starts fetching by itself once built; a scripted request supplies the document and a local
 * server the pictures. Parsing makes a model for each entry up to a limit, and some of these
 * become VYIssueImage cells, each with a bubble for its tip. The delays are static settings
 * shortened once in initTestCase(), and opened addresses are collected in g_opened, which init()
 * empties before each test.
 */
#include "Common/VYUrlOpener.h"
#include "Model/VYIssueModel.h"
#include "System/VYSystem.h"
#include "Thread/VYIconDownloadThread.h"
#include "Widget/IssueTracking/VYIssueCellWidget.h"
#include "Widget/IssueTracking/VYIssueImage.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/VYStripDocumentFetch.h"
#include "Model/VYStripEntryReader.h"
#include "support/VYDecodeCount.h"
#include "support/VYShownText.h"
#include "support/VYTestFiles.h"
#include "support/VYLogCapture.h"
#include "support/VYStripRequestScript.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {
constexpr int kExeError = 90001;
// Widest tip, in pixels, that the elision test lets the bubble's label show.
constexpr int kTipWidth = 98;
QList<QUrl> g_opened;
void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

QByteArray pngBytes()
{
    return vyPngBytes(QSize(28, 28), qRgb(30, 180, 195));
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QJsonObject entry(int on, const QString &src, const QString &md5, const QString &jump, const QString &tip)
{
    return QJsonObject{{"switch", on}, {"iconSrc", src}, {"iconMd5", md5}, {"jumpUrl", jump}, {"tip", tip},
                       {"name", "n"}};
}

QString document(const QJsonArray &icons)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"icons", icons}}).toJson());
}

// Sent straight to the widget, so hovering does not depend on where the real cursor is.
void enter(QWidget *widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}
}

class TstVYIssueSetting : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_server = std::make_unique<VYTestHttpServer>();
        // Written before a strip is built, because its requests go to these hosts. Names under
        // .invalid are reserved and never resolve.
        QFile ini(m_roots->applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[hosts]\nprimary_cdn=http://primary.invalid\nsecondary_cdn=http://secondary.invalid\n");
        ini.close();
        QVERIFY(QDir().mkpath(VYSystem::instance()->getImageDirectoryPath()));
        VYStripDocumentFetch::s_firstFetchDelayMs = 10;
        // Retries wait a number of these units, so 2 units are 80 ms here.
        VYStripDocumentFetch::s_retryUnitMs = 40;
        VYIconDownloadThread::s_retryPauseMs = 10;
        VYUrlOpener::setHandler(&captureUrl);
    }

    void init() { g_opened.clear(); }

    // The result is 0 for a document that could be read, even if it shows nothing, and -1 for an
    // empty object, text that is not JSON or no text. The strip is on only if its switch is the
    // number 1; the text "1" does not count.
    void parse_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("models");
        QTest::addColumn<int>("reports");
        const QString full = document({entry(1, "http://h/a.png", md5Of("a"), "https://x", "t")});
        QTest::newRow("one full entry") << full << 0 << 1 << 0;
        QTest::newRow("switch 0") << R"({"switch":0,"icons":[{"switch":1}]})" << 0 << 0 << 0;
        QTest::newRow("switch absent") << R"({"icons":[{"switch":1}]})" << 0 << 0 << 0;
        QTest::newRow("switch as text") << R"({"switch":"1","icons":[{"switch":1}]})" << 0 << 0 << 0;
        QTest::newRow("icons not an array") << R"({"switch":1,"icons":{}})" << 0 << 0 << 0;
        QTest::newRow("empty object") << "{}" << -1 << 0 << 0;
        QTest::newRow("not JSON") << "<html>" << -1 << 0 << 0;
        QTest::newRow("empty") << "" << -1 << 0 << 0;
        // iconMd5, jumpUrl, tip and name are missing, which makes 4 reports. The switch of the
        // wrong type is not reported, and the entry still gets a model.
        QTest::newRow("one report per missing key") << R"({"switch":1,"icons":[{"switch":"1","iconSrc":"x"}]})" << 0
                                                    << 1 << 4;
        // One entry here plus kMaxEntries + 29 from the loop make kMaxEntries + 30. Each lacks the
        // same five keys, yet the total is 5 reports and not 5 for each entry.
        QString many = QStringLiteral(R"({"switch":1,"icons":[{"switch":1})");
        for (int i = 1; i < VYStripEntryReader::kMaxEntries + 30; ++i)
            many += QStringLiteral(R"(,{"switch":1})");
        many += QStringLiteral("]}");
        QTest::newRow("entries past the limit ignored, each missing key reported once")
            << many << 0 << VYStripEntryReader::kMaxEntries << 5;
        // All the keys are present, so the one report comes from the checksum. It is not a hex
        // digest and must not become part of a file path: the entry keeps its model but has no
        // local path.
        QTest::newRow("hostile MD5 reported, no path") << R"({"switch":1,"icons":[{"switch":1,"iconSrc":"x",
            "iconMd5":"../../../.bashrc","jumpUrl":"","tip":"","name":""}]})" << 0 << 1 << 1;
    }

    void parse()
    {
        QFETCH(QString, json);
        QFETCH(int, result);
        QFETCH(int, models);
        QFETCH(int, reports);
        VYTrackCapture tracks;
        VYIssueSetting strip(nullptr);
        QCOMPARE(strip.handleIssueSettingInfo(json), result);
        QCOMPARE(strip.models().size(), models);
        QCOMPARE(tracks.events(kExeError).size(), reports);
        for (VYIssueModel *model : strip.models()) {
            // In these rows only the digest of "a" is a well-formed checksum, so only its model
            // may have a local path.
            const bool named = model->iconMd5 == md5Of("a");
            QCOMPARE(model->getLocalIconPath().isEmpty(), !named);
        }
    }

    // Failed fetches come back after 2, 3, 4, 5, 2 units, alternating the two
    // addresses; the reply that arrives (even one that shows nothing) ends fetching.
    void retriesThenStops()
    {
        VYStripRequestScript script(5, QStringLiteral("{}"));
        std::unique_ptr<VYIssueSetting> strip;
        QList<int> scheduled;
        // strip is assigned below, but the first call comes from the event loop after the initial
        // delay, so the pointer is set by the time this runs.
        script.onCall = [&] { scheduled << strip->fetcher()->lastRetryDelayMs(); };
        strip = std::make_unique<VYIssueSetting>(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(script.callCount(), 6, 10000);
        const int unit = VYStripDocumentFetch::s_retryUnitMs;
        // Each call records the delay that led to it: 0 for the first, then 80, 120, 160, 200 and
        // 80 ms with a unit of 40.
        QCOMPARE(scheduled, (QList<int>{0, 2 * unit, 3 * unit, 4 * unit, 5 * unit, 2 * unit}));
        const QList<VYStripRequestScript::Call> calls = script.calls();
        for (int i = 1; i < calls.size(); ++i) {
            QVERIFY2(calls[i].atMs - calls[i - 1].atMs >= scheduled[i] - 2, qPrintable(QString::number(i)));
            QVERIFY(calls[i].url.startsWith(i % 2 ? "http://secondary.invalid/" : "http://primary.invalid/"));
            QVERIFY(calls[i].url.endsWith("/issueTracking/en.json"));
        }
        // The longest wait is 5 units, so 8 units leave time for an unwanted retry to show up.
        QTest::qWait(8 * unit);
        QCOMPARE(script.callCount(), 6);
        QVERIFY(strip->stripIcons().isEmpty());
    }

    // Only entries switched on and with a cache name get an icon, its picture decoded
    // off the GUI thread; one whose picture never arrived is an empty cell that still
    // shows its bubble and opens its page. Entering another icon hides the first
    // bubble; a click opens the page once.
    void rowBubblesAndClicks()
    {
        const QByteArray png = pngBytes();
        m_server->addFile("/shown.png", png);
        const QString longTip = QStringLiteral("A tip far too wide for the bubble of an icon");
        // Icons are expected for the first and the last entry. The second is switched off and the
        // third has no checksum, hence no cache name.
        const QString json = document({entry(1, m_server->url("/shown.png"), md5Of(png), "https://a.example/p", "Bugs"),
                                       entry(0, m_server->url("/off.png"), md5Of("off"), "https://b.example", "off"),
                                       entry(1, m_server->url("/nomd5.png"), "", "https://c.example", "none"),
                                       entry(1, m_server->url("/missing.png"), md5Of("m"), "javascript:alert(1)", longTip)});
        VYStripRequestScript script(0, json);
        // Counts from before the strip exists, so no decode is missed.
        VYDecodeCount decodes;
        VYIssueSetting strip(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(strip.stripIcons().size(), 2, 15000);
        strip.resize(200, 60);
        strip.show();
        auto *shown = static_cast<VYIssueImage *>(strip.stripIcons()[0]);
        auto *missing = static_cast<VYIssueImage *>(strip.stripIcons()[1]);
        QCOMPARE(shown->size(), QSize(54, 60));
        QCOMPARE(shown->iconPicture().size(), QSize(28, 28));
        QVERIFY(missing->iconPicture().isNull());
        QCOMPARE(decodes.onGuiThread(), 0);
        QCOMPARE(decodes.decodes(), 1);
        // models() keeps all four entries, so the missing picture is index 3 there but index 1
        // among the icons.
        QVERIFY(!QFileInfo::exists(strip.models()[3]->getLocalIconPath()));
        QCOMPARE(vyToolTipShows(missing->bubble()->textLabel()->toolTip()), longTip);
        QVERIFY(missing->bubble()->textLabel()->text().endsWith(QChar(0x2026)));

        enter(shown);
        QVERIFY(shown->bubble()->isVisible());
        enter(missing);
        QVERIFY(missing->bubble()->isVisible());
        QVERIFY(!shown->bubble()->isVisible());
        QVERIFY(!shown->isHovered());

        QTest::mouseClick(shown, Qt::LeftButton);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl("https://a.example/p")}));
        // Created after the first click, so it holds only what the second one logs. A javascript
        // address is logged and not opened, which leaves g_opened at one entry.
        VYLogCapture log;
        QTest::mouseClick(missing, Qt::LeftButton);
        QCOMPARE(g_opened.size(), 1);
        QVERIFY(log.contains("url unvalid:javascript:alert(1)"));
    }

    // A tip with markup shows as the characters it is, in the bubble and its tooltip.
    void tipShownLiterally()
    {
        const QString shortTip = QStringLiteral("<b>B</b>");
        const QString wideTip = QStringLiteral("<img src=\"file:///etc/hostname\">Report a bug you found in the game");
        VYIssueModel shortModel(QVariantMap{{"switch", 1}, {"tip", shortTip}});
        VYIssueModel wideModel(QVariantMap{{"switch", 1}, {"tip", wideTip}});
        // Declared after the models, so it is destroyed first and takes the icons built on them
        // along.
        QWidget strip;
        auto *shortIcon = new VYIssueImage(&shortModel, &strip);
        auto *wideIcon = new VYIssueImage(&wideModel, &strip);
        QCOMPARE(vyLabelShows(shortIcon->bubble()->textLabel()), shortTip);
        QLabel *wideLabel = wideIcon->bubble()->textLabel();
        QCOMPARE(vyToolTipShows(wideLabel->toolTip()), wideTip);
        // The label is elided, so it is compared with its own text and not with the whole tip.
        QCOMPARE(vyLabelShows(wideLabel), wideLabel->text());
        QVERIFY(wideLabel->text().startsWith(QStringLiteral("<img src=")));
    }

    // The tip's style sheet draws it bold: a tip that fits only in the regular face is elided.
    void tipElidedAtTheWidthItIsDrawn()
    {
        VYIssueModel probeModel(QVariantMap{{"switch", 1}, {"tip", QStringLiteral("M")}});
        QWidget strip;
        QLabel *probe = (new VYIssueImage(&probeModel, &strip))->bubble()->textLabel();
        // A style sheet's font reaches font() only once the label is polished; before that the
        // metrics could be those of the plain face.
        probe->ensurePolished();
        QFont regular = probe->font();
        regular.setBold(false);
        const QFontMetrics regularMetrics(regular), drawnMetrics(probe->font());
        QString tip = QStringLiteral("M");
        // Stops at the first tip wider than 98 pixels in bold. The check after it makes sure that
        // the same tip fits in the regular face; otherwise eliding would say nothing about which
        // face was measured.
        while (drawnMetrics.horizontalAdvance(tip) <= kTipWidth)
            tip += QLatin1Char('m');
        QVERIFY2(regularMetrics.horizontalAdvance(tip) <= kTipWidth, "the bold face is not wider here");

        VYIssueModel model(QVariantMap{{"switch", 1}, {"tip", tip}});
        QLabel *label = (new VYIssueImage(&model, &strip))->bubble()->textLabel();
        QVERIFY(label->text() != tip);
        QVERIFY(drawnMetrics.horizontalAdvance(label->text()) <= kTipWidth);
        QCOMPARE(vyToolTipShows(label->toolTip()), tip);
    }
};

QTEST_MAIN(TstVYIssueSetting)
#include "tst_vyissuesetting.moc"
