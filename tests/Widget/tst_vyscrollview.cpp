/*
 * Drives the news slider with generated pictures, direct slot calls and synthetic mouse, enter and
 * leave events, then checks the page index, the dots, the arrows and the links that get opened.
 * Before each test, and before each data row, the URL handler is pointed at a function that
 * collects into a file-level list, and afterwards it is taken out again. Tests that depend on
 * elapsed time set a test clock by hand instead of waiting. Slides are checked right after they
 * start, since the index already names the target page then.
 */
#include "Common/VYUrlOpener.h"
#include "Widget/Home/VYNewsHomeWidget.h"
#include "Widget/Home/VYScrollView.h"
#include "Widget/VYImageLabel.h"
#include "support/VYLogCapture.h"
#include "support/VYTestClock.h"
#include "support/VYTestRoots.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QtTest>

namespace {
// Filled by captureUrl, a free function without a context argument, so the list has to live
// outside the test class. init() empties it, which lets each data row count from zero.
QList<QUrl> g_opened;

void captureUrl(const QUrl &url)
{
    g_opened.append(url);
}

// Hues step by 60 degrees, so pages 0 to 5 differ and page 6 is back at hue 0. The pixmap is on
// the heap and its pointer goes straight to addPage; the tests keep no copy of it.
QPixmap *picture(int number)
{
    auto *pixmap = new QPixmap(454, 240);
    pixmap->fill(QColor::fromHsv(number * 60 % 360, 200, 200));
    return pixmap;
}

// Numbering starts at 0 on each call, so a second call on the same view repeats the earlier page
// numbers. The link exists for one pass of the loop, so its address is valid only while addPage
// runs.
void addPages(VYScrollView &view, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString link = QStringLiteral("https://news.example/%1").arg(i);
        view.addPage(i, picture(i), &link);
    }
}

void hover(QWidget *widget)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

// The page the user sees: the topmost page picture in the middle of the slider.
VYImageLabel *shownPage(QWidget *slider)
{
    return qobject_cast<VYImageLabel *>(slider->childAt(slider->width() / 2, slider->height() / 2));
}
}

class TstVYScrollView : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

