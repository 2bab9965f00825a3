/*
 * Loads the embedded pictures and style sheets by their resource paths and checks size, number and
 * look. The tests with a _data partner are table driven: Qt Test first calls the partner to fill
 * the rows, then runs the test once for each row, where QFETCH picks up the columns by name.
 * Sheets are searched for picture addresses, which are then loaded in turn. The button states are
 * compared in pairs through meanDifference, which sits outside the slots section so that Qt Test
 * does not run it as a test.
 */
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QtTest>

// Every picture and style sheet the windows name under ":/vy/" is embedded and loads;
// where a window fixes the picture's pixel size (a border image, a centred background
// image, a label or icon of fixed size) the picture has exactly that size.
class TstVYResources : public QObject
{
    Q_OBJECT

private slots:
    // One row per picture, so a picture that is missing or has the wrong size fails under its own
    // name and the others are still checked.
    void picturesLoadAtTheirWindowSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size"); // an empty dimension: any size

        // Zero stands for "not checked", because the test compares a dimension only when it is
        // above 0.
        const QSize any(0, 0);
        const struct {
            const char *path;
            QSize size;
        } pictures[] = {
            {"backgroud/home.png", {1280, 760}},
            {"backgroud/top_bar_bg.png", {1280, 60}},
            {"backgroud/news_bg.png", any},
            {"backgroud/notify_bg.png", any},
            {"backgroud/setting.png", any},
            {"backgroud/placard.png", any},
            {"backgroud/error.png", any},
            {"button/btn_repair_28_normal.png", {28, 28}},
            {"button/btn_repair_28_hover.png", {28, 28}},
            {"button/btn_repair_28_press.png", {28, 28}},
            {"button/btn_setting_28_normal.png", {28, 28}},
            {"button/btn_setting_28_hover.png", {28, 28}},
            {"button/btn_setting_28_press.png", {28, 28}},
            {"button/btn_mini_28_nor.png", {28, 28}},
            {"button/btn_mini_28_hover.png", {28, 28}},
            {"button/btn_mini_28_press.png", {28, 28}},
            {"button/btn_close_28_nor.png", {28, 28}},
            {"button/btn_close_28_hover.png", {28, 28}},
            {"button/btn_close_28_press.png", {28, 28}},
            {"button/btn_close_24.png", {24, 24}},
            {"button/btn_start_40_nor.png", {40, 40}},
            {"button/btn_start_40_hover.png", {40, 40}},
            {"button/btn_start_40_press.png", {40, 40}},
            {"button/btn_stop_40_nor.png", {40, 40}},
            {"button/btn_stop_40_hover.png", {40, 40}},
            {"button/btn_stop_40_press.png", {40, 40}},
            {"button/btn_cancel_40_nor.png", {40, 40}},
            {"button/btn_cancel_40_hover.png", {40, 40}},
            {"button/btn_cancel_40_press.png", {40, 40}},
            {"button/btn_cancel_40_disable.png", {40, 40}},
            {"button/startup_normal.png", {454, 68}},
            {"button/startup_disable.png", {454, 68}},
            {"button/installBlueBg.png", {160, 56}},
            {"button/disableBg.png", {160, 56}},
            {"button/alert_btn_cancel.png", {156, 48}},
            {"button/alert_btn_confirm.png", {156, 48}},
            {"button/error_bg.png", {156, 48}},
            {"button/open_folder.png", {24, 24}},
            {"button/more.png", {36, 36}},
            {"button/warn.png", {22, 22}},
            {"home/icon.png", {24, 24}},
            {"home/icon_88.png", {88, 88}},
            {"home/logo_en.png", {178, 40}},
            {"home/scroll_line.png", {13, 16}},
            {"home/move_left.png", {64, 48}},
            {"home/move_right.png", {64, 48}},
            {"home/paged.png", {20, 8}},
            {"home/unpage.png", {20, 8}},
            {"home/bg_light.png", {40, 24}},
            {"issuetracking/item_hover_bg.png", {28, 28}},
            {"issuetracking/item_pushed_bg.png", {28, 28}},
            {"issuetracking/top_arrow.png", {12, 6}},
            {"social/top_arrow.png", {12, 6}},
            {"social/right_arrow.png", {7, 12}},
            {"social/social_item_sel_bg.png", {54, 60}},
            {"social/social_item_normal_bg.png", {40, 40}},
            {"social/tips_bg.png", {152, 40}},
            {"placard/newline.png", any},
            {"placard/corner.png", any},
            {"setting/close.png", {24, 24}},
            {"setting/divide_line.png", any},
            {"setting/setting_divide_line.png", {0, 2}},
            {"setting/text_divide_line.png", {0, 2}},
            {"setting/cancel.png", {156, 48}},
            {"setting/confirm.png", {156, 48}},
            {"setting/priacy_bg.png", {134, 24}},
            {"setting/arrow.png", any},
            {"setting/arrow_up.png", any},
            {"setting/item_bg.png", any},
            {"setting/select_btn.png", {24, 24}},
            {"setting/gray_btn.png", {24, 24}},
        };
        // The row is named by the short path, while the path column holds the full resource path,
        // for example ":/vy/home/icon.png".
        for (const auto &picture : pictures)
            QTest::newRow(picture.path) << QStringLiteral(":/vy/%1").arg(QLatin1String(picture.path)) << picture.size;
    }

    void picturesLoadAtTheirWindowSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QPixmap pixmap(path);
        // A pixmap is null both when the resource is not embedded and when its data cannot be
        // decoded, so this one check covers the two cases.
        QVERIFY2(!pixmap.isNull(), qPrintable(path));
        // Width and height are checked independently: {0, 2} for a divide line leaves the width
        // free but demands a height of 2, and {0, 0} asks only that the picture loads.
        if (size.width() > 0)
            QCOMPARE(pixmap.width(), size.width());
        if (size.height() > 0)
            QCOMPARE(pixmap.height(), size.height());
    }

    // Each sheet styles a push button from three (or four) pictures, all of which load.
    void styleSheetsNameOnlyPicturesThatLoad_data()
    {
        QTest::addColumn<QString>("path");
        // How many border-image addresses the sheet must hold. An address named twice counts
        // twice.
        QTest::addColumn<int>("pictures");
        QTest::newRow("repair") << ":/vy/qss/repair_btn.qss" << 3;
        QTest::newRow("setting") << ":/vy/qss/setting_btn.qss" << 3;
        QTest::newRow("mini") << ":/vy/qss/mini_btn.qss" << 3;
        QTest::newRow("close") << ":/vy/qss/close_btn.qss" << 3;
        QTest::newRow("start") << ":/vy/qss/start_btn.qss" << 3;
        QTest::newRow("stop") << ":/vy/qss/stop_btn.qss" << 3;
        QTest::newRow("cancel") << ":/vy/qss/cancel_btn.qss" << 4;
    }

    void styleSheetsNameOnlyPicturesThatLoad()
    {
        QFETCH(QString, path);
        QFETCH(int, pictures);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString sheet = QString::fromLatin1(file.readAll());
        // The selector has to be the very first text: a leading blank, comment or byte order mark
        // fails here.
        QVERIFY(sheet.startsWith(QLatin1String("QPushButton{")));

        // Group 1 is all that stands between the parentheses, so "border-image:
        // url(:/vy/button/btn_close_28_nor.png)" gives ":/vy/button/btn_close_28_nor.png". Quotes
        // around an address would be captured too, and the picture would then not be found. Other
        // properties, such as background-image, are not matched or counted.
        static const QRegularExpression url(QStringLiteral("border-image:\\s*url\\(([^)]*)\\)"));
        QStringList named;
        for (auto it = url.globalMatch(sheet); it.hasNext();)
            named << it.next().captured(1);
        // The count comes before the loading loop, since a sheet in which nothing matched would
        // otherwise pass with an empty list.
        QCOMPARE(named.size(), pictures);
        for (const QString &picture : named)
            QVERIFY2(!QPixmap(picture).isNull(), qPrintable(picture));
    }

    // The toast's close button takes this file's three rules as they stand.
    void closeButtonSheetHoldsItsThreeRules()
    {
        QFile file(QStringLiteral(":/vy/qss/close_btn.qss"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Skipping empty parts lets the file end in a newline or hold blank lines. A carriage
        // return is not removed, so the file needs plain newline endings to match.
        const QStringList rules = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The comparison is exact: the order of the rules and the spacing inside them count, not
        // just their meaning.
        QCOMPARE(rules, QStringList({
            "QPushButton{background:rgba(0,0,0,2);border:1px solid rgba(0,0,0,0);border-image: url(:/vy/button/btn_close_28_nor.png);}",
            "QPushButton:hover{border-image: url(:/vy/button/btn_close_28_hover.png);}",
            "QPushButton:pressed{border-image: url(:/vy/button/btn_close_28_press.png);}",
        }));
    }

    // A button's states must be told apart at a glance.
    void buttonStatesDiffer_data()
    {
        // Base names only; the test adds the button folder and the ".png" ending. The first state
        // is not special, as each state is compared with all the others in its row.
        QTest::addColumn<QStringList>("states");
        QTest::newRow("repair") << QStringList{"btn_repair_28_normal", "btn_repair_28_hover", "btn_repair_28_press"};
        QTest::newRow("setting") << QStringList{"btn_setting_28_normal", "btn_setting_28_hover", "btn_setting_28_press"};
        QTest::newRow("mini") << QStringList{"btn_mini_28_nor", "btn_mini_28_hover", "btn_mini_28_press"};
        QTest::newRow("close") << QStringList{"btn_close_28_nor", "btn_close_28_hover", "btn_close_28_press"};
        QTest::newRow("start") << QStringList{"btn_start_40_nor", "btn_start_40_hover", "btn_start_40_press"};
        QTest::newRow("stop") << QStringList{"btn_stop_40_nor", "btn_stop_40_hover", "btn_stop_40_press"};
        QTest::newRow("cancel") << QStringList{"btn_cancel_40_nor", "btn_cancel_40_hover", "btn_cancel_40_press",
                                               "btn_cancel_40_disable"};
        QTest::newRow("start page") << QStringList{"startup_normal", "startup_disable"};
        QTest::newRow("download") << QStringList{"installBlueBg", "disableBg"};
    }

    void buttonStatesDiffer()
    {
        QFETCH(QStringList, states);
        QList<QImage> images;
        // meanDifference reads the scan lines as QRgb values, which holds only for a 32-bit
        // format, so palette or 24-bit pictures have to be converted first. This format also keeps
        // the colours unmultiplied by alpha.
        for (const QString &state : states)
            images << QImage(QStringLiteral(":/vy/button/%1.png").arg(state)).convertToFormat(QImage::Format_ARGB32);
        // With j starting after i, each pair is compared once and no picture with itself: three
        // states give 3 pairs, four give 6.
        for (int i = 0; i < images.size(); ++i) {
            for (int j = i + 1; j < images.size(); ++j) {
                const QString pair = states.at(i) + QLatin1String(" / ") + states.at(j);
                // The mean runs over all four channels, unchanged alpha included. If red, green
                // and blue each shift by 10 everywhere, the result is 30 / 4 = 7.5 and the pair
                // fails; a shift of 11 gives 8.25 and passes.
                QVERIFY2(meanDifference(images.at(i), images.at(j)) > 8.0, qPrintable(pair));
            }
        }
    }

private:
    // Mean absolute difference per channel over the picture, 0 to 255.
    static double meanDifference(const QImage &a, const QImage &b)
    {
        // Pictures of different size have no matching pixels, so they count as wholly different.
        // This also keeps the loops below, which run over the size of a, inside b.
        if (a.size() != b.size())
            return 255.0;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            const QRgb *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const QRgb *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                sum += qAbs(qRed(lineA[x]) - qRed(lineB[x])) + qAbs(qGreen(lineA[x]) - qGreen(lineB[x]))
                    + qAbs(qBlue(lineA[x]) - qBlue(lineB[x])) + qAbs(qAlpha(lineA[x]) - qAlpha(lineB[x]));
            }
        }
        // Four channels per pixel: a 28 by 28 picture divides by 4 * 784 = 3136. Opaque black
        // against opaque white gives 765 / 4 = 191.25, because their alpha is equal; 255 needs the
        // alpha to differ fully as well.
        return sum / (4.0 * a.width() * a.height());
    }
};

// The generated main creates the application object, which has to exist before a QPixmap can be
// loaded.
QTEST_MAIN(TstVYResources)
#include "tst_vyresources.moc"
