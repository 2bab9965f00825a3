// Windows as a desktop shows them, grabbed from the X screen with what lies beneath:
// the toast with each of its English titles in the screen's corner, and a dialog and
// a strip pop-up over the desktop. Xvfb runs no compositing manager, so these show the
// translucent windows cut to their shape (a window grab would show the alpha the
// screen does not). The desktop is a plain window of its own colour: the X root of
// Xvfb is black and would hide black corners.
#include "Model/VYSocialModel.h"
#include "System/VYSystem.h"
#include "VYShotRegistry.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/AlertDlg/VYNotifyDlg.h"
#include "Widget/SocialMedia/VYCircleImage.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {
const QColor kDesktopColour(0x4A, 0x7A, 0x9C);

QString tr(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

// A piece of desktop at geometry, shown below the windows put on it; they go with it.
QWidget *desktop(const QRect &geometry)
{
    auto *piece = new QWidget(nullptr, Qt::FramelessWindowHint);
    piece->setAutoFillBackground(true);
    QPalette palette = piece->palette();
    palette.setColor(QPalette::Window, kDesktopColour);
    piece->setPalette(palette);
    piece->setGeometry(geometry);
    piece->show();
    if (!QTest::qWaitForWindowExposed(piece, 5000))
        qWarning("the desktop piece was never exposed");
    return piece;
}

void goesWith(QWidget *desktop, QWidget *window)
{
    QObject::connect(desktop, &QObject::destroyed, window, [window] { delete window; });
}

// The toast at the bottom right of the screen, on the desktop's corner around it.
QWidget *toast(const char *source)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget *corner = desktop(QRect(area.right() - 600 + 1, area.bottom() - 200 + 1, 600, 200));
    auto *notice = new VYNotifyDlg(tr("VYDownHomeWidget", source), QStringLiteral("Trevanis Ashmoor"));
    VYNotifyDlg::showDurationMs = 600000;   // no fading while the picture is taken
    notice->show();
    goesWith(corner, notice);
    return corner;
}

QWidget *dialogOnDesktop()
{
    QWidget *piece = desktop(QRect(100, 100, 640, 448));
    auto *alert = new VYCommonAlert(QString(), QString());
    alert->setContent(tr("VYHomeWidget", "游戏修复提示"),
                      tr("VYHomeWidget", "您确定要进行游戏客户端修复吗？确定修复后，将对您当前已安装的游戏目录进行扫描和修复，请耐心等待。"));
    alert->setCancelVisible(true);
    alert->move(150, 150);
    alert->show();
    goesWith(piece, alert);
    return piece;
}

QString savedPicture(const QString &name, const QImage &image)
{
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

QImage roundIcon()
{
    QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE8, 0x63, 0x6C));
    painter.drawEllipse(QRectF(3, 3, 22, 22));
    return image;
}

QImage codeCard()
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    quint32 bits = 0x2545F491u;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x) {
            bits = bits * 1664525u + 1013904223u;
            if (bits >> 31)
                painter.fillRect(6 + x * 4, 6 + y * 4, 4, 4, QColor(11, 15, 20));
        }
    return image;
}

// The social strip's full pop-up (jump row, code picture, caption) under its icon.
QWidget *popupOnDesktop()
{
    QWidget *piece = desktop(QRect(100, 100, 320, 300));
    auto *model = new VYSocialModel(
        QVariantMap{{QStringLiteral("switch"), 1}, {QStringLiteral("name"), QStringLiteral("YouTube")},
                    {QStringLiteral("jumpText"), QStringLiteral("Trailers")},
                    {QStringLiteral("jumpUrl"), QStringLiteral("https://video.example/trevanis")},
                    {QStringLiteral("qrCodeSrc"), QStringLiteral("https://cdn.example/qr.png")},
                    {QStringLiteral("qrCodeText"), QStringLiteral("Scan to follow us")}},
        piece);
    model->setLocalButtonPath(savedPicture(QStringLiteral("shot_social_icon.png"), roundIcon()));
    model->setLocalQrCodePath(savedPicture(QStringLiteral("shot_social_code.png"), codeCard()));
    auto *icon = new VYCircleImage(model, piece);
    icon->setGeometry(140, 16, 40, 40);
    icon->show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(icon, &enter);
    return piece;
}

const VYShotRegistrar registrar({
    {QStringLiteral("toast_game_installed"), {600, 200}, [] { return toast("游戏安装完成"); }},
    {QStringLiteral("toast_game_repair_completed"), {600, 200}, [] { return toast("游戏修复完成"); }},
    {QStringLiteral("toast_game_update_completed"), {600, 200}, [] { return toast("游戏更新完成"); }},
    {QStringLiteral("no_compositor_dialog"), {640, 448}, dialogOnDesktop},
    {QStringLiteral("no_compositor_popup"), {320, 300}, popupOnDesktop},
});
}
