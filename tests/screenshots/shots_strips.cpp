// The top bar's strips in the main window (plain, an issue bubble, the simple and the
// full social pop-up) and the settings dialog. The strips' documents are answered
// here and their pictures are already in the image cache: nothing is fetched.
#include "System/VYSystem.h"
#include "VYShotRegistry.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/Setting/VYSettingDialog.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYStripDocumentFetch.h"
#include "Widget/VYStripIcon.h"
#include "Widget/VYUIManager.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {
QString g_issueDocument;
QString g_socialDocument;

// Writes the picture into the image cache under its MD5 and gives that MD5.
QString cachePicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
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
    painter.setPen(ring ? QPen(colour, 4) : Qt::NoPen);
    painter.setBrush(ring ? Qt::NoBrush : QBrush(colour));
    painter.drawEllipse(QRectF(3, 3, 22, 22));
    return image;
}

QImage qrLike()
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int cell = 4;
    quint32 bits = 0x9E3779B9u;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x) {
            bits = bits * 1664525u + 1013904223u;
            if (bits >> 31)
                painter.fillRect(6 + x * cell, 6 + y * cell, cell, cell, QColor(11, 15, 20));
        }
    for (const QPoint &corner : {QPoint(6, 6), QPoint(94, 6), QPoint(6, 94)}) {
        painter.fillRect(QRect(corner, QSize(28, 28)), QColor(11, 15, 20));
        painter.fillRect(QRect(corner + QPoint(4, 4), QSize(20, 20)), Qt::white);
        painter.fillRect(QRect(corner + QPoint(8, 8), QSize(12, 12)), QColor(11, 15, 20));
    }
    return image;
}

void prepareDocuments()
{
    if (!g_issueDocument.isEmpty())
        return;
    const QString origin = QStringLiteral("http://127.0.0.1:1/strips/");
    QJsonArray icons;
    const struct { const char *name; const char *tip; QColor colour; bool ring; } issues[] = {
        {"bug", "Report a bug", QColor(0x5E, 0xD8, 0xE2), false},
        {"feedback", "Send us your feedback and ideas", QColor(0xFF, 0xC7, 0x5A), false},
        {"status", "Server status", QColor(0x7A, 0xAF, 0xFF), true},
    };
    for (const auto &issue : issues)
        icons.append(QJsonObject{{"switch", 1}, {"iconSrc", origin + issue.name + QStringLiteral(".png")},
                                 {"iconMd5", cachePicture(disc(issue.colour, issue.ring))},
                                 {"jumpUrl", "https://www.trevanis-ashmoor.example/support"},
                                 {"tip", issue.tip}, {"name", issue.name}});
    g_issueDocument = QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"icons", icons}}).toJson());

    const QString qrMd5 = cachePicture(qrLike());
    QJsonArray social;
    const struct { const char *name; const char *jumpText; QColor colour; } media[] = {
        {"Discord", "", QColor(0x7A, 0x8C, 0xFF)},
        {"YouTube", "Watch the trailers", QColor(0xE8, 0x63, 0x6C)},
    };
    for (const auto &entry : media) {
        const bool full = *entry.jumpText;
        social.append(QJsonObject{{"switch", 1}, {"buttonSrc", origin + entry.name + QStringLiteral(".png")},
                                  {"buttonMd5", cachePicture(disc(entry.colour, false))},
                                  {"jumpUrl", "https://video.example/trevanis"}, {"jumpText", entry.jumpText},
                                  {"qrCodeSrc", full ? origin + QStringLiteral("qr.png") : QString()},
                                  {"qrCodeMd5", full ? qrMd5 : QString()},
                                  {"qrCodeText", full ? QStringLiteral("Scan to follow us") : QString()},
                                  {"name", entry.name}});
    }
    g_socialDocument = QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {"social", social}}).toJson());

    VYStripDocumentFetch::s_firstFetchDelayMs = 0;
    VYStripDocumentFetch::setRequester([](const QString &url, const VYStripDocumentFetch::Reply &reply) {
        const QString document = url.contains(QStringLiteral("issueTracking")) ? g_issueDocument : g_socialDocument;
        QTimer::singleShot(0, qApp, [reply, document] { reply(0, document); });
    });
}

// The main window once both strips show their icons; hover (when given) is entered.
QWidget *homeWithStrips(int socialIndex = -1, int issueIndex = -1)
{
    prepareDocuments();
    auto *home = new VYHomeWidget;
    VYUIManager::instance()->setHomeWidget(nullptr);
    home->move(40, 40);
    home->show();
    VYIssueSetting *issues = home->getTopBar()->issueStrip();
    VYSocialMedia *social = home->getTopBar()->socialStrip();
    QTest::qWaitFor([&] { return issues->stripIcons().size() == 3 && social->stripIcons().size() == 2; }, 10000);
    QTest::qWaitForWindowExposed(home, 5000);
    QTest::qWait(100);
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

const VYShotRegistrar registrar({
    {QStringLiteral("home_top_bar_strips"), {1280, 760}, [] { return homeWithStrips(); }},
    {QStringLiteral("home_issue_bubble"), {1280, 760}, [] { return homeWithStrips(-1, 1); }},
    {QStringLiteral("home_social_simple_popup"), {1280, 760}, [] { return homeWithStrips(0); }},
    {QStringLiteral("home_social_full_popup"), {1280, 760}, [] { return homeWithStrips(1); }},
    {QStringLiteral("setting_dialog"), {600, 466},
     [] {
         auto *dialog = new VYSettingDialog;
         dialog->move(200, 150);
         dialog->show();
         return static_cast<QWidget *>(dialog);
     }},
});
}
