/*
 * Checks the home window's top bar and the side column on their own, without a home window:
 * layout, button signals, pictures and title. Small one-colour files stand for logos, so reading a
 * single pixel tells which picture a label holds. The strips' document requests are replaced by a
 * function that does nothing before the first bar is built, and that replacement stays for the
 * whole run.
 */
#include "Widget/Home/VYExtentdWidget.h"
#include "Widget/Home/VYHomeTopBar.h"
#include "Widget/VYStripDocumentFetch.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A picture file of one colour, so a test can tell which picture a label shows.
QString writePicture(const QString &folder, const char *name, QColor colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    // An empty path marks a failed save. The setters ignore an empty path, so the colour
    // comparison would then fail.
    return image.save(path) ? path : QString();
}

QRgb shownColour(const QLabel *label)
{
    // 0 is fully transparent black and so differs from opaque red or blue; a label without a
    // picture cannot pass for either.
    return label->pixmap() ? label->pixmap()->toImage().pixel(0, 0) : 0;
}
}

class TstVYHomeTopBar : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

private slots:
    void initTestCase()
    {
        // The bar's strips ask for their documents: nothing here may reach the network.
        VYStripDocumentFetch::setRequester([](const QString &, const VYStripDocumentFetch::Reply &) {});
    }

    void repairButtonAndItsGapAreHiddenUntilAsked()
    {
        VYHomeTopBar bar;
        bar.resize(1280, VYHomeTopBar::kHeight);
        bar.show();
        // Positions are final only once the window is shown and laid out, and the comparisons
        // below depend on them.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.height(), 60);
        QVERIFY(bar.repairButtonWidget()->isHidden());
        QVERIFY(bar.repairSpacerWidget()->isHidden());
        // Taken while the repair button is hidden, to show later that revealing it does not push
        // the settings button aside.
        const int settingsXBefore = bar.settingButtonWidget()->x();

        m_capture.clear();
        bar.showRepairBtn(true);
        QVERIFY(m_capture.contains(QStringLiteral("show repairBtn"), 1));
        QVERIFY(bar.repairButtonWidget()->isVisible());
        QVERIFY(bar.repairSpacerWidget()->isVisible());
        // The layout places newly shown widgets on a later pass of the event loop, hence the
        // retry.
        QTRY_VERIFY(bar.repairSpacerWidget()->x() > bar.repairButtonWidget()->x());
        // Left to right: repair, its 20-px gap, settings; the settings button keeps its place.
        QCOMPARE(bar.repairSpacerWidget()->width(), 20);
        // right() is x + width - 1, the last column inside the gap, so a gap that touches the
        // settings button still passes.
        QVERIFY(bar.repairSpacerWidget()->geometry().right() < bar.settingButtonWidget()->x());
        QCOMPARE(bar.settingButtonWidget()->x(), settingsXBefore);
        QCOMPARE(bar.repairButtonWidget()->size(), QSize(28, 28));
        QCOMPARE(bar.closeButtonWidget()->y(), 15);

        bar.setRepairBtnEnabled(false);
        QVERIFY(!bar.repairButtonWidget()->isEnabled());
        bar.showRepairBtn(false);
        QVERIFY(bar.repairButtonWidget()->isHidden());
        QVERIFY(bar.repairSpacerWidget()->isHidden());
    }

    void eachButtonEmitsOnlyItsOwnSignal_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("signal");
        // The number is the position in both lists of the test below, which must keep the order
        // repair, settings, minimise, close. SIGNAL() adds a prefix that QSignalSpy expects, so
        // the names are stored in that form.
        QTest::newRow("repair") << 0 << QByteArray(SIGNAL(repairTool()));
        QTest::newRow("settings") << 1 << QByteArray(SIGNAL(openSettingView()));
        QTest::newRow("minimise") << 2 << QByteArray(SIGNAL(minimizeWindow()));
        QTest::newRow("close") << 3 << QByteArray(SIGNAL(closeWindow()));
    }

    void eachButtonEmitsOnlyItsOwnSignal()
    {
        QFETCH(int, button);
        QFETCH(QByteArray, signal);
        VYHomeTopBar bar;
        // The repair button is hidden by default and has to be shown before it can take a click.
        bar.showRepairBtn(true);
        bar.show();
        const QList<QByteArray> signalNames{SIGNAL(repairTool()), SIGNAL(openSettingView()), SIGNAL(minimizeWindow()),
                                            SIGNAL(closeWindow())};
        QList<QSignalSpy *> spies;
        // Held by pointer because a QSignalSpy is a QObject and cannot be copied into a list.
        for (const QByteArray &name : signalNames)
            spies.append(new QSignalSpy(&bar, name.constData()));
        const QList<QPushButton *> buttons{bar.repairButtonWidget(), bar.settingButtonWidget(),
                                           bar.minimizeButtonWidget(), bar.closeButtonWidget()};

        QTest::mouseClick(buttons.at(button), Qt::LeftButton);

        // All four spies are checked, so a button wired to a second signal fails too.
        for (int i = 0; i < signalNames.size(); ++i)
            QCOMPARE(spies.at(i)->count(), signalNames.at(i) == signal ? 1 : 0);
        // The bar only announces a click on close or minimise and does not act on its own window.
        QVERIFY(bar.isVisible());
        qDeleteAll(spies);
    }

    void logoChangesOnlyForAPictureThatLoads()
    {
        const QString red = writePicture(m_roots.root(), "red.png", Qt::red);
        const QString blue = writePicture(m_roots.root(), "blue.png", Qt::blue);
        const QString missing = m_roots.root() + QStringLiteral("/missing.png");

        VYHomeTopBar bar;
        bar.setLogoAndTitle(red, QStringLiteral("First"));
        QCOMPARE(shownColour(bar.logoLabelWidget()), QColor(Qt::red).rgb());
        QCOMPARE(bar.titleLabelWidget()->text(), QStringLiteral("First"));
        // An empty path leaves the logo alone, while the title is still replaced.
        bar.setLogoAndTitle(QString(), QStringLiteral("Second"));
        QCOMPARE(shownColour(bar.logoLabelWidget()), QColor(Qt::red).rgb());
        QCOMPARE(bar.titleLabelWidget()->text(), QStringLiteral("Second"));
        // A path to a file that does not exist is treated the same way: old logo, new title.
        bar.setLogoAndTitle(missing, QStringLiteral("Third"));
        QCOMPARE(shownColour(bar.logoLabelWidget()), QColor(Qt::red).rgb());
        QCOMPARE(bar.titleLabelWidget()->text(), QStringLiteral("Third"));

        VYExtentdWidget column;
        column.setLogo(blue);
        column.setImage(red);
        // The red picture is still loading when these two calls arrive. Neither the missing file
        // nor the empty path may cancel it or clear the label.
        column.setImage(missing);
        column.setImage(QString());
        column.setLogo(missing);
        // The column loads its picture in the background, so the label is read only after nothing
        // is pending.
        QTRY_VERIFY(!column.isImagePending());
        QCOMPARE(shownColour(column.imageLabelWidget()), QColor(Qt::red).rgb());
        QCOMPARE(shownColour(column.logoLabelWidget()), QColor(Qt::blue).rgb());
        // The label keeps its fixed size although the logo file is only 8 x 8.
        QCOMPARE(column.logoLabelWidget()->size(), QSize(178, 40));
    }

    void titleKeepsTheWholeGameNameAfterALanguageChange()
    {
        VYHomeTopBar bar;
        bar.setLogoAndTitle(QString(), QStringLiteral("Trevanis Ashmoor"));
        // Called directly, with no language installed: the game's name is not a translated text,
        // so the call must neither replace nor shorten it.
        bar.retranslateUI();
        QCOMPARE(bar.titleLabelWidget()->text(), QStringLiteral("Trevanis Ashmoor"));
    }
};

QTEST_MAIN(TstVYHomeTopBar)
#include "tst_vyhometopbar.moc"
