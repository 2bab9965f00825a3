#include "System/VYFontManager.h"
#include "support/VYTestRoots.h"

#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

// The launcher's "font" folder alone supplies every glyph its texts need: the test runs
// with a font configuration that knows no system font, so a Chinese text can only show
// as text when one of the folder's files carries the Chinese glyphs.
class TstVYFontFolder : public QObject
{
    Q_OBJECT

    VYTestRoots m_roots;

    // Lays the text out in the font: how many of its glyphs are the missing-glyph box
    // (every glyph when nothing could be laid out).
    static int missingGlyphs(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        int missing = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const quint32 index : run.glyphIndexes()) {
                ++glyphs;
                if (index == 0)
                    ++missing;
            }
        }
        return glyphs == 0 ? text.size() : missing;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_roots.isValid());
        QVERIFY(QFile::link(QStringLiteral(VY_BIN_DIR "/font"), m_roots.applicationDir() + QStringLiteral("/font")));
        // Every file of the folder is registered, as the windows do on their first use.
        for (const char *file : {"OPlusSans3-Regular.ttf", "OPlusSans3-Bold.ttf", "FZLanTingHeiS-H-GB.ttf",
                                 "source han sans-normal.otf"}) {
            QString family;
            QVERIFY2(VYFontManager::loadFont(family, QLatin1String(file)) == 0, file);
            VYFontManager::cacheFamily(family, QLatin1String(file));
        }
    }

    void textsShowAsGlyphs_data()
    {
        QTest::addColumn<QString>("fontFile");
        QTest::addColumn<QString>("text");
        // Texts the English translation leaves in Chinese on purpose, in their windows' fonts.
        QTest::newRow("low-disk title") << "OPlusSans3-Regular.ttf" << QStringLiteral("提示");
        QTest::newRow("unpacking tip") << "OPlusSans3-Regular.ttf" << QStringLiteral("正在解压文件，请勿关闭");
        // The picture-button captions and the social pop-ups in both languages.
        QTest::newRow("caption zh") << "FZLanTingHeiS-H-GB.ttf" << QStringLiteral("下载游戏 进入游戏 取消 确定");
        QTest::newRow("caption en") << "FZLanTingHeiS-H-GB.ttf" << QStringLiteral("Download game, Enter: 0-9%");
        QTest::newRow("pop-up zh") << "source han sans-normal.otf" << QStringLiteral("点击跳转");
        QTest::newRow("pop-up en") << "source han sans-normal.otf" << QStringLiteral("To this page");
        QTest::newRow("numbers") << "OPlusSans3-Bold.ttf" << QStringLiteral("01 12 37.50% 1.4.2.0");
    }

    void textsShowAsGlyphs()
    {
        QFETCH(QString, fontFile);
        QFETCH(QString, text);
        QFont font;
        VYFontManager::setFont(font, fontFile, 18);
        QCOMPARE(missingGlyphs(text, font), 0);
    }

    // The faces the captions and pop-ups name carry the Chinese glyphs themselves.
    void captionFacesCarryChinese_data()
    {
        QTest::addColumn<QString>("fontFile");
        QTest::newRow("captions") << "FZLanTingHeiS-H-GB.ttf";
        QTest::newRow("pop-ups") << "source han sans-normal.otf";
    }

    void captionFacesCarryChinese()
    {
        QFETCH(QString, fontFile);
        const QRawFont raw(QStringLiteral(VY_BIN_DIR "/font/") + fontFile, 18);
        QVERIFY(raw.isValid());
        QVERIFY(raw.supportsCharacter(QChar(0x4E0B))); // 下
        QVERIFY(raw.supportsCharacter(QChar(0x8F7D))); // 载
    }
};

int main(int argc, char *argv[])
{
    // A font configuration without any font folder: only fonts the test registers exist.
    QTemporaryDir configDir;
    QFile config(configDir.filePath(QStringLiteral("fonts.conf")));
    if (!configDir.isValid() || !config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>"
                 + configDir.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir></fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());

    QApplication app(argc, argv);
    TstVYFontFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vyfontfolder.moc"
