/*
 * Tests the small widgets and free helper functions that the windows are built from. Painting is
 * checked on real output: a widget is grabbed into an image and single pixels are compared, using
 * one-colour pictures written to a temporary folder. Functions ending in _data fill a table, and
 * Qt Test runs the function of the same name once per row. Dialogs are answered by VYModalAnswerer
 * and time is set through VYTestClock, so no test waits for a user or for a real second to pass.
 */
#include "Widget/VYClickThrottle.h"
#include "Widget/VYDownloadProgressBar.h"
#include "Widget/VYGifWidget.h"
#include "Widget/VYImageEditText.h"
#include "Widget/VYImageLabel.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYLineEdit.h"
#include "Widget/VYPageButton.h"
#include "Widget/VYPictureTextEdit.h"
#include "Widget/VYProgressBar.h"
#include "Widget/VYProgressLineBar.h"
#include "Widget/VYScrollPageWidget.h"
#include "Widget/VYWidgetUtil.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestClock.h"

#include <QDesktopWidget>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <limits>

// The columns of clickThrottle_data() hold these lists, and Qt Test stores column values through
// the meta-type system.
Q_DECLARE_METATYPE(QList<quint32>)
Q_DECLARE_METATYPE(QList<bool>)

class TstVYWidgetKit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString picture(const QString &name, const QColor &colour)
    {
        // One colour throughout, so the picture can be stretched to any size and a pixel still has
        // exactly this colour. The suffix of the name selects the file format; PNG keeps the
        // colour without loss.
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }

