#include "Common/VYEncryptUtil.h"
#include "Common/VYLog.h"
#include "File/VYFilePreference.h"
#include "File/VYFileUtil.h"
#include "File/VYGameDownloadParams.h"
#include "Game/VYGameFileCheckCachedManager.h"
#include "Game/VYGameFileDataManager.h"
#include "System/VYDeploySettings.h"
#include "System/VYSystem.h"
#include "System/VYSystemDevice.h"
#include "support/VYHangWatchdog.h"
#include "support/VYHostileFile.h"
#include "support/VYLogCapture.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Far above what reading a record in blocks takes, far below what reading an endless
// device into memory takes.
constexpr qint64 kMemoryBoundBytes = 64 * 1024 * 1024;

// One reader of a record of ours: valid is a record it reads as valid; tookDamagedPath
// calls the reader and tells whether it handled the file as its kind's damaged files
// are (false for the valid record). Where loopReadsAsMissing, the reader looks for its
// record through links first: a link to itself there reads as no record, and the next
// write of the record replaces it.
struct RecordCase
{
    QString path;
    qint64 limit;
    QByteArray valid;
    std::function<bool(const QString &path)> tookDamagedPath;
    bool loopReadsAsMissing = false;
};

bool replacedByRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

bool gone(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

QByteArray scrambled(const QByteArray &json)
{
    QByteArray out;
    VYEncryptUtil::scramblePreference(out, json);
    return out;
}

bool preferenceReadFails(const QString &)
{
    QString value = QStringLiteral("left over");
    return VYFilePreference::instance()->read(QStringLiteral("exit"), value) == -1 && value.isEmpty();
}

// An update that meets a damaged file drops it and fails; the next one starts anew.
bool preferenceUpdateDropsTheFile(const QString &path)
{
    VYLogCapture log;
    VYFilePreference *preferences = VYFilePreference::instance();
    QString value;
    return preferences->update(QStringLiteral("exit"), QStringLiteral("1")) == -1
           && log.contains(QStringLiteral("update preferce data is unvalid"), VYLogError) && gone(path)
           && preferences->update(QStringLiteral("exit"), QStringLiteral("1")) == 0
           && preferences->read(QStringLiteral("exit"), value) == 0 && value == QLatin1String("1");
}

bool downloadParamsDropTheFile(const QString &path)
{
    VYGameDownloadParams *params = VYGameDownloadParams::instance();
    QString value;
    return params->readParams(QStringLiteral("downloadTime"), value) == -1
           && params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("7")) == -1 && gone(path)
           && params->updateParams(QStringLiteral("downloadTime"), QStringLiteral("7")) == 0;
}

// Reported as a record that does not parse is, with what was wrong in place of the parser's text.
bool versionRecordReportedDamaged(const QString &)
{
    VYLogCapture log;
    VYGameFileDataManager::instance()->getLocalGameListCacheData();
    VYGameFileDataManager::instance()->readHistoryFilesConfig();
    const auto reported = [&log](const QString &prefix) {
        return log.contains(prefix + QLatin1String("not a regular file"), VYLogError)
               || log.contains(prefix + QLatin1String("larger than its kind allows"), VYLogError);
    };
    return reported(QStringLiteral("local cache gameFile error"))
           && reported(QStringLiteral("local game verison file error,"));
}

// A list that cannot be trusted costs every list of its kind.
bool checkListRemoved(const QString &path)
{
    VYGameFileCheckCachedManager::instance()->getLocalCheckedFileList(1);
    return gone(path);
}

bool deviceIdMadeAnew(const QString &path)
{
    return VYSystemDevice::loadOrCreateDeviceId(path, QStringLiteral("run-guid")) == QLatin1String("run-guid")
           && replacedByRegularFile(path);
}

bool deploySettingsLeftAtDefaults(const QString &path)
{
    return VYDeploySettings::load(QFileInfo(path).path()).primaryCdnHost
           == VYDeploySettings::load(QString()).primaryCdnHost;
}
}

class TestVYRecordReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedRecordsTakeTheirKindsDamagedPath_data();
    void damagedRecordsTakeTheirKindsDamagedPath();
    void validRecordsAreRead_data();
    void validRecordsAreRead();

