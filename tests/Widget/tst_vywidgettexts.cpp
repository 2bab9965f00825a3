/*
 * Checks the English catalogue from two sides: by asking the translator directly for each table
 * row, and by reading the text that real alert and dialog code produces while it is installed.
 * Both tests work on m_english, which initTestCase has to load before they run. The direct lookup
 * needs no installed translator, so only the last test installs one, and it takes it off again at
 * its end.
 */
#include "Widget/AlertDlg/VYDiskAlert.h"
#include "Widget/AlertDlg/VYErrorDialog.h"

#include <QLabel>
#include <QTranslator>
#include <QtTest>

// The English catalogue holds the alerts' and dialogs' texts under their class, and
// leaves out the one text that stays Chinese on purpose.
class TstVYWidgetTexts : public QObject
{
    Q_OBJECT

    QTranslator m_english;

private slots:
    void initTestCase()
    {
        // Registers the compiled-in resources explicitly. When they come from a static library
        // nothing else does so, and the load below would find no file.
        Q_INIT_RESOURCE(lanague);
        QVERIFY(m_english.load(QStringLiteral(":/vy/lanague/lanague_en.qm")));
    }

    void englishEntries_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");   // empty: no entry

        auto row = [](const char *context, const char *source, const char *english) {
            // The row name joins context and source because texts such as "确定" occur under several
            // contexts. Both go into a single arg() call, which does not rescan inserted text, so
            // a source with its own %1 stays intact in the name.
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(context), QString::fromUtf8(source))))
                << QString::fromLatin1(context) << QString::fromUtf8(source) << QString::fromUtf8(english);
        };
        row("VYCommonAlert", "取消", "Cancel");
        row("VYCommonAlert", "确定", "Confirm");
        row("VYAlertDialog", "退出", "Exit");
        row("VYAlertDialog", "取消", "Cancel");
        row("VYErrorDialog", "安装失败", "Installation failed");
        row("VYErrorDialog", "下载失败", "Download failed");
        row("VYErrorDialog", "文件安装失败，建议重试", "File installation failed. It is recommended to try again");
        row("VYErrorDialog", "文件下载错误，请检查网络后重试",
            "The file download failed. It is recommended to check the network and try again");
        row("VYErrorDialog", "确定", "Confirm");
        row("VYErrorDialog", "重试", "Retry");
        row("VYDiskAlert", "Trevanis", "Trevanis: Ashmoor");
        row("VYDiskAlert", "%1盘磁盘空间不足", "Insufficient disk space on %1 Drive");
        row("VYDiskAlert", "磁盘空间不足:%1", "Insufficient disk space：%1");
        row("VYDiskAlert", "确定", "Confirm");
        // Expects no entry: translate() returns a null string for an unknown text, and QCOMPARE
        // treats that as equal to the empty one. Adding a translation for it makes this row fail.
        row("VYDiskAlert", "提示", "");
        row("VYLogDialog", "安装日志", "Installation log");
    }

    void englishEntries()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        QCOMPARE(m_english.translate(context.toLatin1().constData(), source.toUtf8().constData()), english);
    }

    void windowsShowTheEnglishTexts()
    {
        QCoreApplication::installTranslator(&m_english);
        // A path without a drive letter is quoted whole, while "E:/x" below is reduced to its
        // letter and uses the other sentence.
        QCOMPARE(VYDiskAlert::messageFor(QStringLiteral("/games")), QStringLiteral("Insufficient disk space：/games"));
        QCOMPARE(VYDiskAlert::messageFor(QStringLiteral("E:/x")), QStringLiteral("Insufficient disk space on E Drive"));
        VYErrorDialog dialog(false);
        QStringList labels;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Download failed")));
        QVERIFY(labels.contains(QStringLiteral("Retry")));
        QCoreApplication::removeTranslator(&m_english);
    }
};

QTEST_MAIN(TstVYWidgetTexts)
#include "tst_vywidgettexts.moc"