private slots:
    void progressBarsClampAndFill_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("fill");

        QTest::newRow("below 0") << -5.0f << 0.0 << 0;
        // Clamped before the width is worked out: 250 becomes 100, which fills all 335 pixels and
        // no more.
        QTest::newRow("above 100") << 250.0f << 100.0 << 335;
        // 335 * 50 / 100 is 167.5, and the fraction is dropped.
        QTest::newRow("half of 335 px") << 50.0f << 50.0 << 167;
        // 335 * 37.5 / 100 is 125.625; it gives 125, so the width is cut and not rounded to the
        // nearest pixel.
        QTest::newRow("37.5") << 37.5f << 37.5 << 125;
        // NaN compares false with everything, so a plain range check can let it through; it has to
        // end up as 0.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0 << 0;
    }

    void progressBarsClampAndFill()
    {
        QFETCH(float, percent);
        QFETCH(double, stored);
        QFETCH(int, fill);

        VYDownloadProgressBar bar(true);
        QCOMPARE(bar.size(), QSize(335, 40));
        bar.setValue(percent, QString());
        QCOMPARE(bar.value(), stored);
        QCOMPARE(VYPaintedProgressBar::fillWidth(bar.width(), bar.value()), fill);

        // Row 8 lies below the corners and above the text.
        const QImage shot = bar.grab().toImage();
        const QColor fillColour(56, 132, 224);
        // Checks both sides of the edge: for a fill of 167, column 166 is the last one filled and
        // 167 the first one not. An empty bar has no filled column and a full bar no free one, and
        // reading outside the image would give no colour.
        if (fill > 0)
            QCOMPARE(shot.pixelColor(fill - 1, 8), fillColour);
        if (fill < bar.width())
            QVERIFY(shot.pixelColor(fill, 8) != fillColour);

        // The other kind of bar, at another size, must store the same clamped value.
        VYProgressLineBar line(false);
        line.resize(400, 20);
        line.setValue(percent, QStringLiteral("1 MB"));
        QCOMPARE(line.value(), stored);
    }

    void emptyRightTextDrawsNothing()
    {
        VYDownloadProgressBar bar(false);
        bar.setTrackColor(Qt::black);
        bar.setValue(0, QString());
        // A part 120 pixels wide that ends 10 pixels before the right edge, where the right-hand
        // text is drawn. If all its pixels equal the first one, nothing was drawn on the track
        // there.
        const QImage plain = bar.grab().toImage().copy(bar.width() - 130, 0, 120, 40);
        const QColor track = plain.pixelColor(0, 0);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                QCOMPARE(plain.pixelColor(x, y), track);
        bar.setValue(0, QStringLiteral("12.5 MB / 1 GB"));
        // The counter-check: a text does change this part, so the comparison above looks in the
        // right place.
        QVERIFY(bar.grab().toImage().copy(bar.width() - 130, 0, 120, 40) != plain);
    }

    void imageTextButtonIsItsLabels()
    {
        const QString blue = picture(QStringLiteral("blue.png"), Qt::blue);
        // A picture that cannot be loaded leaves the image label empty but does not affect the
        // text.
        VYImageTextPushButton broken(QStringLiteral(":/no/such.png"), QStringLiteral("Go"));
        QVERIFY(broken.imageLabel()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(broken.text(), QStringLiteral("Go"));

        VYImageTextPushButton button(blue, QStringLiteral("Confirm"));
        button.resize(156, 48);
        button.grab();   // delivers the pending resize
        QCOMPARE(button.imageLabel()->geometry(), QRect(0, 0, 156, 48));
        QCOMPARE(button.textLabel()->geometry(), QRect(0, 0, 156, 48));
        QCOMPARE(button.textLabel()->font().pixelSize(), 20);
        // The cache key identifies a pixmap's content. It must be the same after the two calls
        // below: an empty path or one that cannot be loaded keeps the current picture.
        const qint64 key = button.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey();
        button.setImage(QString());
        button.setImage(QStringLiteral(":/no/such.png"));
        QCOMPARE(button.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), key);
        // Close to the corner, away from the centred text, so only the picture is seen.
        QCOMPARE(button.grab().toImage().pixelColor(2, 2), QColor(Qt::blue));

        button.setTextColor(1, 2, 3);
        QCOMPARE(button.textLabel()->styleSheet(), QStringLiteral("QLabel{color: rgb(1, 2, 3);}"));

        // A click on the labels is a click on the button.
        QSignalSpy clicked(&button, &QPushButton::clicked);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The event goes to the label, which lies over the whole button, so the button is clicked
        // only if the label passes the event on to its parent.
        QTest::mouseClick(button.textLabel(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void imageTextButtonShowsHoverAndPress()
    {
        const QString blue = picture(QStringLiteral("blue.png"), Qt::blue);
        // No text, so the sampled pixel shows nothing but the picture and its shading.
        VYImageTextPushButton button(blue, QString());
        button.resize(156, 48);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QColor normal = button.grab().toImage().pixelColor(20, 20);
        // Sent by hand, so the result does not depend on where the real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        const QColor hovered = button.grab().toImage().pixelColor(20, 20);
        // setDown() changes the state without emitting a signal, so pressed() is emitted
        // separately, and released() likewise below.
        button.setDown(true);
        emit button.pressed();
        const QColor pressed = button.grab().toImage().pixelColor(20, 20);
        // Both are compared with the normal state: hovering makes the picture lighter, and
        // pressing makes it darker than normal even though the pointer is still over it.
        QVERIFY(hovered.lightness() > normal.lightness());
        QVERIFY(pressed.lightness() < normal.lightness());
        button.setDown(false);
        emit button.released();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        // Exactly the first colour again, so the shading is undone and does not add up.
        QCOMPARE(button.grab().toImage().pixelColor(20, 20), normal);
    }

    void imageLabelClicksOnEveryButton()
    {
        VYImageLabel label;
        QSignalSpy clicks(&label, &VYImageLabel::click);
        // Presses only, without a release: the signal comes on the press, for the right button as
        // well as the left.
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::mousePress(&label, Qt::RightButton);
        QCOMPARE(clicks.count(), 2);
    }

    void pageIndicator_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("total");

        // With no pages both texts are empty, not "00" or " 0".
        QTest::newRow("no pages") << 0 << 0 << QString() << QString();
        // An index outside the pages shows as a space and a 0, whether it is below the first page
        // or past the last.
        QTest::newRow("negative index") << 12 << -1 << QStringLiteral(" 0") << QStringLiteral("12");
        // The index counts from 0 and the text from 1, padded to two digits: 0 shows as "01" and
        // 11 as "12", while 12 is already past the end.
        QTest::newRow("first of 12") << 12 << 0 << QStringLiteral("01") << QStringLiteral("12");
        QTest::newRow("past the end") << 12 << 12 << QStringLiteral(" 0") << QStringLiteral("12");
        QTest::newRow("last of 12") << 12 << 11 << QStringLiteral("12") << QStringLiteral("12");
    }

    void pageIndicator()
    {
        QFETCH(int, pages);
        QFETCH(int, index);
        QFETCH(QString, current);
        QFETCH(QString, total);

        VYScrollPageWidget indicator;
        QCOMPARE(indicator.height(), 8);
        for (int page = 0; page < pages; ++page)
            indicator.addPage();
        indicator.setCurrentPage(index);
        QCOMPARE(indicator.currentText(), current);
        QCOMPARE(indicator.totalText(), total);
    }

    void lineEditClicks_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<int>("cursor");

        QTest::newRow("clickable, left") << true << int(Qt::LeftButton) << 1 << int(Qt::PointingHandCursor);
        // The cursor follows the clickable setting alone, so it is a hand here too, although a
        // right click emits nothing.
        QTest::newRow("clickable, right") << true << int(Qt::RightButton) << 0 << int(Qt::PointingHandCursor);
        QTest::newRow("not clickable") << false << int(Qt::LeftButton) << 0 << int(Qt::ArrowCursor);
    }

    void lineEditClicks()
    {
        QFETCH(bool, clickable);
        QFETCH(int, button);
        QFETCH(int, emitted);
        QFETCH(int, cursor);

        VYLineEdit edit;
        edit.setClickable(clickable);
        QSignalSpy clicked(&edit, &VYLineEdit::lineEditClicked);
        QTest::mousePress(&edit, Qt::MouseButton(button));
        QTest::mouseRelease(&edit, Qt::MouseButton(button));
        // The cursor is read after a move over the edit, sent directly because the test does not
        // move the real pointer.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &move);
        QCOMPARE(clicked.count(), emitted);
        QCOMPARE(int(edit.cursor().shape()), cursor);
    }

    void folderPicker()
    {
        VYModalAnswerer answerer;
        QString out = QStringLiteral("unchanged");

        // It opens at the nearest existing folder of the path in the box.
        QString openedAt;
        // Set up before the call, because chooseExistingFolder() does not return until its dialog
        // is closed.
        answerer.answerWith([&openedAt](QWidget *modal) {
            openedAt = qobject_cast<QFileDialog *>(modal)->directory().absolutePath();
            VYModalAnswerer::actionFor(VYModalAnswerer::Escape)(modal);
        });
        // None of the three folders exists, so the dialog opens at the temporary folder. Escape
        // gives -1 and must leave the caller's string as it was.
        QCOMPARE(chooseExistingFolder(out, m_dir.filePath(QStringLiteral("not/made/yet"))), -1);
        QCOMPARE(out, QStringLiteral("unchanged"));
        // Compared as files, not as strings, so a different spelling of the same folder still
        // matches.
        QCOMPARE(QFileInfo(openedAt), QFileInfo(m_dir.path()));

        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        const QString existing = m_dir.path();
        // The missing folder goes first, so the final check on out can only be met by the second,
        // successful choice.
        for (const QString &chosen : {missing, existing}) {
            answerer.answerWith([chosen](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
                dialog->setDirectory(QFileInfo(chosen).absolutePath());
                dialog->selectFile(chosen);
                // Calls the base class version to get past QFileDialog's own check of the
                // selection. The missing folder is thus returned as if chosen, and
                // chooseExistingFolder() itself has to turn it down.
                dialog->QDialog::accept();
            });
            const int result = chooseExistingFolder(out);
            QCOMPARE(result, chosen == existing ? 0 : -1);
        }
        QCOMPARE(QFileInfo(out), QFileInfo(existing));
        // Every prepared answer was used, so each call did open a dialog.
        QCOMPARE(answerer.pending(), 0);
    }

    // Where the picker opens for the path in the box: never the process's working
    // folder.
    void folderPickerStart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("start");
        const QString dir = QFileInfo(m_dir.path()).absoluteFilePath();
        // Creates an empty regular file, for the row in which a part of the path exists but is not
        // a folder.
        QFile file(m_dir.filePath(QStringLiteral("a file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QTest::newRow("existing folder") << dir << dir;
        QTest::newRow("folders not made yet") << dir + QStringLiteral("/Trevanis Ashmoor/game") << dir;
        // The search goes up past the file to the folder that holds it.
        QTest::newRow("a file, or below one") << dir + QStringLiteral("/a file/game") << dir;
        // The dots are resolved first, giving a folder y that does not exist, and then the search
        // goes up one level.
        QTest::newRow("trailing slash and dots") << dir + QStringLiteral("/x/../y/") << dir;
        QTest::newRow("nothing but the root exists") << QStringLiteral("/no-such-top-folder/game") << QStringLiteral("/");
        // An empty or relative path gives no fixed place from which to search upwards, so the home
        // folder is used.
        QTest::newRow("empty") << QString() << QDir::homePath();
        QTest::newRow("relative") << QStringLiteral("games/Trevanis") << QDir::homePath();
    }

    void folderPickerStart()
    {
        QFETCH(QString, path);
        QFETCH(QString, start);
        // The :: selects the free function; without it the name would mean this test method.
        QCOMPARE(::folderPickerStart(path), start);
    }

    void centreWidgetOn_data()
    {
        // Read at run time, so the expected positions below hold for any screen size.
        const QRect desktop = QApplication::desktop()->geometry();
        QTest::addColumn<bool>("hasReference");
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("expected");

        // Without a reference the window goes to the desktop's top left corner and is not centred.
        QTest::newRow("no reference: desktop corner") << false << QRect() << QSize(200, 100) << desktop.topLeft();
        // The middle of the reference is 200,150; less half the window, 100 and 50, this gives
        // 100,100.
        QTest::newRow("reference at 0,0, small window") << true << QRect(0, 0, 400, 300) << QSize(200, 100)
                                                        << QPoint(100, 100);
        // For a reference at 0,0, a window that fills the desktop in one direction is centred on
        // the desktop instead, in both directions. The halves are taken separately, as whole
        // numbers, so that odd sizes round the same way.
        QTest::newRow("reference at 0,0, window as wide as the desktop")
            << true << QRect(0, 0, 400, 300) << QSize(desktop.width(), 100)
            << QPoint(desktop.x() + desktop.width() / 2 - desktop.width() / 2,
                      desktop.y() + desktop.height() / 2 - 50);
        QTest::newRow("reference at 0,0, window as high as the desktop")
            << true << QRect(0, 0, 400, 300) << QSize(101, desktop.height())
            << QPoint(desktop.x() + desktop.width() / 2 - 50, desktop.y() + desktop.height() / 2 - desktop.height() / 2);
        // Away from 0,0 the reference counts even for a window wider than the desktop, so x may be
        // left of the screen. Odd sizes are halved downwards: 401 gives 200, 301 gives 150 and 51
        // gives 25, so y is 225.
        QTest::newRow("reference at 100,100, huge window") << true << QRect(100, 100, 401, 301)
                                                           << QSize(desktop.width() + 10, 51)
                                                           << QPoint(100 + 200 - (desktop.width() + 10) / 2, 100 + 150 - 25);
    }

    void centreWidgetOn()
    {
        QFETCH(bool, hasReference);
        QFETCH(QRect, reference);
        QFETCH(QSize, window);
        QFETCH(QPoint, expected);

        QWidget referenceWidget;
        referenceWidget.setGeometry(reference);
        QWidget placed;
        placed.resize(window);
        ::centreWidgetOn(hasReference ? &referenceWidget : nullptr, &placed);
        QCOMPARE(placed.pos(), expected);
        ::centreWidgetOn(&referenceWidget, nullptr);   // no window: nothing happens
    }

    void textColour()
    {
        QLabel label;
        // The alpha of 4 is part of the check: the palette must keep it and not only the three
        // colour parts.
        setTextColor(&label, QColor(1, 2, 3, 4));
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(1, 2, 3, 4));
        // A null widget is accepted; the check is that the call returns.
        setTextColor(nullptr, Qt::red);
    }

    void clickThrottle_data()
    {
        QTest::addColumn<QList<quint32>>("ticks");
        QTest::addColumn<QList<bool>>("accepted");

        // Tick 5 is less than 1000 ms after tick 0, so "no click yet" must not be treated as a
        // click at 0.
        QTest::newRow("first click counts") << QList<quint32>{5} << QList<bool>{true};
        // The gap must be more than 1000 ms: 6000 - 5000 is exactly 1000 and is dropped, 6001
        // gives 1001 and counts.
        QTest::newRow("1000 ms is not enough") << QList<quint32>{5000, 6000, 6001}
                                               << QList<bool>{true, false, true};
        // Measured from the last accepted click: 6001 is 1001 ms after 5000 but only 101 ms after
        // the dropped one at 5900.
        QTest::newRow("dropped clicks do not restart the wait") << QList<quint32>{5000, 5600, 5900, 6001}
                                                                << QList<bool>{true, false, false, true};
        // Unsigned subtraction stays right across the wrap: from 0xFFFFFF00 to 0x10 is 0x110, or
        // 272 ms, and is dropped; to 0x400 is 0x500, or 1280 ms, and counts.
        QTest::newRow("across the 32-bit wrap") << QList<quint32>{0xFFFFFF00u, 0x00000010u, 0x00000400u}
                                                << QList<bool>{true, false, true};
    }

    void clickThrottle()
    {
        QFETCH(QList<quint32>, ticks);
        QFETCH(QList<bool>, accepted);

        VYTestClock clock;
        // One throttle for the whole row, since each answer depends on the clicks before it.
        VYClickThrottle throttle;
        for (int i = 0; i < ticks.size(); ++i) {
            clock.setTick(ticks[i]);
            QCOMPARE(throttle.accept(), accepted[i]);
        }
    }

    void widgetsNoWindowUses()
    {
        const QString green = picture(QStringLiteral("green.png"), Qt::green);

        VYGifWidget gif(green, QString());
        gif.resize(10, 10);
        // The picture is 4 by 4 and the widget 10 by 10, so a green last pixel shows that it is
        // stretched to fill.
        QCOMPARE(gif.grab().toImage().pixelColor(9, 9), QColor(Qt::green));
        QVERIFY(!gif.movie());
        VYGifWidget brokenGif(QString(), QStringLiteral(":/no/such.gif"));
        // A movie object exists even when its file cannot be loaded, and starting it must do no
        // harm.
        QVERIFY(brokenGif.movie() && !brokenGif.movie()->isValid());
        brokenGif.startMovie();

        VYImageEditText edit(green);
        edit.resize(60, 30);
        // Delivers the pending resize, without which the label would not have its new size yet.
        edit.grab();
        QCOMPARE(edit.imageLabel()->size(), QSize(60, 30));

        VYPictureTextEdit pictureEdit(green);
        pictureEdit.setText(QStringLiteral("text"));
        QCOMPARE(pictureEdit.textEdit()->toPlainText(), QStringLiteral("text"));
        QCOMPARE(pictureEdit.textEdit()->palette().color(QPalette::Base), QColor(55, 60, 62));
        // Braces are needed: with round brackets this line would declare a function. Without a
        // picture no text edit is made, so setText() has to cope with its absence.
        VYPictureTextEdit emptyEdit{QString()};
        QVERIFY(!emptyEdit.textEdit());
        emptyEdit.setText(QStringLiteral("ignored"));

        VYProgressBar bar(200, 50);
        QCOMPARE(bar.size(), QSize(640, 8));
        // 50 of 200 is a quarter, and a quarter of the 640 pixels is 160.
        QCOMPARE(bar.fillWidth(), 160);
        QCOMPARE(bar.ratioText(), QStringLiteral("25%"));
        bar.setValues(100, 100);   // not a larger maximum: ignored
        QCOMPARE(bar.fillWidth(), 160);
        // More than the maximum fills the bar and no further; a maximum of 0, below, gives an
        // empty bar and not a division by zero.
        VYProgressBar over(100, 300);
        QCOMPARE(over.fillWidth(), 640);
        VYProgressBar empty(0, 0);
        QCOMPARE(empty.fillWidth(), 0);

        VYPageButton dot(nullptr, Qt::red, 20);
        QCOMPARE(dot.size(), QSize(20, 20));
        QCOMPARE(dot.focusPolicy(), Qt::NoFocus);
        const QImage shot = dot.grab().toImage();
        // The dot covers only the upper left part of the 20 by 20 button, so 5,5 is red and 15,15
        // is not.
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(shot.pixelColor(15, 15) != QColor(Qt::red));
    }
};

QTEST_MAIN(TstVYWidgetKit)
#include "tst_vywidgetkit.moc"
