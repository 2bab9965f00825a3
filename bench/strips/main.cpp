// Builds the two strips of the top bar, 20 entries each, in the top bar on screen, the
// way the main window does: once the bar shows, the strips' documents are answered in
// place and every picture is in the image cache already (its MD5 matches, so nothing
// is fetched); then come the icon threads' passes, the pictures' decoding and the rows.
// Meanwhile a 1-ms timer on the GUI thread tells how long the thread was kept from it:
//
//   vybench_strips <icon side> <QR code side>
//
// Each issue icon, social button and QR code is a PNG of its own (no two alike) of
// that many pixels a side. It prints one line:
//
//   result <icon side> <QR side> <build ms> <longest stall ms> <GUI CPU in it, ms> <icons> <pictures shown>
//
// The stall is the longest gap between two ticks of the timer, less its 1 ms; the CPU
// the GUI thread spent in that gap (CLOCK_THREAD_CPUTIME_ID) tells work from waiting.
#include "System/VYSystem.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/SocialMedia/VYCircleImage.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYStripDocumentFetch.h"
#include "Widget/VYStripIcon.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
constexpr int kEntries = 20;
const QString kOrigin = QStringLiteral("http://127.0.0.1:1/strips/");

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// A disc of the entry's colour on a transparent square, as a strip button is drawn.
QImage button(int side, int entry)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(entry * 360 / (2 * kEntries), 160, 230));
    painter.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
    return image;
}

// A QR-code-like square: 29 x 29 modules of a pattern of the entry's own.
QImage qrCode(int side, int entry)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double module = side / 33.0;
    quint32 bits = 0x9E3779B9u + quint32(entry) * 7919u;
    for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 29; ++x) {
            bits = bits * 1664525u + 1013904223u;
            if (bits >> 31)
                painter.fillRect(QRectF((x + 2) * module, (y + 2) * module, module, module), Qt::black);
        }
    }
    return image;
}

// Writes the picture into the image cache under its MD5 and gives that MD5.
QString cachePicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    QFile file(VYSystem::instance()->getImageDirectoryPath() + QLatin1Char('/') + md5 + QStringLiteral(".png"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return md5;
}

struct Documents
{
    QString issue;
    QString social;
};

Documents writeDocuments(int iconSide, int qrSide)
{
    QDir().mkpath(VYSystem::instance()->getImageDirectoryPath());
    QJsonArray icons;
    QJsonArray social;
    for (int i = 0; i < kEntries; ++i) {
        const QString name = QString::number(i);
        icons.append(QJsonObject{{"switch", 1}, {"iconSrc", kOrigin + "issue" + name + ".png"},
                                 {"iconMd5", cachePicture(button(iconSide, i))},
                                 {"jumpUrl", "https://support.example/" + name}, {"tip", "Report a bug"},
                                 {"name", name}});
        social.append(QJsonObject{{"switch", 1}, {"buttonSrc", kOrigin + "button" + name + ".png"},
                                  {"buttonMd5", cachePicture(button(iconSide, kEntries + i))},
                                  {"jumpUrl", "https://video.example/" + name}, {"jumpText", "Watch"},
                                  {"qrCodeSrc", kOrigin + "qr" + name + ".png"},
                                  {"qrCodeMd5", cachePicture(qrCode(qrSide, i))},
                                  {"qrCodeText", "Scan to follow us"}, {"name", name}});
    }
    const auto text = [](const char *list, const QJsonArray &entries) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"switch", 1}, {list, entries}}).toJson());
    };
    return {text("icons", icons), text("social", social)};
}

Documents g_documents;
// The strips' requests, answered once the bar shows.
QList<std::function<void()>> g_pendingReplies;

// The longest time the GUI thread did not come back to a 1-ms timer.
class StallWatch : public QObject
{
public:
    double longestMs = 0;
    double longestCpuMs = 0;

    void start()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_lastMs = 0;
        m_lastCpuMs = threadCpuMs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

private:
    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs();
        const double stall = now - m_lastMs - m_timer.interval();
        if (stall > longestMs) {
            longestMs = stall;
            longestCpuMs = cpu - m_lastCpuMs;
        }
        m_lastMs = now;
        m_lastCpuMs = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastMs = 0;
    double m_lastCpuMs = 0;
};

int picturesShown(VYHomeTopBar &bar)
{
    int shown = 0;
    for (VYStripIcon *icon : bar.issueStrip()->stripIcons())
        shown += !icon->iconPicture().isNull();
    for (VYStripIcon *icon : bar.socialStrip()->stripIcons()) {
        shown += !icon->iconPicture().isNull();
        const QLabel *qr = static_cast<VYCircleImage *>(icon)->cell()->qrCodeLabel();
        shown += qr && !qr->pixmap(Qt::ReturnByValue).isNull();
    }
    return shown;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <icon side> <QR code side>\n", argv[0]);
        return 2;
    }
    const int iconSide = atoi(argv[1]);
    const int qrSide = atoi(argv[2]);
    g_documents = writeDocuments(iconSide, qrSide);
    VYStripDocumentFetch::s_firstFetchDelayMs = 0;
    VYStripDocumentFetch::setRequester([](const QString &url, const VYStripDocumentFetch::Reply &reply) {
        const QString document = url.contains(QStringLiteral("issueTracking")) ? g_documents.issue : g_documents.social;
        g_pendingReplies.append([reply, document] { reply(0, document); });
    });

    VYHomeTopBar bar;
    bar.resize(1280, VYHomeTopBar::kHeight);
    bar.show();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    if (g_pendingReplies.size() != 2) {
        std::fprintf(stderr, "the strips asked for %d documents, not 2\n", int(g_pendingReplies.size()));
        return 1;
    }

    StallWatch watch;
    QElapsedTimer build;
    build.start();
    watch.start();
    for (const std::function<void()> &reply : g_pendingReplies)
        QTimer::singleShot(0, &app, reply);

    double buildMs = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool built = bar.issueStrip()->stripIcons().size() == kEntries &&
                           bar.socialStrip()->stripIcons().size() == kEntries;
        if (built && buildMs < 0) {
            buildMs = build.nsecsElapsed() / 1e6;
            // Some more frames: the rows are laid out and painted.
            QTimer::singleShot(300, &app, &QCoreApplication::quit);
        }
    });
    poll.start(5);
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    app.exec();
    watch.stop();
    if (buildMs < 0) {
        std::fprintf(stderr, "the strips were not built within 120 s\n");
        return 1;
    }
    std::printf("result %d %d %.1f %.1f %.1f %d %d\n", iconSide, qrSide, buildMs, watch.longestMs, watch.longestCpuMs,
                bar.issueStrip()->stripIcons().size() + bar.socialStrip()->stripIcons().size(), picturesShown(bar));
    return 0;
}
