// The whole main window as a new user meets it: filled through its own start-up checks
// from the demo CDN served on 127.0.0.1 (news, banners, both strips, the animated
// background with its slogan), and with the optional launcher update it offers over it.
// Each runs in a process of its own, so every service starts pointed at the demo CDN.
#include "System/VYAppInfo.h"
#include "VYShotRegistry.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Home/VYNewsHomeWidget.h"
#include "Widget/Home/VYScrollView.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYUIManager.h"
#include "support/VYDemoCdn.h"
#include "support/VYModalAnswerer.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {
constexpr int kFillTimeoutMs = 60000;

void complain(const QString &problem)
{
    std::fprintf(stderr, "launcher shot: %s\n", qPrintable(problem));
}

// The hosts the demo CDN does not stand for (web sites, analytics, attribution) at a
// closed local port, so nothing leaves this machine.
bool closeOtherHosts(const VYTestRoots &roots)
{
    QFile ini(roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
    if (!ini.open(QIODevice::ReadWrite))
        return false;
    QByteArray text = ini.readAll();
    text.replace("[hosts]\n", "[hosts]\nofficial_site=http://127.0.0.1:1\nchinese_site=http://127.0.0.1:1\n");
    text += "[report]\nreceiver=http://127.0.0.1:1/\n[appsflyer]\nbase_url=http://127.0.0.1:1\n";
    return ini.seek(0) && ini.write(text) == text.size();
}

// Serves the demo CDN and points every host at it, before the window's services first
// read them; null when that fails.
VYDemoCdnRun *serveDemoCdn()
{
    auto run = std::make_unique<VYDemoCdnRun>();
    const QString error = run->prepare();
    if (!error.isEmpty()) {
        complain(error);
        return nullptr;
    }
    QFile::link(QStringLiteral(VY_BIN_DIR "/font"), run->roots.applicationDir() + QStringLiteral("/font"));
    if (!closeOtherHosts(run->roots)) {
        complain(QStringLiteral("cannot write VYLauncher.ini"));
        return nullptr;
    }
    const VYDeploySettings &hosts = VYAppInfo::instance()->deploySettings();
    if (hosts.primaryCdnHost != run->server.url(QString()) || hosts.shushuAddress != QLatin1String("http://127.0.0.1:1/")) {
        complain(QStringLiteral("the hosts are not all local (read before the demo CDN was served?)"));
        return nullptr;
    }
    return run.release();
}

bool filled(VYHomeWidget *home)
{
    VYHomeTopBar *bar = home->getTopBar();
    VYGameHomeWidget *news = home->getHomeMainWidget()->getGameHomeWidget();
    VYAnimateBgPlayer *animation = home->getAnimateBgPlayer();
    return bar->issueStrip()->stripIcons().size() == 3 && bar->socialStrip()->stripIcons().size() == 3 &&
           news->tabButtons().size() == 4 &&
           home->getHomeMainWidget()->getNewsHomeWidget()->scrollView()->pageCount() == 3 && animation->isOn() &&
           animation->isTimerActive() && !animation->currentPicture().isNull();
}

bool waitUntilFilled(VYHomeWidget *home)
{
    if (QTest::qWaitFor([home] { return filled(home); }, kFillTimeoutMs)) {
        QTest::qWait(600);   // the slogan, the strips' pictures and the first frames settle
        return true;
    }
    complain(QStringLiteral("the window did not fill from the demo CDN"));
    return false;
}

// The main window against the demo CDN, in the middle of the screen, where the update
// prompt opens too; the prompt gets answerer's answer. Null when the CDN is not served.
VYHomeWidget *centredHome(VYModalAnswerer *answerer)
{
    VYDemoCdnRun *run = serveDemoCdn();
    if (!run) {
        delete answerer;
        return nullptr;
    }
    auto *home = new VYHomeWidget;
    QObject::connect(home, &QObject::destroyed, [run, answerer] {
        delete answerer;
        delete run;
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    home->move(screen.center() - QPoint(VYHomeWidget::kWidth / 2, VYHomeWidget::kHeight / 2));
    home->show();
    return home;
}

// A still of a screen area, shown where it was taken.
QWidget *still(const QImage &image, const QPoint &at)
{
    auto *label = new QLabel;
    label->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setPixmap(QPixmap::fromImage(image));
    label->setFixedSize(image.size());
    label->move(at);
    label->show();
    return label;
}

// The window filled, the update prompt closed with its close button.
QWidget *launcherFull()
{
    auto *answerer = new VYModalAnswerer;
    answerer->answer(VYModalAnswerer::CloseButton);
    VYHomeWidget *home = centredHome(answerer);
    if (!home || !waitUntilFilled(home)) {
        delete home;
        return nullptr;
    }
    // The prompt is answered once it has come; the window stays as it is under it.
    if (!QTest::qWaitFor([answerer] { return answerer->pending() == 0; }, kFillTimeoutMs))
        complain(QStringLiteral("the update prompt did not come"));
    QTest::qWait(300);
    return home;
}

// The filled window with the optional update prompt over it. The prompt is modal
// (its own event loop), so the screen is taken from inside it, then the prompt closed;
// the shot is that still, where it was taken.
QWidget *launcherUpdatePrompt()
{
    auto *answerer = new VYModalAnswerer;
    VYHomeWidget *home = nullptr;
    QImage picture;
    QRect area;
    answerer->answerWith([&](QWidget *prompt) {
        if (waitUntilFilled(home)) {
            area = home->frameGeometry().united(prompt->frameGeometry());
            picture = home->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        }
        QAbstractButton *close = VYModalAnswerer::button(prompt, "closeButton");
        if (close)
            close->click();
    });
    home = centredHome(answerer);
    if (!home)
        return nullptr;
    if (!QTest::qWaitFor([answerer] { return answerer->pending() == 0; }, kFillTimeoutMs) || picture.isNull()) {
        complain(QStringLiteral("no update prompt over the filled window"));
        delete home;
        return nullptr;
    }
    QWidget *shot = still(picture, area.topLeft());
    QObject::connect(shot, &QObject::destroyed, home, &QObject::deleteLater);
    return shot;
}

const VYShotRegistrar registrar({
    {QStringLiteral("launcher_full"), {1280, 760}, launcherFull, false, true},
    {QStringLiteral("launcher_update_prompt"), {1280, 760}, launcherUpdatePrompt, false, true},
});
}