private slots:
    void init()
    {
        g_opened.clear();
        VYUrlOpener::setHandler(&captureUrl);
    }

    void cleanup() { VYUrlOpener::setHandler(nullptr); }

    void wrapAround_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("shown");
        // Targets wrap modulo the page count in both directions: with 3 pages, 3 gives 0, -1 gives
        // 2 and 7 gives 1. With one page each target lands on page 0.
        QTest::newRow("forward from the last page") << 3 << 2 << 3 << true << 0;
        QTest::newRow("back from the first page") << 3 << 0 << -1 << false << 2;
        QTest::newRow("far past the end") << 3 << 0 << 7 << true << 1;
        QTest::newRow("one page forward") << 1 << 0 << 1 << true << 0;
        QTest::newRow("one page back") << 1 << 0 << -1 << false << 0;
        QTest::newRow("middle") << 4 << 1 << 2 << true << 2;
    }

    void wrapAround()
    {
        QFETCH(int, pages);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, forward);
        QFETCH(int, shown);
        VYScrollView view(nullptr, QSize(454, 240));
        // An empty slider refuses the slide with -1, so this has to run before any page is added.
        // With pages present the result is 0, even when the target is the page already shown, as
        // in the rows that start from 0.
        QCOMPARE(view.slideTo(0, true), -1);
        addPages(view, pages);
        QCOMPARE(view.slideTo(from, true), 0);
        QCOMPARE(view.slideTo(to, forward), 0);
        QCOMPARE(view.currentIndex(), shown);
    }

    // Later pictures queue behind the first; the timer goes on and wraps to page 0.
    void timerSlidesAndWraps()
    {
        VYTestClock clock(100000);
        VYScrollView view(nullptr, QSize(454, 240));
        addPages(view, 3);
        QCOMPARE(view.currentIndex(), 0);
        // Calling by name returns false if the slot is renamed, and QVERIFY then reports it. On
        // the same thread the call runs at once, so the index can be read on the next line.
        QVERIFY(QMetaObject::invokeMethod(&view, "startSlideAnimation"));
        // No event loop has run since the first call, so this one arrives before that slide could
        // play out. The index still has to move on, from 1 to 2.
        QVERIFY(QMetaObject::invokeMethod(&view, "startSlideAnimation"));
        QCOMPARE(view.currentIndex(), 2);
        QVERIFY(QMetaObject::invokeMethod(&view, "startSlideAnimation"));
        QCOMPARE(view.currentIndex(), 0);

        view.clearPages();
        QVERIFY(QMetaObject::invokeMethod(&view, "startSlideAnimation"));
        QCOMPARE(view.currentIndex(), 0);
        addPages(view, 1);
        QCOMPARE(view.pageCount(), 1);
        // Dots are recognised only by their 20 x 8 size, and each match adds 1. No event loop runs
        // after clearPages, so old dots merely queued for deletion would still be found and give 4
        // instead of 1.
        int dots = 0;
        for (const QLabel *label : view.findChildren<QLabel *>())
            dots += label->size() == QSize(20, 8);
        QCOMPARE(dots, 1);
    }

    // A slide still running when the view goes away ends with it (LeakSanitizer
    // reports an animation left behind).
    void slideInFlightEndsWithTheView()
    {
        auto *view = new VYScrollView(nullptr, QSize(454, 240));
        addPages(*view, 2);
        view->setCurrentIndex(1);
        const QList<QPropertyAnimation *> slides = view->findChildren<QPropertyAnimation *>();
        QCOMPARE(slides.size(), 2);
        // QPointer turns null when its object is destroyed, so it can be tested after the delete,
        // where a plain pointer could not. The size check above keeps first() from running on an
        // empty list.
        QPointer<QPropertyAnimation> slide(slides.first());
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        delete view;
        QVERIFY(slide.isNull());
    }

    void arrowClickHoldsTheTimerOff_data()
    {
        QTest::addColumn<quint32>("sinceClick");
        QTest::addColumn<int>("shown");
        // The hold includes its last millisecond: at 2000 the view stays on page 1, where the
        // click put it, and at 2001 the timer moves it to page 2.
        QTest::newRow("2000 ms: no slide") << quint32(2000) << 1;
        QTest::newRow("2001 ms: slide") << quint32(2001) << 2;
    }

    void arrowClickHoldsTheTimerOff()
    {
        QFETCH(quint32, sinceClick);
        QFETCH(int, shown);
        // Near the 32-bit wrap: the elapsed time is an unsigned difference.
        VYTestClock clock(0xFFFFFFFFu - 500);
        VYScrollView view(nullptr, QSize(454, 240));
        addPages(view, 3);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The arrow is looked up and clicked only after an enter event on a view that has pages,
        // because it is hidden otherwise.
        hover(&view);
        auto *right = view.findChild<QPushButton *>(QStringLiteral("rightArrow"));
        QVERIFY(right && right->isVisible());
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(view.currentIndex(), 1);
        // Starting at 4294966795, 2000 ms more passes 2^32 and reads 1499. The unsigned difference
        // is still 2000, while a plain "now is later than the click" comparison would fail here.
        clock.advance(sinceClick);
        QVERIFY(QMetaObject::invokeMethod(&view, "startSlideAnimation"));
        QCOMPARE(view.currentIndex(), shown);
    }

    void arrowsOnlyWithPages()
    {
        VYScrollView view(nullptr, QSize(454, 240));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        hover(&view);
        auto *left = view.findChild<QPushButton *>(QStringLiteral("leftArrow"));
        QVERIFY(!left->isVisible());
        addPages(view, 2);
        // The first enter event came while the slider was empty and left the arrow hidden, so the
        // pointer has to enter again now that there are pages.
        hover(&view);
        QVERIFY(left->isVisible());
        // Going left from page 0 of 2 wraps to the last page, which is 1.
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(view.currentIndex(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&view, &leave);
        QVERIFY(!left->isVisible());
    }

    void pageClickOpensItsLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        // An empty second column means that the click must open nothing. Of these rows only the
        // https link reaches the handler.
        QTest::newRow("https") << "https://news.example/festival" << "https://news.example/festival";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("custom scheme") << "launcher://update" << "";
        QTest::newRow("empty") << "" << "";
    }

    void pageClickOpensItsLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        VYNewsHomeWidget home;
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        VYScrollView *slider = home.scrollView();
        // A different address for the second page makes a click on the wrong picture show up,
        // either as a wrong URL or as a count of 1 where 0 is expected.
        const QString other = QStringLiteral("https://news.example/other");
        slider->addPage(0, picture(0), &link);
        slider->addPage(1, picture(1), &other);
        // The first page stays in the middle (no slide); the dots may still be laid out.
        VYImageLabel *page = nullptr;
        // Retries while events are processed, because the layout may not have put a picture in the
        // middle yet. The assignment inside the condition keeps the last result for the click.
        QTRY_VERIFY((page = shownPage(slider)) != nullptr);
        QTest::mouseClick(page, Qt::LeftButton);
        QCOMPARE(g_opened.size(), opened.isEmpty() ? 0 : 1);
        // first() needs a non-empty list, so the address is compared only in rows that expect one.
        if (!opened.isEmpty())
            QCOMPARE(g_opened.first().toString(), opened);
    }

    // Pictures past the page limit are dropped, logged once until the pages are cleared.
    void pagesPastTheLimitDropped()
    {
        VYLogCapture log;
        VYScrollView view(nullptr, QSize(454, 240));
        // Five pictures more than fit: the page and dot counts must both stop at the limit, and
        // the five drops together give one log line.
        addPages(view, VYScrollView::kMaxPages + 5);
        QCOMPARE(view.pageCount(), VYScrollView::kMaxPages);
        int dots = 0;
        for (const QLabel *label : view.findChildren<QLabel *>())
            dots += label->size() == QSize(20, 8);
        QCOMPARE(dots, VYScrollView::kMaxPages);
        // The log is searched for this wording, so a change to the slider's message has to be made
        // here too.
        const QString full = QStringLiteral("banner slider full at %1 pages, later pictures dropped")
                                 .arg(VYScrollView::kMaxPages);
        QCOMPARE(log.count(full), 1);
        view.clearPages();
        addPages(view, 1);
        QCOMPARE(view.pageCount(), 1);
    }
};

QTEST_MAIN(TstVYScrollView)
#include "tst_vyscrollview.moc"
