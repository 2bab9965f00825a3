#include "Game/VYGameFileDataManager.h"
#include "Widget/Home/Game/VYCheckGameFiles.h"
#include "Widget/VYDownloadProgressBar.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"

#include <QLabel>
#include <QtTest>

// The check page: the update title follows the signal each scan sends as it starts
// (true for an update scan only), and the scan progress reaches the bar.
class TstVYCheckGameFiles : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;
    VYLogCapture m_capture;

    static QLabel *label(VYCheckGameFiles &page, const QString &text)
    {
        for (QLabel *candidate : page.findChildren<QLabel *>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

private slots:
    void updateTitleFollowsTheScanStarts()
    {
        VYCheckGameFiles page;
        page.show();
        QLabel *title = label(page, QStringLiteral("游戏更新"));
        QVERIFY(title);
        QVERIFY(label(page, QStringLiteral("正在检查游戏资源"))->isVisible());
        QVERIFY(!title->isVisible());

        VYGameFileDataManager *scans = VYGameFileDataManager::instance();
        emit scans->showCheckingUpdateTipsSignal(true);   // an update scan starts
        QVERIFY(title->isVisible());
        QVERIFY(m_capture.contains(QStringLiteral("show labelGameUpdateTips:1")));

        // A repair after the update hides the title as soon as it starts.
        emit scans->showCheckingUpdateTipsSignal(false);
        QVERIFY(!title->isVisible());
        QVERIFY(m_capture.contains(QStringLiteral("show labelGameUpdateTips:0")));
    }

    void progressReachesTheBarClamped_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<double>("shown");
        QTest::newRow("under way") << 37.5f << 37.5;
        QTest::newRow("above 100") << 120.0f << 100.0;
        QTest::newRow("negative") << -3.0f << 0.0;
    }

    void progressReachesTheBarClamped()
    {
        QFETCH(float, progress);
        QFETCH(double, shown);
        VYCheckGameFiles page;
        auto *bar = page.findChild<VYDownloadProgressBar *>();
        QVERIFY(bar);
        page.setProgress(progress, QString());
        QCOMPARE(bar->value(), shown);
        QVERIFY(bar->rightText().isEmpty());
        QCOMPARE(bar->width(), 454);
    }
};

QTEST_MAIN(TstVYCheckGameFiles)
#include "tst_vycheckgamefiles.moc"
