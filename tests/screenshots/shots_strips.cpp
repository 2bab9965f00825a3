// The top bar's strips in the main window (plain, an issue bubble, the simple and the
// full social pop-up), the same with the demo CDN's documents and pictures (an issue
// bubble, the QR card), and the settings dialog. The strips' documents are answered
// here and their pictures are already in the image cache: nothing is fetched.
#include "System/VYSystem.h"
#include "VYShotRegistry.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/IssueTracking/VYIssueCellWidget.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/Setting/VYSettingDialog.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/SocialMedia/VYSocialLabel.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYStripDocumentFetch.h"
#include "Widget/VYStripIcon.h"
#include "Widget/VYUIManager.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {
// The JSON text of both strips, in the form the requester hands it to them.
struct StripDocuments
{
    QString issue;
    QString social;
};
// Filled once by prepareDocuments; an empty issue text means that has not happened yet. It then
// stays unchanged, so g_served can be set back from it after a shot that served other documents.
StripDocuments g_documents;
// The documents the strips of the next window get.
StripDocuments g_served;
// Paths from the demo documents' addresses are appended to this as they are, with their leading
// slash.
const QString kDemoWww = QStringLiteral(VY_BIN_DIR "/democdn-content/www");
// Tips and jump texts wider than this are cut short in their pop-ups.
constexpr int kStripTextWidth = 98;

// Writes the picture into the image cache under its MD5 and gives that MD5.
QString cachePicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The hash is taken over the encoded PNG bytes, the same ones written to the file, so the
    // file's name matches its content. The MD5 is returned even when the file cannot be opened.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + md5 + QStringLiteral(".png"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return md5;
}

QImage disc(const QColor &colour, bool ring)
{
    QImage image(28, 28, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline: 4 wide around a circle from 3 to 25, it reaches from 1 to
    // 27 and stays inside the 28 pixel image. Without the ring the circle is filled and has no
    // outline.
    painter.setPen(ring ? QPen(colour, 4) : Qt::NoPen);
    painter.setBrush(ring ? Qt::NoBrush : QBrush(colour));
    painter.drawEllipse(QRectF(3, 3, 22, 22));
    return image;
}

// Draws something that looks like a QR code but encodes nothing. 29 cells of 4 pixels make 116,
// and a margin of 6 on both sides makes the 128 of the image.
QImage qrLike()
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int cell = 4;
    // A fixed start value gives the same pattern in each run, so the shots stay comparable. The
    // unsigned product wraps at 32 bits, and the top bit decides whether a cell is dark, because
    // the low bits of such a generator repeat after short periods.
    quint32 bits = 0x9E3779B9u;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x) {
            bits = bits * 1664525u + 1013904223u;
            if (bits >> 31)
                painter.fillRect(6 + x * cell, 6 + y * cell, cell, cell, QColor(11, 15, 20));
        }
    // The three corner marks are painted over the random cells, so they have to come last. Each is
    // 7 cells wide, in squares of 28, 20 and 12 pixels that leave rings one cell thick; the far
    // ones start at 6 + 22 * 4 = 94 and end at 122, where the cells end too.
    for (const QPoint &corner : {QPoint(6, 6), QPoint(94, 6), QPoint(6, 94)}) {
        painter.fillRect(QRect(corner, QSize(28, 28)), QColor(11, 15, 20));
        painter.fillRect(QRect(corner + QPoint(4, 4), QSize(20, 20)), Qt::white);
        painter.fillRect(QRect(corner + QPoint(8, 8), QSize(12, 12)), QColor(11, 15, 20));
    }
    return image;
}

