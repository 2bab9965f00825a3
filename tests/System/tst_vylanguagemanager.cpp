/*
 * Checks the translator and the font handling against real catalogues and font files, inside
 * temporary roots. initTestCase builds the roots before the log and event captures, and init
 * empties both captures before each test and data row, so counts start from zero. The font tests
 * copy files from the build's output into the test's own font folder, call VYFontManager, then
 * compare the QFont, the cached family and the captured ExeError messages. Installed translators
 * and cached families last for the whole process, so a test can see what an earlier one left.
 */
#include "Report/VYTrackEventId.h"
#include "System/VYFontManager.h"
#include "System/VYlanguageManager.h"
#include "support/VYLogCapture.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>
#include <memory>

namespace {
// Shown by QVERIFY2 when the build's output has no such font, so that a setup problem isn't taken
// for a loading failure.
const char kFontsMissing[] = "the font folder lacks the file: install the font packages "
                             "(scripts/install-deps.sh), then configure the build again";

// Counts the language-change events the application object receives.
class LanguageChangeCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter installed on the application object also sees the events of other objects in
        // the main thread, so the receiver has to be compared as well as the type.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count;
        // False lets the event go on to its receiver; the counter just watches.
        return false;
    }
};
}

// Qt Test runs the slots in the order of their declaration. That matters for the fonts:
// setFontRegistersOnceThenUsesTheFamily needs a file name that no earlier slot has put into the
// family map.
class TstVYlanguageManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYLogCapture> m_log;
    std::unique_ptr<VYTrackCapture> m_track;

    // Needs m_roots, so it can't be called before initTestCase has run.
    QString fontFolder() const { return m_roots->applicationDir() + QStringLiteral("/font"); }

    // Copies a font the build placed beside the launcher into the test's font folder.
    bool provideFont(const QString &fileName)
    {
        const QString source = QStringLiteral(VY_BIN_DIR "/font/") + fileName;
        QDir().mkpath(fontFolder());
        // QFile::copy refuses to overwrite, so a copy left by an earlier test must go first, or
        // this one would return false.
        QFile::remove(fontFolder() + QLatin1Char('/') + fileName);
        return QFile::copy(source, fontFolder() + QLatin1Char('/') + fileName);
    }

    // The messages of the ExeError events since the last init, in the order the capture returns
    // them.
    QStringList errorMessages() const
    {
        QStringList messages;
        for (const QJsonObject &event : m_track->events(VYTrackEventId::ExeError))
            messages << event.value("msg").toString();
        return messages;
    }

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_log = std::make_unique<VYLogCapture>();
        m_track = std::make_unique<VYTrackCapture>();
    }

    void init()
    {
        m_log->clear();
        m_track->clear();
    }

    void installTranslatorTranslatesAndReplacesItself()
    {
        const QString exitSource = QStringLiteral("\u9000\u51fa");    // "exit"
        const QString repairSource = QStringLiteral(
            "\u60a8\u786e\u5b9a\u8981\u8fdb\u884c\u6e38\u620f\u5ba2\u6237\u7aef\u4fee\u590d\u5417\uff1f"
            "\u786e\u5b9a\u4fee\u590d\u540e\uff0c\u5c06\u5bf9\u60a8\u5f53\u524d\u5df2\u5b89\u88c5\u7684"
            "\u6e38\u620f\u76ee\u5f55\u8fdb\u884c\u626b\u63cf\u548c\u4fee\u590d\uff0c\u8bf7\u8010\u5fc3"
            "\u7b49\u5f85\u3002");
        // Before a translator is installed, the lookup gives back its source text. This proves
        // that the "Exit" below comes from the catalogue.
        QCOMPARE(QCoreApplication::translate("VYHomeWidget", exitSource.toUtf8().constData()), exitSource);
        LanguageChangeCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);

        QVERIFY(VYlanguageManager::instance()->installTranslator());
        QCOMPARE(QCoreApplication::translate("VYHomeWidget", exitSource.toUtf8().constData()), QStringLiteral("Exit"));
        QCOMPARE(QCoreApplication::translate("VYHomeWidget", repairSource.toUtf8().constData()),
                 QStringLiteral("Are you sure you want to repair the Game Client?\nIf you confirm, we will scan the "
                                "game directory and fix its content. It might take a while."));
        // A text without an entry shows its source.
        QCOMPARE(QCoreApplication::translate("VYHomeWidget", "Trevanis"), QStringLiteral("Trevanis"));
        QVERIFY(m_log->contains(QStringLiteral("launguage-bSimpleLanague:1"), 1));
        // The first installation has nothing to replace, so no removal is logged yet.
        QCOMPARE(m_log->count(QStringLiteral("removeTranslator:1")), 0);

        QVERIFY(VYlanguageManager::instance()->installTranslator());
        // The log isn't cleared between the two calls: one removal from the second call, and 1 + 1
        // = 2 installation lines in total.
        QCOMPARE(m_log->count(QStringLiteral("removeTranslator:1"), 1), 1);
        QCOMPARE(m_log->count(QStringLiteral("launguage-bSimpleLanague:1"), 1), 2);
        QCOMPARE(QCoreApplication::translate("VYHomeWidget", exitSource.toUtf8().constData()), QStringLiteral("Exit"));
        // Delivers language changes that are still queued. The count is a lower bound because Qt
        // also raises the event when a translator is removed: two installations and one removal
        // may give 3.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::LanguageChange);
        QVERIFY(counter.count >= 2);
        QCoreApplication::instance()->removeEventFilter(&counter);
    }

    void bothCataloguesAreEmbedded()
    {
        // Paths beginning with ":" name Qt resources, so these checks need no file on disk.
        QVERIFY(QFile::exists(QLatin1String(VYlanguageManager::kEnglishCatalogue)));
        QVERIFY(QFile::exists(QStringLiteral(":/vy/lanague/lanague_cn.qm")));
    }

    void buildPlacesEveryFontFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("regular") << "OPlusSans3-Regular.ttf";
        QTest::newRow("bold") << "OPlusSans3-Bold.ttf";
        QTest::newRow("heading") << "FZLanTingHeiS-H-GB.ttf";
        QTest::newRow("normal") << "source han sans-normal.otf";
    }

    void buildPlacesEveryFontFile()
    {
        QFETCH(QString, fileName);
        // Looks in the build's folder first; a failure after this line is one of copying or
        // loading, not of a missing font package.
        QVERIFY2(QFile::exists(QStringLiteral(VY_BIN_DIR "/font/") + fileName), kFontsMissing);
        QVERIFY(provideFont(fileName));
        QString family;
        // loadFont returns 0 and fills family, but must leave the family map alone: the next test
        // expects -1 for the regular font, which was loaded here.
        QCOMPARE(VYFontManager::loadFont(family, fileName), 0);
        QVERIFY(!family.isEmpty());
    }

    void setFontRegistersOnceThenUsesTheFamily()
    {
        const QString fileName = QStringLiteral("OPlusSans3-Regular.ttf");
        QVERIFY2(QFile::exists(QStringLiteral(VY_BIN_DIR "/font/") + fileName), kFontsMissing);
        QVERIFY(provideFont(fileName));
        QString family;
        // Precondition: the name isn't in the map yet, so the setFont below has to read the file.
        QCOMPARE(VYFontManager::getCachedFamily(family, fileName), -1);

        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(11);
        VYFontManager::setFont(font, fileName, 14);
        QCOMPARE(font.pixelSize(), 14);
        QCOMPARE(VYFontManager::getCachedFamily(family, fileName), 0);
        QCOMPARE(font.family(), family);

        // The second request takes the family from the map: the file is not needed.
        QVERIFY(QFile::remove(fontFolder() + QLatin1Char('/') + fileName));
        QFont second(QStringLiteral("Serif"));
        second.setPixelSize(9);
        // A size of 0 changes the family and leaves the pixel size, so the 9 set above stays.
        VYFontManager::setFont(second, fileName, 0);
        QCOMPARE(second.family(), family);
        QCOMPARE(second.pixelSize(), 9);
        QVERIFY(errorMessages().isEmpty());
    }

    void unusableFontFileLeavesTheFamily_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("report");
        // A report is the file name followed by the reason, so with an empty name it begins with
        // the comma.
        QTest::newRow("empty name") << QString() << QByteArray() << ", font name is null";
        QTest::newRow("missing file") << "FZLanTingHeiS-H-GB-missing.ttf" << QByteArray()
                                      << "FZLanTingHeiS-H-GB-missing.ttf, font not exist";
        // An empty report means that no ExeError event is expected: Qt's refusal of the content
        // passes without one.
        QTest::newRow("not a font") << "broken.ttf" << QByteArray("not a font") << QString();
    }

    void unusableFontFileLeavesTheFamily()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, report);
        // Just the "not a font" row has content. The QFile closes at the end of this block, so the
        // bytes are on disk before setFont reads them.
        if (!content.isEmpty()) {
            QDir().mkpath(fontFolder());
            QFile file(fontFolder() + QLatin1Char('/') + fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QFont font(QStringLiteral("Serif"));
            font.setPixelSize(10);
            VYFontManager::setFont(font, fileName, 16);
            // The size is applied even though the family could not be: Serif stays, while 10
            // becomes 16.
            QCOMPARE(font.family(), QStringLiteral("Serif"));
            QCOMPARE(font.pixelSize(), 16);
            // Every request tries again, and reports again.
            QCOMPARE(errorMessages().size(), report.isEmpty() ? 0 : attempt);
            if (!report.isEmpty())
                QCOMPARE(errorMessages().last(), report);
        }
        QString family;
        // A failure leaves no entry in the map; an entry would stop later requests from trying the
        // file again.
        QCOMPARE(VYFontManager::getCachedFamily(family, fileName), -1);
    }

    void familyMapKeepsTheFirstEntry()
    {
        // An empty family or an empty file name is refused with -1 and stores nothing.
        QCOMPARE(VYFontManager::cacheFamily(QString(), QStringLiteral("a.ttf")), -1);
        QCOMPARE(VYFontManager::cacheFamily(QStringLiteral("A"), QString()), -1);
        QCOMPARE(VYFontManager::cacheFamily(QStringLiteral("First"), QStringLiteral("map.ttf")), 0);
        // A second family for a known file also returns 0, but the first one stays. The result
        // therefore doesn't tell whether the map changed.
        QCOMPARE(VYFontManager::cacheFamily(QStringLiteral("Second"), QStringLiteral("map.ttf")), 0);
        QString family;
        QCOMPARE(VYFontManager::getCachedFamily(family, QStringLiteral("map.ttf")), 0);
        QCOMPARE(family, QStringLiteral("First"));
    }
};

// Qt's font database needs a QGuiApplication; a QCoreApplication would not do for these tests.
int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    TstVYlanguageManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vylanguagemanager.moc"
