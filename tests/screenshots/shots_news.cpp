// The news panels of the main window's right-hand column: tabs with a list, and the
// banner slider (with and without the pointer over it); the main window with both.
#include "Game/VYGameModelManager.h"
#include "VYShotRegistry.h"
#include "Widget/Home/VYGameHomeWidget.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Home/VYNewItemHeaderButton.h"
#include "Widget/Home/VYNewsHomeWidget.h"
#include "Widget/Home/VYScrollView.h"
#include "Widget/VYUIManager.h"
#include "support/VYTrackCapture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {
// The JSON is written with single quotes to spare the escapes, and the last step turns each of
// them into a double quote, so no title may contain an apostrophe.
QByteArray newsDocument()
{
    QByteArray text = "{'picture': [], 'articleType': [{'contentLabel': 'News', 'contentId': 1},"
                      "{'contentLabel': 'Events', 'contentId': 2}, {'contentLabel': 'Updates', 'contentId': 3}],"
                      "'article': [";
    const char *titles[] = {"Season of the Ashen Tide begins", "Server maintenance on Thursday",
                            "Community art contest winners", "Developer letter: the road ahead, and a title "
                                                             "long enough to reach the date"};
    // Gives articleId 100 to 103 on days 16, 13, 10 and 7, with a comma before all but the first
    // item. The arg calls are chained, so a title with a place marker such as %3 in it would be
    // filled by a later call.
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("%1{'articleTitle': '%2', 'startTime': '2026-12-%3 10:00:00', 'articleId': %4, "
                               "'articleType': 1}")
                    .arg(i ? "," : "")
                    .arg(QLatin1String(titles[i]))
                    .arg(16 - 3 * i)
                    .arg(100 + i)
                    .toUtf8();
    text += "]}";
    return text.replace('\'', '"');
}

QWidget *newsTabs()
{
    // The document goes into the shared model manager, not to the panel, so it has to be parsed
    // before fillNews.
    VYGameModelManager::instance()->parseHomeNewsData(newsDocument());
    auto *panel = new VYGameHomeWidget();
    panel->fillNews();
    panel->show();
    return panel;
}

// The number shifts the hues and the disc: 0, 1 and 2 give a top hue of 200, 240 and 280 and a
// disc centred at x 140, 220 and 300. Number 4 would make the top hue 360, which QColor::fromHsv
// does not accept.
QPixmap *bannerPicture(int number)
{
    auto *picture = new QPixmap(454, 240);
    QPainter painter(picture);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor::fromHsv(200 + 40 * number, 160, 90));
    sky.setColorAt(1, QColor::fromHsv(30 + 20 * number, 180, 220));
    painter.fillRect(picture->rect(), sky);
    painter.setBrush(QColor(255, 240, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(140 + 80 * number, 100), 40, 40);
    painter.setBrush(QColor(20, 30, 40));
    painter.drawRect(0, 180, 454, 60);
    return picture;
}

void addBanners(VYNewsHomeWidget *home)
{
    for (int i = 0; i < 3; ++i) {
        // The string lives for one pass of the loop, so the address given to addPage is good only
        // during that call.
        const QString link = QStringLiteral("https://www.trevanis-ashmoor.example/news/%1").arg(900 + i);
        home->scrollView()->addPage(i, bannerPicture(i), &link);
    }
}

QWidget *banner(bool hovered)
{
    auto *home = new VYNewsHomeWidget();
    addBanners(home);
    home->show();
    if (hovered) {
        // Stands in for the pointer. sendEvent delivers before it returns, so the event can live
        // on the stack.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(home->scrollView(), &enter);
    }
    return home;
}

QWidget *homeWithNews()
{
    VYGameModelManager::instance()->parseHomeNewsData(newsDocument());
    VYTrackCapture tracks;
    auto *home = new VYHomeWidget;
    // The shot deletes the window: nothing may find it through the registration later.
    VYUIManager::instance()->setHomeWidget(nullptr);
    // The window's own news request finds no server here: once that has cleared the
    // panels and filled the tabs again from the document above, the banners are added.
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop, which lets the window's request come to its end. After five
    // seconds without the event the shot goes on all the same.
    while (tracks.events(10008).isEmpty() && waited.elapsed() < 5000)
        QTest::qWait(10);
    addBanners(home->getHomeMainWidget()->getNewsHomeWidget());
    home->move(40, 40);
    home->show();
    return home;
}

// Built during static initialisation, before a QApplication exists, so the entries hold functions
// that make the widgets later.
const VYShotRegistrar registrar({
    {QStringLiteral("home_news"), {1280, 760}, homeWithNews},
    {QStringLiteral("news_tabs"), {454, 208}, newsTabs},
    {QStringLiteral("news_banner"), {454, 240}, [] { return banner(false); }},
    {QStringLiteral("news_banner_hover"), {454, 240}, [] { return banner(true); }},
});
}