// Builds the documents, caches their pictures and installs the requester, all on the first call
// only. It must run before a window is made, so that the window's strips ask this requester. Later
// calls return at once and leave g_served as it is.
void prepareDocuments()
{
    if (!g_documents.issue.isEmpty())
        return;
    const QString origin = QStringLiteral("http://127.0.0.1:1/strips/");
    QJsonArray icons;
    const struct { const char *name; const char *tip; QColor colour; bool ring; } issues[] = {
        {"bug", "Report a bug", QColor(0x5E, 0xD8, 0xE2), false},
        {"feedback", "Send us your feedback and ideas", QColor(0xFF, 0xC7, 0x5A), false},
        {"status", "Server status", QColor(0x7A, 0xAF, 0xFF), true},
    };
    // The MD5 in each entry is that of the picture just cached, which is how the strip finds it
    // without using iconSrc. The order of the entries counts, since the shots choose an icon by
    // its index.
    for (const auto &issue : issues)
        icons.append(QJsonObject{{"switch", 1}, {"iconSrc", origin + issue.name + QStringLiteral(".png")},
                                 {"iconMd5", cachePicture(disc(issue.colour, issue.ring))},
                                 {"jumpUrl", "https://www.trevanis-ashmoor.example/support"},
                                 {"tip", issue.tip}, {"name", issue.name}});
    g_documents.issue = QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"icons", icons}}).toJson());

    const QString qrMd5 = cachePicture(qrLike());
    QJsonArray social;
    // The first entry has no jump text and gives the simple pop-up, the second gives the full one;
    // the shots ask for them as index 0 and 1.
    const struct { const char *name; const char *jumpText; QColor colour; } media[] = {
        {"Discord", "", QColor(0x7A, 0x8C, 0xFF)},
        {"YouTube", "Watch the trailers", QColor(0xE8, 0x63, 0x6C)},
    };
    for (const auto &entry : media) {
        // True when the text has a first character. An empty jump text also leaves the three QR
        // fields empty.
        const bool full = *entry.jumpText;
        social.append(QJsonObject{{"switch", 1}, {"buttonSrc", origin + entry.name + QStringLiteral(".png")},
                                  {"buttonMd5", cachePicture(disc(entry.colour, false))},
                                  {"jumpUrl", "https://video.example/trevanis"}, {"jumpText", entry.jumpText},
                                  {"qrCodeSrc", full ? origin + QStringLiteral("qr.png") : QString()},
                                  {"qrCodeMd5", full ? qrMd5 : QString()},
                                  {"qrCodeText", full ? QStringLiteral("Scan to follow us") : QString()},
                                  {"name", entry.name}});
    }
    g_documents.social = QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"social", social}}).toJson());
    g_served = g_documents;

    // The delay and the requester are static, so they hold for each strip fetch made later in this
    // process.
    VYStripDocumentFetch::s_firstFetchDelayMs = 0;
    VYStripDocumentFetch::setRequester([](const QString &url, const VYStripDocumentFetch::Reply &reply) {
        // An address without "issueTracking" in it gets the social document.
        const QString document = url.contains(QStringLiteral("issueTracking")) ? g_served.issue : g_served.social;
        // The reply comes from the event loop, after the request call has returned. Both captures
        // are copies: the reply outlives the caller's reference, and a change of g_served in
        // between does not alter an answer already on its way.
        QTimer::singleShot(0, qApp, [reply, document] { reply(0, document); });
    });
}

// Gives empty bytes when the file cannot be opened. As JSON that parses to no entries, so the
// loops over the document then do nothing.
QByteArray readDemoFile(const QString &path)
{
    QFile file(kDemoWww + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies the demo CDN's picture at address into the image cache, under the MD5 its
// document gives, where the strips look for it.
void cacheDemoPicture(const QJsonObject &entry, const char *addressKey, const char *md5Key)
{
    const QString address = entry.value(QLatin1String(addressKey)).toString();
    const QString md5 = entry.value(QLatin1String(md5Key)).toString();
    // An entry may have no QR picture, and then has nothing to cache.
    if (address.isEmpty() || md5.isEmpty())
        return;
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + md5 + QStringLiteral(".png"));
    if (file.open(QIODevice::WriteOnly))
        file.write(readDemoFile(QUrl(address).path()));
}

// The strips' documents of the demo CDN as the build generated them, with their pictures
// in the image cache.
void serveDemoDocuments()
{
    // Has to come first: its first call sets g_served to the built-in documents and would
    // otherwise overwrite the demo ones assigned at the end.
    prepareDocuments();
    const QByteArray issue = readDemoFile(QStringLiteral("/pcstarter/prod/starter/4/V143/issueTracking/en.json"));
    const QByteArray social = readDemoFile(QStringLiteral("/pcstarter/prod/game/V143/4/social/en.json"));
    for (const QJsonValue icon : QJsonDocument::fromJson(issue).object().value(QLatin1String("icons")).toArray())
        cacheDemoPicture(icon.toObject(), "iconSrc", "iconMd5");
    for (const QJsonValue entry : QJsonDocument::fromJson(social).object().value(QLatin1String("social")).toArray()) {
        cacheDemoPicture(entry.toObject(), "buttonSrc", "buttonMd5");
        cacheDemoPicture(entry.toObject(), "qrCodeSrc", "qrCodeMd5");
    }
    g_served = {QString::fromUtf8(issue), QString::fromUtf8(social)};
}

// True when label shows text whole, within the width the strips allow.
bool showsWhole(QLabel *label, const QString &text)
{
    // Applies the style sheet's font now, because the width below is measured with the label's
    // font.
    label->ensurePolished();
    // A tool tip counts as a sign that the text was cut. A text 98 pixels wide passes and one of
    // 99 fails; an empty text fails too, so an entry missing from the document is not taken for a
    // good one.
    const bool whole = !text.isEmpty() && label->text() == text && label->toolTip().isEmpty() &&
                       QFontMetrics(label->font()).horizontalAdvance(text) <= kStripTextWidth;
    if (!whole)
        std::fprintf(stderr, "strip text \"%s\" does not show whole (shown \"%s\")\n", qPrintable(text),
                     qPrintable(label->text()));
    return whole;
}

// The main window once both strips show their icons; hover (when given) is entered.
QWidget *homeWithStrips(int socialIndex = -1, int issueIndex = -1, int socialCount = 2)
{
    prepareDocuments();
    auto *home = new VYHomeWidget;
    VYUIManager::instance()->setHomeWidget(nullptr);
    home->move(40, 40);
    home->show();
    VYIssueSetting *issues = home->getTopBar()->issueStrip();
    VYSocialMedia *social = home->getTopBar()->socialStrip();
    // The result is not used: if the icons do not come within ten seconds the shot goes on, and
    // the index checks below keep it from reaching for an icon that is not there. The built-in
    // documents give 2 social icons, the demo ones 3.
    QTest::qWaitFor([&] { return issues->stripIcons().size() == 3 && social->stripIcons().size() == socialCount; }, 10000);
    QTest::qWaitForWindowExposed(home, 5000);
    QTest::qWait(100);
    // An index of -1 means no icon of that strip. When both are given the social one wins, as it
    // is assigned last.
    VYStripIcon *icon = nullptr;
    if (issueIndex >= 0 && issueIndex < issues->stripIcons().size())
        icon = issues->stripIcons()[issueIndex];
    if (socialIndex >= 0 && socialIndex < social->stripIcons().size())
        icon = social->stripIcons()[socialIndex];
    if (icon) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(icon, &enter);
    }
    return home;
}

