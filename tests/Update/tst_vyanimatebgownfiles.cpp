// The animated background's own files (its state file, the cached archive, the frames
// and the slogan) with something else in their place: a FIFO, a link to /dev/zero, or
// a regular file past its kind's limit. Every reader returns at once with bounded
// memory and takes its kind's damaged-file path; quitting does not wait on such a file.
#include "Model/VYAnimateBgModel.h"
#include "Model/VYCDNData.h"
#include "System/VYSystem.h"
#include "Thread/VYAnimateBgUpdateThread.h"
#include "Update/VYAnimateBgArchive.h"
#include "Update/VYAnimateBgManager.h"
#include "Widget/Home/VYAnimateBgPlayer.h"
#include "Widget/Home/VYExtentdWidget.h"
#include "support/VYHostileFile.h"
#include "support/VYPeakMemory.h"
#include "support/VYTestFiles.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTestZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
// Far below what reading a device or a file past its limit would take.
constexpr qint64 kMemoryBound = 48LL * 1024 * 1024;
constexpr qint64 kArchiveLimit = 4LL * 1024 * 1024;

enum Reader { StateFile, CachedArchive, Archive, Frame, Slogan };

// Ends a call that does not return: past its deadline it opens the FIFO at path for
// writing every 100 ms (a reader waiting in it then reads its end) and the row fails;
// past a second deadline it ends the process.
class Watchdog
{
public:
    Watchdog(const QString &path, const QByteArray &what)
        : m_path(QFile::encodeName(path))
        , m_what(what)
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    void watch()
    {
        using namespace std::chrono;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, seconds(20), [this] { return m_done; }))
            return;
        m_fired = true;
        const auto end = steady_clock::now() + seconds(60);
        while (!m_changed.wait_for(lock, milliseconds(100), [this] { return m_done; })) {
            struct stat info {};
            if (::lstat(m_path.constData(), &info) == 0 && S_ISFIFO(info.st_mode)) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            if (steady_clock::now() > end)
                qFatal("%s did not return", m_what.constData());
        }
    }

    QByteArray m_path;
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

QRgb shownColour(const QLabel *label)
{
    const QPixmap picture = label->pixmap(Qt::ReturnByValue);
    return picture.isNull() ? 0 : picture.toImage().pixel(0, 0);
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The model of an animation of one frame whose archive is served at /cdn/anim/bg.zip.
struct ServedAnimation
{
    ServedAnimation(VYTestHttpServer &server, const QByteArray &archive)
    {
        model.url = QStringLiteral("anim/bg.zip");
        model.md5 = md5Of(archive);
        model.frameRate = 1;
        model.durationInSecond = 1;
        cdn.url = server.url(QStringLiteral("/cdn/"));
        model.cdnList.append(&cdn);
        server.addFile(QStringLiteral("/cdn/anim/bg.zip"), archive);
    }

    VYAnimateBgModel model;
    VYCDNData cdn{nullptr};
};

// The paths the player's worker has reached.
std::mutex g_reachedMutex;
QStringList g_reached;

void recordReached(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_reachedMutex);
    g_reached.append(path);
}

bool reached(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_reachedMutex);
    return g_reached.contains(path);
}
}

class TestVYAnimateBgOwnFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void somethingElseInAFilesPlace_data();
    void somethingElseInAFilesPlace();
    void quittingWithAFifoFrameInPlaceEndsPromptly();
    void quittingWithAFifoArchiveInPlaceEndsPromptly();

private:
    QString cache() const { return VYSystem::instance()->getAnimateBgResPath(); }
    QString folder() const { return cache() + QLatin1Char('/') + kMd5; }
    QString placeFor(Reader reader) const;
    qint64 limitOf(Reader reader) const;
    static QByteArray headOf(Reader reader);
    void readStateFile();
    void readCachedArchive();
    void readArchive(const QString &path);
    void readSlogan(const QString &path);

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    QByteArray m_archive; // slogan.png and one frame
};

void TestVYAnimateBgOwnFiles::initTestCase()
{
    m_roots.reset(new VYTestRoots);
    QVERIFY(m_roots->isValid());
    m_archive = VYTestZip::archive(VYTestZip::animation(1));
    VYAnimateBgPlayer::s_frameHoldForTest = recordReached;
}

