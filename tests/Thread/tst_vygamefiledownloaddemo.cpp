/*
 * Runs the demo CDN scripts once into a temporary folder, then reads their output back through the
 * launcher's own data manager. The test case starts no server: it turns addresses into paths below
 * the "www" folder and opens the files directly. Everything it asks comes from the state of one
 * data manager instance, so the order matters: the configuration is parsed first, it leads to the
 * file list, and the chosen CDN then decides the download addresses. Each listed file is compared
 * with its entry by size, MD5 and sample hash.
 */
#include "Common/VYMd5.h"
#include "Game/VYGameFileDataManager.h"
#include "Model/VYCDNData.h"
#include "Model/VYGameFileMode.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kOrigin = QStringLiteral("http://127.0.0.1:18480");

// A file that cannot be opened gives the same empty result as an empty one, so a missing
// configuration shows up as a parse failure in the caller.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program to its end; its exit code, or -1 when it did not run or end.
int runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A program that could not start also lands here, as does one still running after 120000 ms
    // (two minutes). The second wait lets the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // After a crash the exit code means nothing, so it is not passed on.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
}

// The demo CDN's generator writes a game the launcher reads as its own: the
// configuration and file list parse, and every file matches its entry.
class TstVYGameFileDownloadDemo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VYTestRoots> m_roots;
    // The folder is deleted together with this object, so the generated game lasts for the whole
    // test.
    QTemporaryDir m_out;
    QString m_hlx = QStringLiteral(VY_BIN_DIR "/democdn/HLX.exe");

private slots:
    void initTestCase()
    {
        m_roots.reset(new VYTestRoots);
        QVERIFY(m_roots->isValid() && m_out.isValid());
        QVERIFY2(!QStandardPaths::findExecutable("python3").isEmpty(), "python3 is missing (scripts/install-deps.sh)");
        QVERIFY2(QFileInfo::exists(m_hlx), qPrintable(m_hlx));
        const QString tools = QStringLiteral(VY_SOURCE_DIR "/tools/democdn/");
        QCOMPARE(runTool("bash", {tools + "democdn.sh", "generate", "--small", "--out", m_out.path(), "--hlx", m_hlx}),
                 0);
        QCOMPARE(runTool("python3", {tools + "democdn.py", "config", "--out", m_out.path(), "--origin", kOrigin, "--no-launcher-index"}), 0);
    }

    void generatedGameReadsBack()
    {
        VYGameFileDataManager *data = VYGameFileDataManager::instance();
        const QString www = m_out.path() + "/www";
        QCOMPARE(data->setConfigJsonData(readFile(www + "/pcstarter/prod/game/V143/4/index.json")), 0);
        const QList<VYCDNData> cdns = data->getCdnList();
        QCOMPARE(cdns.size(), 2);
        QCOMPARE(cdns.at(0).url, kOrigin + "/cdn-slow/");
        QCOMPARE(cdns.at(1).url, kOrigin + "/cdn-fast/");
        QVERIFY(data->isSampleHashSwitchOn());
        QCOMPARE(data->getRemoteVersion(), QStringLiteral("1.0.0"));

        // Both CDN addresses serve the folder "cdn".
        const QString listPath = data->getFileListUrl().replace(kOrigin + "/cdn-slow/", www + "/cdn/");
        QCOMPARE(data->setFilesJsonData(readFile(listPath)), 0);
        // The file list was found through the slow address; switching to the second CDN here is
        // what makes the entries below expect "/cdn-fast/".
        data->setCdnUrl(cdns.at(1).url);
        const QString base = data->getResourcesBasePath();

        QStringList dests;
        qint64 total = 0;
        for (const QVariant &value : data->getRemoteResources()) {
            VYGameFileMode entry;
            entry.fromMap(value.toMap());
            dests << entry.dest;
            total += entry.size;
            const QString path = www + "/cdn/" + base + entry.dest;
            QCOMPARE(entry.getCdnUrl(), kOrigin + "/cdn-fast/" + base + entry.dest);
            QCOMPARE(QFileInfo(path).size(), entry.size);
            char md5[VYMd5::kDigestTextSize];
            QCOMPARE(VYMd5::fileMd5(path, entry.size, md5), 0);
            QCOMPARE(QString::fromLatin1(md5), entry.md5);
            const QByteArray sampled =
                VYMd5::sampleFileHash(path, entry.size, data->getSampleBlockMaxSize(), double(data->getSampleNum()));
            QCOMPARE(QString::fromLatin1(sampled), entry.sampleHash);
        }
        // An empty list would pass the loop above without one check, so the exact count matters.
        // It has to follow the file set of the "--small" game.
        QCOMPARE(dests.size(), 12);
        QVERIFY(dests.contains("HLX.exe") && dests.contains("Config/.settings"));
        QCOMPARE(readFile(www + "/cdn/" + base + "HLX.exe"), readFile(m_hlx));
        QVERIFY(total > 2 * 1024 * 1024);
        // Some files are hashed by samples, one file is empty.
        QVERIFY(data->getSampleBlockMaxSize() < 2 * 1024 * 1024);
        QVERIFY(QDir(www + "/cdn/" + base + "Data/Paks").entryInfoList(QDir::Files).first().size()
                > data->getSampleBlockMaxSize());
        QCOMPARE(QFileInfo(www + "/cdn/" + base + "Data/Empty/placeholder.txt").size(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TstVYGameFileDownloadDemo)
#include "tst_vygamefiledownloaddemo.moc"