// The main window with the demo CDN's strips, the pop-up of one icon shown; null when a
// text of the pop-up does not show whole.
QWidget *demoStripPopup(int socialIndex, int issueIndex)
{
    serveDemoDocuments();
    // The cast holds because homeWithStrips returns the VYHomeWidget it made, only typed as
    // QWidget.
    auto *home = static_cast<VYHomeWidget *>(homeWithStrips(socialIndex, issueIndex, 3));
    // The documents list every entry with its icon, in the strips' order.
    const auto entryText = [](const QString &document, const char *list, int index, const char *key) {
        const QJsonArray entries = QJsonDocument::fromJson(document.toUtf8()).object().value(QLatin1String(list)).toArray();
        // An index past the end, or a missing key, gives an empty string, which showsWhole
        // refuses.
        return entries.at(index).toObject().value(QLatin1String(key)).toString();
    };
    VYHomeTopBar *bar = home->getTopBar();
    // Stays false when neither index names an icon present, so a strip that did not fill ends in
    // null as well.
    bool whole = false;
    if (issueIndex >= 0 && issueIndex < bar->issueStrip()->stripIcons().size()) {
        auto *bubble = static_cast<VYIssueCellWidget *>(bar->issueStrip()->stripIcons()[issueIndex]->popup());
        whole = showsWhole(bubble->textLabel(), entryText(g_served.issue, "icons", issueIndex, "tip"));
    }
    if (socialIndex >= 0 && socialIndex < bar->socialStrip()->stripIcons().size()) {
        auto *card = static_cast<VYSocialCellWidget *>(bar->socialStrip()->stripIcons()[socialIndex]->popup());
        QLabel *caption = card->captionLabel();
        // The order matters: the row and the QR label are checked for null before they are used.
        // The caption is measured against the width of its own label, not against kStripTextWidth.
        whole = card->jumpRow() && card->qrCodeLabel() && !card->qrCodeLabel()->pixmap(Qt::ReturnByValue).isNull() &&
                showsWhole(card->jumpRow()->textLabel(), entryText(g_served.social, "social", socialIndex, "jumpText")) &&
                caption && QFontMetrics(caption->font()).horizontalAdvance(caption->text()) <= caption->contentsRect().width();
        if (caption && !whole)
            std::fprintf(stderr, "QR card caption \"%s\": %d px on %d px\n", qPrintable(caption->text()),
                         QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->contentsRect().width());
    }
    // Done before either return, so that the next shot gets the built-in documents again.
    g_served = g_documents;
    if (!whole) {
        delete home;
        return nullptr;
    }
    return home;
}

// The arguments of homeWithStrips are the social index, then the issue index: (0) opens the simple
// social pop-up, (1) the full one, and (-1, 1) the bubble of the second issue icon.
const VYShotRegistrar registrar({
    {QStringLiteral("home_top_bar_strips"), {1280, 760}, [] { return homeWithStrips(); }},
    {QStringLiteral("home_issue_bubble"), {1280, 760}, [] { return homeWithStrips(-1, 1); }},
    {QStringLiteral("home_social_simple_popup"), {1280, 760}, [] { return homeWithStrips(0); }},
    {QStringLiteral("home_social_full_popup"), {1280, 760}, [] { return homeWithStrips(1); }},
    {QStringLiteral("home_demo_issue_bubble"), {1280, 760}, [] { return demoStripPopup(-1, 2); }},
    {QStringLiteral("home_demo_qr_card"), {1280, 760}, [] { return demoStripPopup(1, -1); }},
    {QStringLiteral("setting_dialog"), {600, 466},
     [] {
         auto *dialog = new VYSettingDialog;
         dialog->move(200, 150);
         dialog->show();
         return static_cast<QWidget *>(dialog);
     }},
});
}