private:
    QMap<QString, RecordCase> recordCases() const;

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTrackCapture> m_tracks;
};

void TestVYRecordReaders::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_tracks.reset(new VYTrackCapture);
    QVERIFY(QDir().mkpath(m_roots->cacheFolder()));
    QVERIFY(QDir().mkpath(m_roots->cachePath()));
    // Made now: made in a row, it would read (and drop) the lists before the row's call.
    VYGameFileCheckCachedManager::instance();
}

QMap<QString, RecordCase> TestVYRecordReaders::recordCases() const
{
    const QString cache = m_roots->cacheFolder();
    const qint64 small = VYFileUtil::kSmallRecordMaxBytes;
    const qint64 list = VYFileUtil::kFileListRecordMaxBytes;
    const QByteArray preference = scrambled(R"({"exit":"0"})");
    return {
        {"preferences: read", {cache + "/vy_game_temp.bin", small, preference, preferenceReadFails}},
        {"preferences: update", {cache + "/vy_game_temp.bin", small, preference, preferenceUpdateDropsTheFile}},
        {"download parameters",
         {cache + "/game_download_params.json", small, R"({"downloadTime":"3"})", downloadParamsDropTheFile}},
        {"version record",
         {cache + "/version.txt", list, R"({"resource":[],"resourcesExcludePath":[]})", versionRecordReportedDamaged,
          true}},
        {"check list",
         {cache + "/vy_check_list/1_vy_hash_check_list_cached.json", list,
          R"({"resources":[{"dest":"a.pak","isNeedDownload":0}]})", checkListRemoved, true}},
        {"device id", {m_roots->cachePath() + "/vy_tavi_cached.json", small, R"({"did":"stored"})", deviceIdMadeAnew}},
        {"deploy settings",
         {m_roots->root() + "/deploy/VYLauncher.ini", small, "[hosts]\nprimary_cdn=https://read.test\n",
          deploySettingsLeftAtDefaults}},
    };
}

void TestVYRecordReaders::damagedRecordsTakeTheirKindsDamagedPath_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("kind");
    const QMap<QString, RecordCase> cases = recordCases();
    for (const QString &reader : cases.keys()) {
        for (VYHostileFile::Kind kind : VYHostileFile::allKinds()) {
            if (kind == VYHostileFile::LinkLoop && cases.value(reader).loopReadsAsMissing)
                continue;
            const QByteArray row = (reader + QStringLiteral(", ") + QLatin1String(VYHostileFile::name(kind))).toUtf8();
            QTest::newRow(row.constData()) << reader << int(kind);
        }
    }
}

void TestVYRecordReaders::damagedRecordsTakeTheirKindsDamagedPath()
{
    QFETCH(QString, reader);
    QFETCH(int, kind);
    const RecordCase record = recordCases().value(reader);
    QVERIFY(VYHostileFile::place(record.path, VYHostileFile::Kind(kind), record.limit + 1, record.valid));

    VYPeakMemory memory;
    bool damagedPath = false;
    {
        VYHangWatchdog watchdog(QTest::currentDataTag());
        damagedPath = record.tookDamagedPath(record.path);
    }
    QVERIFY(damagedPath);
    QVERIFY2(memory.growthBytes() < kMemoryBoundBytes, QByteArray::number(memory.growthBytes()).constData());
    QFile::remove(record.path);
}

// The fixture's own check: each reader tells a valid record from a damaged one.
void TestVYRecordReaders::validRecordsAreRead_data()
{
    QTest::addColumn<QString>("reader");
    for (const QString &reader : recordCases().keys())
        QTest::newRow(reader.toUtf8().constData()) << reader;
}

void TestVYRecordReaders::validRecordsAreRead()
{
    QFETCH(QString, reader);
    const RecordCase record = recordCases().value(reader);
    QVERIFY(VYHostileFile::place(record.path, VYHostileFile::Oversized, record.valid.size(), record.valid));
    QVERIFY(!record.tookDamagedPath(record.path));
    QFile::remove(record.path);
}

QTEST_GUILESS_MAIN(TestVYRecordReaders)
#include "tst_vyrecordreaders.moc"
