/*
 * Runs the social strip from its JSON document to icons, pop-ups, clicks and reports. Most tests
 * go through stripWith(), which answers the strip's document request from a script while the
 * pictures come from a local HTTP server, and waits until there is an icon for each entry; others
 * hand a document or a model straight to the classes. Opened links are collected in g_opened and
 * sent reports in a VYTrackCapture, so a test can count what a click or a document caused. The
 * shared set-up in initTestCase() must run first, since it makes the server and shortens the
 * strip's waits.
 */
#include "Common/VYUrlOpener.h"
#include "Model/VYSocialModel.h"
#include "System/VYSystem.h"
#include "Thread/VYIconDownloadThread.h"
#include "Widget/SocialMedia/VYCircleImage.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/SocialMedia/VYSocialLabel.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYStripDocumentFetch.h"
#include "Model/VYStripEntryReader.h"
#include "Widget/VYElidedText.h"
#include "support/VYDecodeCount.h"
#include "support/VYPictureBomb.h"
#include "support/VYShownText.h"
#include "support/VYTestFiles.h"
#include "support/VYStripRequestScript.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {
// A click is reported under 10041, keys missing from an entry under 90001, and surplus entries and
// refused pictures under 90002. The tests filter by these codes, so reports of one kind do not
// disturb the count of another.
constexpr int kMediaClick = 10041;
constexpr int kExeError = 90001;
constexpr int kServerError = 90002;
// At file scope because the opener's handler is a plain function, with no object to write into.
QList<QUrl> g_opened;
void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

QByteArray pngBytes(int side)
{
    // The bytes depend on the side alone, so two calls with the same side give the same file and
    // the same MD5.
    return vyPngBytes(QSize(side, side), qRgb(20, 20, 20));
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// An entry with a full pop-up whose jump row and caption show these texts.
QVariantMap fullEntry(const QString &jumpText, const QString &caption)
{
    // Both MD5s are empty and the map goes straight into a model, so nothing is downloaded; the
    // jump row and the caption are made all the same, and their texts are what the test reads.
    return QVariantMap{{"switch", 1},        {"buttonSrc", "https://cdn.example/b.png"},
                       {"buttonMd5", ""},    {"jumpUrl", "https://social.example"},
                       {"jumpText", jumpText}, {"qrCodeSrc", "https://cdn.example/qr.png"},
                       {"qrCodeMd5", ""},    {"qrCodeText", caption},
                       {"name", "n"}};
}
}

class TstVYSocialMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    // Declared after the roots, so it is destroyed before them.
    std::unique_ptr<VYTestHttpServer> m_server;

    // Without qrCode all three QR fields are empty, which together with an empty jumpText gives
    // the simple pop-up. With qrCode but without qrMd5 the address stays and only the checksum is
    // missing, the case in which no QR label is made.
    QJsonObject entry(const QString &name, const QString &jumpUrl, const QString &jumpText, bool qrCode,
                      bool qrMd5 = true)
    {
        // Every call serves the same bytes under the same two paths, so several entries share one
        // button file and one QR file. picturesDecodedOffTheGuiThread() counts on this.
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
        // The number is how many requests fail before the document is given: 0 answers the first
        // one. The script is in place before the strip exists, so the strip's first request
        // already meets it.
        VYStripRequestScript script(0, json);
        auto strip = std::make_unique<VYSocialMedia>(nullptr);
        // The icons appear only after event loop turns for the request, the downloads and the
        // decoding, so the wait keeps the loop running. After 15 s without a full row the result
        // is null, which callers must check before they index the icons.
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
        // The roots come first because this path lies in them. Names under .invalid never resolve,
        // so a request that got past the script could not reach a real host; the two names also
        // let addressesThreeTriesEach() tell the addresses apart.
        QFile ini(m_roots->applicationDir() + QStringLiteral("/VYLauncher.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[hosts]\nprimary_cdn=http://primary.invalid\nsecondary_cdn=http://secondary.invalid\n");
        ini.close();
        QVERIFY(QDir().mkpath(VYSystem::instance()->getImageDirectoryPath()));
        // With 10 ms steps a run of several failed tries fits well inside the tests' 15 s limits.
        // These are statics and stay set for the whole run.
        VYStripDocumentFetch::s_firstFetchDelayMs = 10;
        VYStripDocumentFetch::s_retryUnitMs = 10;
        VYIconDownloadThread::s_retryPauseMs = 10;
        VYUrlOpener::setHandler(&captureUrl);
    }

    // Qt Test calls this before each test function, so a link opened by one test cannot satisfy or
    // spoil the check of the next.
    void init() { g_opened.clear(); }

    void missingKeysAreReportedOneEach()
    {
        VYTrackCapture tracks;
        VYSocialMedia strip(nullptr);
        // The empty entry lacks all nine keys that entry() writes, hence nine reports below. It is
        // still accepted: the result is 0 and a model is made for it.
        QCOMPARE(strip.handleSocialMediaInfo(R"({"switch":1,"social":[{}]})"), 0);
        QCOMPARE(strip.models().size(), 1);
        const QList<QJsonObject> reports = tracks.events(kExeError);
        QCOMPARE(reports.size(), 9);
        // A switched-off document is valid, so it returns 0, but it clears the model left by the
        // first one. Only text that cannot be parsed gives -1.
        QCOMPARE(strip.handleSocialMediaInfo(R"({"switch":0,"social":[{}]})"), 0);
        QCOMPARE(strip.models().size(), 0);
        QCOMPARE(strip.handleSocialMediaInfo("not json"), -1);
    }

    // Three tries at the primary address, then three at the secondary, and so on.
    void addressesThreeTriesEach()
    {
        // Seven failures, then the document: the eighth request is the last, made up of three
        // primary, three secondary and two primary tries.
        VYStripRequestScript script(7, QStringLiteral(R"({"switch":0})"));
        VYSocialMedia strip(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(script.callCount(), 8, 15000);
        QString hosts;
        for (const VYStripRequestScript::Call &call : script.calls()) {
            QVERIFY(call.url.endsWith("/social/en.json"));
            hosts += call.url.startsWith("http://primary.invalid/") ? 'P' : 'S';
        }
        QCOMPARE(hosts, QStringLiteral("PPPSSSPP"));
        // Ten times the retry unit, to give a ninth request time to show up if success did not end
        // the tries.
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
        // The strip hands out its icons as the base type, in the order of the entries, so index 0
        // is the first entry.
        auto *icon = static_cast<VYCircleImage *>(strip->stripIcons()[0]);
        auto *evil = static_cast<VYCircleImage *>(strip->stripIcons()[1]);
        QVERIFY(icon->isSimple());
        QVERIFY(icon->cell()->textLabel());
        VYTrackCapture tracks;
        // Both icons are clicked before anything is compared, so one link and one event in total
        // show that the https link went through and that the file: link caused neither.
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
        // The second entry has jump text without a link and a QR address without an MD5, so each
        // part lacks just one of the two things it needs.
        std::unique_ptr<VYSocialMedia> strip =
            stripWith({entry("Video", "https://video.example/c", longText, true),
                       entry("NoLink", "", "Jump", true, false)});
        QVERIFY(strip);
        auto *full = static_cast<VYCircleImage *>(strip->stripIcons()[0]);
        auto *noLink = static_cast<VYCircleImage *>(strip->stripIcons()[1]);
        QVERIFY(!full->isSimple());
        QCOMPARE(full->cell()->width(), 172);
        QVERIFY(full->cell()->jumpRow());
        // The row may shorten the text to its width; the tool tip has to keep all of it.
        QCOMPARE(vyToolTipShows(full->cell()->jumpRow()->textLabel()->toolTip()), longText);
        QVERIFY(full->cell()->qrCodeLabel() && !full->cell()->qrCodeLabel()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(full->cell()->captionLabel()->text(), QStringLiteral("Scan to follow"));
        QVERIFY(!noLink->cell()->jumpRow());
        QVERIFY(!noLink->cell()->qrCodeLabel());

        VYTrackCapture tracks;
        QTest::mouseClick(full, Qt::LeftButton);
        QVERIFY(g_opened.isEmpty());
        // Shown directly, with no hovering, so that the click lands on a visible jump row.
        full->cell()->show();
        QTest::mouseClick(full->cell()->jumpRow(), Qt::LeftButton);
        QCOMPARE(g_opened, (QList<QUrl>{QUrl("https://video.example/c")}));
        const QList<QJsonObject> clicks = tracks.events(kMediaClick);
        // Covers both clicks: the one on the icon added no event.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0].value("media").toString(), QStringLiteral("Video"));
    }

    // However many entries lack keys, each missing key is reported once per document;
    // entries past the limit are ignored, reported once.
    void documentBoundedAndReportedOnce()
    {
        QJsonArray entries;
        // 50 entries, 30 past the limit of 20. Each has only "switch", so eight of the nine keys
        // are missing; reported per entry that would be 160 reports for the 20 kept, not 8.
        for (int i = 0; i < VYStripEntryReader::kMaxEntries + 30; ++i)
            entries.append(QJsonObject{{"switch", 1}});
        VYTrackCapture tracks;
        VYSocialMedia strip(nullptr);
        QCOMPARE(strip.handleSocialMediaInfo(
                     QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"social", entries}}).toJson())),
                 0);
        QCOMPARE(strip.models().size(), VYStripEntryReader::kMaxEntries);
        QCOMPARE(tracks.events(kExeError).size(), 8);
        const QList<QJsonObject> limit = tracks.events(kServerError);
        QCOMPARE(limit.size(), 1);
        QCOMPARE(limit[0].value("msg").toString(),
                 QStringLiteral("strip data error, more than 20 entries in social, the rest ignored"));
    }

    // The row is built from pictures decoded off the GUI thread, each file once.
    void picturesDecodedOffTheGuiThread()
    {
        // Made before the strip, so that it counts from the first decode.
        VYDecodeCount decodes;
        std::unique_ptr<VYSocialMedia> strip =
            stripWith({entry("Video", "https://video.example/c", "Watch", true),
                       entry("Shop", "https://shop.example", "Buy", true)});
        QVERIFY(strip);
        for (VYStripIcon *icon : strip->stripIcons()) {
            QCOMPARE(icon->iconPicture().size(), QSize(VYStripIcon::kIconSide, VYStripIcon::kIconSide));
            const QLabel *qrCode = static_cast<VYCircleImage *>(icon)->cell()->qrCodeLabel();
            QCOMPARE(qrCode->pixmap(Qt::ReturnByValue).size(),
                     QSize(VYSocialCellWidget::kQrCodeSide, VYSocialCellWidget::kQrCodeSide));
        }
        QCOMPARE(decodes.onGuiThread(), 0);
        // Two entries with a button and a QR code each make four uses, but of only two files.
        QCOMPARE(decodes.decodes(), 2);
    }

    // A long row is made a few icons at a time, so that no turn of the event loop makes
    // them all: the call that starts it makes the first four, later turns the rest.
    void longRowMadeAFewIconsPerTurn()
    {
        // Never replies, so the strip's own request cannot bring in another document while the
        // test works with the one it passes by hand.
        VYStripDocumentFetch::setRequester([](const QString &, const VYStripDocumentFetch::Reply &) {});
        QJsonArray entries;
        for (int i = 0; i < VYStripEntryReader::kMaxEntries; ++i)
            entries.append(entry(QString::number(i), "https://video.example/c", "Watch", true));
        VYSocialMedia strip(nullptr);
        QCOMPARE(strip.handleSocialMediaInfo(
                     QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"social", entries}}).toJson())),
                 0);
        strip.buildSocialIcons();
        // No event loop turn lies between the call and this check, so these four are what the call
        // itself made. The QTRY below runs the loop, which adds the other 16.
        QCOMPARE(strip.stripIcons().size(), 4);
        QTRY_COMPARE(strip.stripIcons().size(), VYStripEntryReader::kMaxEntries);
        // The requester is static and would otherwise stay in force for later tests.
        VYStripDocumentFetch::setRequester(nullptr);
    }

    // A button or QR code that declares more than 1024 pixels a side (shown at 28 and
    // 128) is left out without being decoded, each file reported once, however many
    // icons show it.
    void largePicturesLeftOut()
    {
        const QByteArray button = vyPictureBombPng(2048);
        // Only the height is too large, and by one pixel, so either side alone must be enough for
        // a refusal.
        const QByteArray qrCode = vyPngBytes(QSize(16, 1025), qRgb(20, 20, 20));
        m_server->addFile("/large-button.png", button);
        m_server->addFile("/large-qr.png", qrCode);
        QJsonObject large = entry("Video", "https://video.example/c", "Watch", true);
        large["buttonSrc"] = m_server->url("/large-button.png");
        // The MD5s must match the files served, so that the size is the reason for leaving them
        // out and not a failed checksum.
        large["buttonMd5"] = md5Of(button);
        large["qrCodeSrc"] = m_server->url("/large-qr.png");
        large["qrCodeMd5"] = md5Of(qrCode);
        VYTrackCapture tracks;
        VYDecodeCount decodes;
        std::unique_ptr<VYSocialMedia> strip = stripWith({large, large});
        QVERIFY(strip);
        for (VYStripIcon *icon : strip->stripIcons()) {
            // The entry keeps its icon, and the QR label is still made because its MD5 is present;
            // only the pictures are empty.
            QVERIFY(icon->iconPicture().isNull());
            const QLabel *qrCodeLabel = static_cast<VYCircleImage *>(icon)->cell()->qrCodeLabel();
            QVERIFY(qrCodeLabel && qrCodeLabel->pixmap(Qt::ReturnByValue).isNull());
        }
        QCOMPARE(decodes.decodes(), 0);
        const QList<QJsonObject> reports = tracks.events(kServerError);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0].value("msg").toString(),
                 "picture refused, 2048x2048 is more than 1024 pixels a side: " + md5Of(button) + ".png");
        QCOMPARE(reports[1].value("msg").toString(),
                 "picture refused, 16x1025 is more than 1024 pixels a side: " + md5Of(qrCode) + ".png");
    }

    // Markup in the document shows as the characters it is: a caption cannot show a
    // local picture or lay out a table; a long text is cut before it is laid out.
    void remoteTextsShownLiterally()
    {
        const QString caption = QStringLiteral("<img src=\"file:///etc/hostname\"><table><tr><td>Scan</td></tr></table>");
        const QString jumpText = QStringLiteral("<b>Go</b>");
        const QString wideJumpText = QStringLiteral("<i>Follow us on every channel we have</i>");
        VYSocialModel markup(fullEntry(jumpText, caption));
        VYSocialModel wide(fullEntry(wideJumpText, QString(100000, QLatin1Char('w'))));
        // Owns both icons made with new below. It is declared after the models, so it and the
        // icons are destroyed first and no icon outlives the model it was given.
        QWidget strip;
        auto *markupIcon = new VYCircleImage(&markup, &strip);
        auto *wideIcon = new VYCircleImage(&wide, &strip);
        QCOMPARE(vyLabelShows(markupIcon->cell()->captionLabel()), caption);
        QCOMPARE(vyLabelShows(markupIcon->cell()->jumpRow()->textLabel()), jumpText);
        QLabel *wideJump = wideIcon->cell()->jumpRow()->textLabel();
        QCOMPARE(vyToolTipShows(wideJump->toolTip()), wideJumpText);
        // U+2026 is the ellipsis: the row shows a shortened text while its tool tip, checked
        // above, holds the full one.
        QVERIFY(vyLabelShows(wideJump).endsWith(QChar(0x2026)));
        // The caption is cut from 100000 characters to the limit, with no ellipsis added.
        QCOMPARE(wideIcon->cell()->captionLabel()->text(), QString(kMaxRemoteTextChars, QLatin1Char('w')));
    }
};

// Creates the QApplication that widgets need. The .moc include follows because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TstVYSocialMedia)
#include "tst_vysocialmedia.moc"