void TestVYAnimateBgOwnFiles::init()
{
    QDir(cache()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
    m_server.reset(new VYTestHttpServer);
    QVERIFY(m_server->isListening());
    std::lock_guard<std::mutex> lock(g_reachedMutex);
    g_reached.clear();
}

void TestVYAnimateBgOwnFiles::cleanupTestCase()
{
    VYAnimateBgPlayer::s_frameHoldForTest = nullptr;
}

QString TestVYAnimateBgOwnFiles::placeFor(Reader reader) const
{
    switch (reader) {
    case StateFile:
        return cache() + QStringLiteral("/animate_bg.json");
    case CachedArchive:
        return cache() + QLatin1Char('/') + md5Of(m_archive) + QStringLiteral(".zip");
    case Archive:
        return cache() + QStringLiteral("/other.zip");
    case Frame:
        return VYAnimateBgManager::framePath(folder(), 1);
    case Slogan:
        return VYAnimateBgManager::sloganPath(folder());
    }
    return QString();
}

qint64 TestVYAnimateBgOwnFiles::limitOf(Reader reader) const
{
    switch (reader) {
    case StateFile:
        return VYAnimateBgManager::kMaxStateFileBytes;
    case CachedArchive:
        return VYAnimateBgUpdateThread::kMaxArchiveBytes;
    case Archive:
        return kArchiveLimit;
    case Frame:
    case Slogan:
        return VYAnimateBgManager::kMaxPictureBytes;
    }
    return 0;
}

// What an oversized file of the kind starts with: for the pictures, one that decodes
// (the zeros after it do not matter to a decoder).
QByteArray TestVYAnimateBgOwnFiles::headOf(Reader reader)
{
    return reader == Frame || reader == Slogan ? vyPngBytes(QSize(8, 4), qRgb(0, 0, 255)) : QByteArray();
}

void TestVYAnimateBgOwnFiles::somethingElseInAFilesPlace_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("kind");

    const QList<QPair<Reader, const char *>> readers{{StateFile, "state file"},
                                                     {CachedArchive, "cached archive"},
                                                     {Archive, "archive unpacked"},
                                                     {Frame, "frame"},
                                                     {Slogan, "slogan"}};
    for (const auto &reader : readers) {
        for (const VYHostileFile::Kind kind : {VYHostileFile::Fifo, VYHostileFile::LinkToZero, VYHostileFile::Oversized})
            QTest::addRow("%s, %s", reader.second, VYHostileFile::name(kind)) << int(reader.first) << int(kind);
    }
}

// Each reader returns (a watchdog ends one that waits), its memory stays far below what
// reading the file would take, and the outcome is what a damaged file of that kind gets.
void TestVYAnimateBgOwnFiles::somethingElseInAFilesPlace()
{
    QFETCH(int, reader);
    QFETCH(int, kind);
    const QString path = placeFor(Reader(reader));
    QVERIFY(VYHostileFile::place(path, VYHostileFile::Kind(kind), limitOf(Reader(reader)) + 1));
    if (kind == VYHostileFile::Oversized) {
        QFile head(path);
        QVERIFY(head.open(QIODevice::ReadWrite));
        QCOMPARE(head.write(headOf(Reader(reader))), qint64(headOf(Reader(reader)).size()));
    }

    const VYPeakMemory memory;
    {
        const Watchdog watchdog(path, QTest::currentDataTag());
        switch (Reader(reader)) {
        case StateFile:
            readStateFile();
            break;
        case CachedArchive:
            readCachedArchive();
            break;
        case Archive:
            readArchive(path);
            break;
        case Frame:
            QVERIFY(VYAnimateBgPlayer::prepareFrame(path).isNull());
            break;
        case Slogan:
            readSlogan(path);
            break;
        }
        QVERIFY2(!watchdog.fired(), "did not return");
    }
    QVERIFY2(memory.growthBytes() < kMemoryBound, qPrintable(QString::number(memory.growthBytes())));
}

// As a missing state file: -1, outputs untouched; no animation from the cache.
void TestVYAnimateBgOwnFiles::readStateFile()
{
    QString outFolder = QStringLiteral("old");
    QString outMd5 = QStringLiteral("old");
    int rate = 7;
    int duration = 7;
    QCOMPARE(VYAnimateBgManager::instance()->getLastAnimateBgInfo(outFolder, outMd5, rate, duration), -1);
    QCOMPARE(outMd5, QStringLiteral("old"));
    QCOMPARE(outFolder, QStringLiteral("old"));
    QCOMPARE(rate, 7);
    VYAnimateBgPlayer player;
    QVERIFY(!player.startFromCache());
    QVERIFY(!player.isOn());
}

