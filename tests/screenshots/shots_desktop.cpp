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
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/VYStripPictureLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QUrl>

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

const QString kDemoWww = QStringLiteral(VY_BIN_DIR "/democdn-content/www");

// The demo CDN's picture at address, copied into the image cache as name.
QString demoPicture(const QString &address, const QString &name)
{
    const QString folder = VYSystem::instance()->getImageDirectoryPath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(kDemoWww + QUrl(address).path(), path);
    return path;
}

// The demo's video entry of the social strip, with its pictures in the image cache.
VYSocialModel *demoVideoEntry(QObject *parent)
{
    QFile file(kDemoWww + QStringLiteral("/pcstarter/prod/game/V143/4/social/en.json"));
    const QByteArray document = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QJsonArray entries = QJsonDocument::fromJson(document).object().value(QLatin1String("social")).toArray();
    const QVariantMap entry = entries.at(1).toObject().toVariantMap();
    auto *model = new VYSocialModel(entry, parent);
    model->setLocalButtonPath(demoPicture(entry.value(QStringLiteral("buttonSrc")).toString(),
                                          QStringLiteral("shot_social_icon.png")));
    model->setLocalQrCodePath(demoPicture(entry.value(QStringLiteral("qrCodeSrc")).toString(),
                                          QStringLiteral("shot_social_code.png")));
    return model;
}

// The social strip's full pop-up (jump row, code picture, caption) under its icon.
QWidget *popupOnDesktop()
{
    QWidget *piece = desktop(QRect(100, 100, 320, 300));
    VYSocialModel *entry = demoVideoEntry(piece);
    auto *icon = new VYCircleImage(entry, piece);
    icon->setPictures(VYStripPictureLoader::decode(entry->getLocalButtonPath(), VYStripIcon::kIconSide),
                      VYStripPictureLoader::decode(entry->getLocalQrCodePath(), VYSocialCellWidget::kQrCodeSide));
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