// As a bad download: deleted, downloaded again and unpacked.
void TestVYAnimateBgOwnFiles::readCachedArchive()
{
    const ServedAnimation served(*m_server, m_archive);
    VYAnimateBgUpdateThread::s_backoffUnitMs = 10;

    VYAnimateBgUpdateThread thread;
    thread.setModel(&served.model);
    QSignalSpy finished(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    thread.start();
    const bool reported = finished.wait(15000);
    thread.stop();
    thread.wait();
    QVERIFY(reported);
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(m_server->requestCount(), 1);
    const QString archive = placeFor(CachedArchive);
    QVERIFY(QFileInfo(archive).isFile() && !QFileInfo(archive).isSymLink());
    QCOMPARE(vyReadTestFile(archive), m_archive);
    const QString frames = cache() + QLatin1Char('/') + served.model.md5;
    QCOMPARE(vyReadTestFile(VYAnimateBgManager::framePath(frames, 1)), QByteArray("frame 1"));
}

// Not opened, not a byte read: nothing unpacked.
void TestVYAnimateBgOwnFiles::readArchive(const QString &path)
{
    VYAnimateBgArchive::Limits limits;
    limits.maxArchiveBytes = kArchiveLimit;
    limits.maxEntryBytes = 1024 * 1024;
    limits.maxTotalBytes = 4 * 1024 * 1024;
    limits.frameCount = 1;
    const VYAnimateBgArchive::Result result = VYAnimateBgArchive::unpack(path, folder(), limits);
    QVERIFY(!result.opened);
    QVERIFY(!result.isWhole());
    QCOMPARE(result.bytesRead, 0);
    QCOMPARE(vyEntryNames(folder()), QStringList());
}

// As a slogan that does not decode: the animation plays, and the logo column keeps
// the picture it showed.
void TestVYAnimateBgOwnFiles::readSlogan(const QString &path)
{
    const QString red = m_roots->root() + QStringLiteral("/red.png");
    QVERIFY(vyWriteTestFile(red, vyPngBytes(QSize(8, 4), qRgb(255, 0, 0))));
    QVERIFY(vyWriteTestFile(VYAnimateBgManager::framePath(folder(), 1), vyPngBytes(QSize(8, 4), qRgb(0, 0, 255))));
    VYAnimateBgPlayer player;
    QVERIFY(player.startAnimateBg(folder(), 1, 1));
    QVERIFY(player.isOn());
    VYExtentdWidget column;
    column.setImage(red);
    column.setImage(path);
    QTRY_VERIFY(!column.isImagePending());
    QCOMPARE(shownColour(column.imageLabelWidget()), qRgb(255, 0, 0));
}

// The worker stands at a FIFO frame when the player goes: the player's end does not
// wait for a writer that never comes.
void TestVYAnimateBgOwnFiles::quittingWithAFifoFrameInPlaceEndsPromptly()
{
    const QString fifo = VYAnimateBgManager::framePath(folder(), 1);
    QVERIFY(VYHostileFile::place(fifo, VYHostileFile::Fifo));
    QVERIFY(vyWriteTestFile(VYAnimateBgManager::sloganPath(folder()), vyPngBytes(QSize(8, 4), qRgb(255, 0, 0))));
    const Watchdog watchdog(fifo, "the player's end");
    {
        VYAnimateBgPlayer player;
        QVERIFY(player.startAnimateBg(folder(), 1, 1));
        QTRY_VERIFY(reached(fifo));
    }
    QVERIFY2(!watchdog.fired(), "the player's end waited for the FIFO");
}

// A FIFO in the archive's place is a bad download: deleted, and the download that
// follows ends at the stop request.
void TestVYAnimateBgOwnFiles::quittingWithAFifoArchiveInPlaceEndsPromptly()
{
    const QString archive = placeFor(CachedArchive);
    QVERIFY(VYHostileFile::place(archive, VYHostileFile::Fifo));
    VYTestHttpServer::Behaviour stalled;
    stalled.headerDelayMs = 60000;
    m_server->setBehaviour(QStringLiteral("/cdn/anim/bg.zip"), stalled);
    const ServedAnimation served(*m_server, m_archive);

    const Watchdog watchdog(archive, "the download thread's end");
    VYAnimateBgUpdateThread thread;
    thread.setModel(&served.model);
    QSignalSpy finished(&thread, &VYAnimateBgUpdateThread::downloadFinshed);
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 15000);
    thread.stop();
    thread.wait();
    QVERIFY2(!watchdog.fired(), "the thread's end waited for the FIFO");
    QCOMPARE(finished.count(), 1);
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(!VYHostileFile::stillThere(archive, VYHostileFile::Fifo));
}

QTEST_MAIN(TestVYAnimateBgOwnFiles)
#include "tst_vyanimatebgownfiles.moc"
