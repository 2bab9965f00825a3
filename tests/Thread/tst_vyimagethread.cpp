/*
 * Checks how VYImageThread names, loads, downloads, retries and drops banner pictures, using a
 * test HTTP server and real files in the image folder. Banners go in through addModel(), the
 * worker takes them from the cache or the server, and the finished pictures come back through a
 * signal that a Deliveries object records. Handing banners over and receiving pictures both need
 * the GUI thread's event loop, so the tests decide what may happen by when they process events.
 * The QTRY macros process them while they wait, whereas plain checks and sleeps do not. The server
 * and the folder are shared, and init() clears the recorded requests and the cached files before
 * each test.
 */
#include "Common/VYMd5.h"
#include "Model/VYBarNewsModel.h"
#include "Report/VYTrackEventId.h"
#include "System/VYSystem.h"
#include "Thread/VYImageThread.h"
#include "support/VYDecodeCount.h"
#include "support/VYPictureBomb.h"
#include "support/VYTestFiles.h"
#include "support/VYFileSizeLimit.h"
#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"
#include "support/VYTrackCapture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <memory>

namespace {
// Loaded pictures are scaled to exactly this size, whatever their own shape: a 1x1 picture also
// comes out as 454x240.
const QSize kSliderSize(454, 240);

QByteArray pngBytes(const QSize &size, QRgb colour = qRgb(200, 40, 40))
{
    return vyPngBytes(size, colour);
}

// Writes the most significant byte first, as PNG stores its numbers. For example 100000, which is
// 0x000186A0, becomes the bytes 00 01 86 A0.
void putBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A real 1x1 PNG whose header claims width x height (with a matching checksum).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = pngBytes(QSize(1, 1));
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. Left as it was, it would no longer match, and the picture
    // could be refused for that instead of for its size.
    putBigEndian(bytes, 29, vyPngCrc32(bytes.mid(12, 17)));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Without a click address the banner gets one derived from the picture address but different from
// it, so a test can tell which of the two was delivered.
VYBarNewsModel banner(const QString &imgUrl, const QString &clickUrl = QString())
{
    VYBarNewsModel model;
    model.imgUrl = imgUrl;
    model.clickUrl = clickUrl.isEmpty() ? imgUrl + QStringLiteral("/page") : clickUrl;
    return model;
}

// The result code is dropped: for an empty address the path simply comes back empty.
QString cachePathOf(const QString &url)
{
    QString path;
    VYImageThread::getImageCachePath(url, path);
    return path;
}

// What is kept of one delivered picture: its number within the batch, the click address and the
// size after scaling.
struct Delivery
{
    int index;
    QString url;
    QSize size;
};

// Records every picture delivered, on the thread that emits (the GUI thread).
class Deliveries : public QObject
{
public:
    explicit Deliveries(VYImageThread *thread)
    {
        // This object is the context of the connection, so a signal emitted by another thread is
        // queued and the function runs on the thread this object lives on. Destroying the object
        // also ends the connection.
        connect(thread, &VYImageThread::downloadFinished, this,
                [this](int index, const QPixmap *pixmap, const QString *url) {
                    list.append({index, *url, pixmap->size()});
                    // The receiver has to free the picture. Its size is read above, before it
                    // goes.
                    delete pixmap;
                });
    }
    // Gives the numbers in order of arrival, which the tests compare with the order in which the
    // banners were added.
    QList<int> indexes() const
    {
        QList<int> result;
        for (const Delivery &delivery : list)
            result << delivery.index;
        return result;
    }
    QList<Delivery> list;
};
}

class TstVYImageThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<VYTestRoots> m_roots;
    std::unique_ptr<VYTestHttpServer> m_server;
    QString m_imageDir;

private slots:
    void initTestCase()
    {
        m_roots = std::make_unique<VYTestRoots>();
        QVERIFY(m_roots->isValid());
        m_server = std::make_unique<VYTestHttpServer>();
        QVERIFY(m_server->isListening());
        m_imageDir = VYSystem::instance()->getImageDirectoryPath();
        // QDir takes an empty path for the current directory, which init() would then delete with
        // its contents, so the run has to stop here.
        QVERIFY(!m_imageDir.isEmpty());
        // This is the first pause, and the next one is twice as long. It is also the time
        // failedPictureComesAfterTheOthers() has to make its picture available again before the
        // second try, so a much smaller value would make that test unreliable.
        VYImageThread::s_retryPauseMs = 300;
    }

    void init()
    {
        m_server->clearRequests();
        QDir(m_imageDir).removeRecursively();
        QVERIFY(QDir().mkpath(m_imageDir));
    }

    void cacheName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png") << "https://cdn.example/top/banner1.png" << ".png";
        QTest::newRow("upper case kept") << "https://cdn.example/a.JPEG" << ".JPEG";
        // The query has to go before the last slash is searched for. Otherwise the last part would
        // be "y", and the suffix would be lost.
        QTest::newRow("query with a path") << "https://cdn.example/a.png?x=/../../y" << ".png";
        // A banner without a usable suffix gets none at all, whereas the icon cache falls back to
        // ".png".
        QTest::newRow("query with a dot") << "https://cdn.example/a?v=1.2" << "";
        QTest::newRow("no dot") << "https://cdn.example/banner" << "";
        QTest::newRow("dot in the host only") << "https://cdn.example.com/banner" << "";
        QTest::newRow("dot in a folder only") << "https://cdn.example/v1.2/banner" << "";
        // Five characters after the dot are the most that count as a suffix. This row and the next
        // one sit on either side of that limit.
        QTest::newRow("six characters") << "https://cdn.example/a.abcdef" << "";
        QTest::newRow("five characters") << "https://cdn.example/a.abcde" << ".abcde";
        // The encoded slash must not reach the file name in either form, so the whole suffix is
        // dropped.
        QTest::newRow("encoded slash") << "https://cdn.example/a.p%2Fg" << "";
        QTest::newRow("ends with a dot") << "https://cdn.example/a." << "";
        QTest::newRow("fragment") << "https://cdn.example/a.gif#x.y/z" << ".gif";
    }

    void cacheName()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        char digest[VYMd5::kDigestTextSize];
        // The digest is taken over the whole address, query and fragment included, so two
        // addresses that differ only in the query get different cache files. The temporary byte
        // array lives until the call has returned, which is long enough for the pointer into it.
        VYMd5::stringMd5(url.toUtf8().constData(), digest);
        QString path = QStringLiteral("old");
        QCOMPARE(VYImageThread::getImageCachePath(url, path), 0);
        QCOMPARE(path, m_imageDir + QLatin1Char('/') + QString::fromLatin1(digest) + extension);
    }

    void cacheNameOfEmptyAddress()
    {
        // A stale path would let a caller who ignores the result use the wrong file, so the
        // refusal has to clear it as well.
        QString path = QStringLiteral("old");
        QCOMPARE(VYImageThread::getImageCachePath(QString(), path), -1);
        QVERIFY(path.isEmpty());
    }

    void loadImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        QTest::newRow("1x1") << pngBytes(QSize(1, 1)) << true;
        // The limit of 4096 pixels a side is inclusive. The next two rows exceed it by one pixel,
        // each in one direction only, so width and height are both shown to be checked.
        QTest::newRow("4096 x 4096") << pngBytes(QSize(4096, 4096)) << true;
        QTest::newRow("4097 wide") << pngBytes(QSize(4097, 1)) << false;
        QTest::newRow("4097 high") << pngBytes(QSize(1, 4097)) << false;
        // The file is tiny, but at 4 bytes a pixel the claimed size would need 40 GB, so the
        // refusal has to rest on the header alone.
        QTest::newRow("1x1 claiming 100000 x 100000") << pngClaiming(100000, 100000) << false;
        QTest::newRow("not a picture") << QByteArray("<html>404</html>") << false;
        // The header chunk ends at byte 33, so 40 bytes keep a valid size but hardly anything of
        // the chunk after it. The size check passes and the decoding has to fail.
        QTest::newRow("cut short") << pngBytes(QSize(64, 64), qRgb(1, 2, 3)).left(40) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void loadImage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        // The name has no suffix, so the format can only be recognised from the content.
        const QString path = m_imageDir + QStringLiteral("/picture");
        QVERIFY(writeFile(path, bytes));
        QImage image;
        QCOMPARE(VYImageThread::loadImage(path, kSliderSize, image), loads);
        // A refused picture must leave the image null, so that a caller cannot show a partly
        // decoded one.
        QCOMPARE(image.isNull(), !loads);
        if (loads)
            QCOMPARE(image.size(), kSliderSize);
    }

    // Cached pictures are decoded by the worker, never on the GUI thread (a large one
    // holds it for up to a second), and all come before any download, in the order the
    // banners were added.
    void cachedPicturesComeFromTheWorkerFirst()
    {
        VYDecodeCount decodes;
        m_server->addFile(QStringLiteral("/fresh.png"), pngBytes(QSize(30, 30)));
        VYImageThread thread;
        thread.setPictureSize(kSliderSize);
        Deliveries deliveries(&thread);
        // The banner that needs a download is added first on purpose. With number 0 it would also
        // be delivered first if the worker simply followed the order of adding.
        QList<VYBarNewsModel> models{banner(m_server->url(QStringLiteral("/fresh.png")))};
        for (int i = 1; i <= 3; ++i) {
            models << banner(m_server->url(QStringLiteral("/cached%1.png").arg(i)));
            QVERIFY(writeFile(cachePathOf(models.last().imgUrl), pngBytes(QSize(100 + i, 50))));
        }
        for (const VYBarNewsModel &model : models)
            QCOMPARE(thread.addModel(&model), 0);
        // No event has been processed since the banners were added, so a decode counted or a
        // picture delivered by now could only come from addModel() itself.
        QCOMPARE(decodes.onGuiThread(), 0);
        QVERIFY(deliveries.list.isEmpty());

        QTRY_COMPARE(deliveries.list.size(), 4);
        QCOMPARE(deliveries.indexes(), (QList<int>{1, 2, 3, 0}));
        for (const Delivery &delivery : qAsConst(deliveries.list)) {
            QCOMPARE(delivery.url, models.at(delivery.index).clickUrl);
            QCOMPARE(delivery.size, kSliderSize);
        }
        // Three cached pictures and one downloaded, each decoded just once. The downloaded one is
        // not decoded a second time for its delivery.
        QCOMPARE(decodes.decodes(), 4);
        QCOMPARE(decodes.onGuiThread(), 0);
        QCOMPARE(m_server->requestCount(), 1);
        QTRY_VERIFY(!thread.isRunning());
    }

    void refusedBanners()
    {
        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel noPicture = banner(QString(), QStringLiteral("https://a.example"));
        QCOMPARE(thread.addModel(nullptr), -1);
        QCOMPARE(thread.addModel(&noPicture), -1);
        // A refused banner must not start the worker, which would have nothing to do.
        QVERIFY(!thread.isRunning());
        QVERIFY(deliveries.list.isEmpty());
    }

    // Three banners, the second failing once: it comes last, after a pause.
    void failedPictureComesAfterTheOthers()
    {
        for (int i = 1; i <= 3; ++i)
            m_server->addFile(QStringLiteral("/order%1.png").arg(i), pngBytes(QSize(20 * i, 10)));
        VYTestHttpServer::Behaviour notFound;
        notFound.status = 404;
        // While this behaviour is set, the address answers 404 although its file is registered.
        // Clearing it later is enough to make the picture available.
        m_server->setBehaviour(QStringLiteral("/order2.png"), notFound);

        VYImageThread thread;
        Deliveries deliveries(&thread);
        for (int i = 1; i <= 3; ++i) {
            // The model is gone at the end of each turn while the download goes on, so the test
            // relies on addModel() having taken what it needs by then.
            const VYBarNewsModel model = banner(m_server->url(QStringLiteral("/order%1.png").arg(i)));
            QCOMPARE(thread.addModel(&model), 0);
        }
        // The first failure has to be on record before the behaviour is cleared, or the picture
        // would succeed at once and arrive in its normal place.
        QTRY_COMPARE(m_server->requests(QStringLiteral("/order2.png")).size(), 1);
        m_server->clearBehaviour(QStringLiteral("/order2.png"));
        QTRY_COMPARE(deliveries.list.size(), 3);
        // Numbers are given when a banner is added and survive a retry: the second banner arrives
        // last but still as number 1.
        QCOMPARE(deliveries.indexes(), (QList<int>{0, 2, 1}));
        QCOMPARE(deliveries.list.at(2).url, m_server->url(QStringLiteral("/order2.png/page")));
        QCOMPARE(m_server->requests(QStringLiteral("/order2.png")).size(), 2);
        // Complete pictures only, under their cache names.
        const QStringList files = QDir(m_imageDir).entryList(QDir::Files);
        // A leftover ".part" file would show up here as a fourth file, and one standing in for a
        // picture would fail the check on the ending.
        QCOMPARE(files.size(), 3);
        for (const QString &name : files)
            QVERIFY2(name.endsWith(QLatin1String(".png")), qPrintable(name));
        QTRY_VERIFY(!thread.isRunning());
    }

    void notFoundIsRetriedAfterAGrowingPause()
    {
        VYTestHttpServer::Behaviour notFound;
        notFound.status = 404;
        m_server->setBehaviour(QStringLiteral("/missing.png"), notFound);
        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel model = banner(m_server->url(QStringLiteral("/missing.png")));
        QCOMPARE(thread.addModel(&model), 0);
        // The picture is still being tried after the third failure, so the count may already be
        // higher. Only the first two gaps are measured.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(QStringLiteral("/missing.png")).size() >= 3, 10000);
        const QList<VYTestHttpServer::Request> tries = m_server->requests(QStringLiteral("/missing.png"));
        // 300 ms, then 600 ms between the tries, as the server saw them: each try is
        // recorded before its answer, so a busy machine can only lengthen the gaps (a
        // few ms are left for a coarse timer).
        const qint64 firstGap = tries.at(1).receivedAtMs - tries.at(0).receivedAtMs;
        const qint64 secondGap = tries.at(2).receivedAtMs - tries.at(1).receivedAtMs;
        QVERIFY2(firstGap >= 290, qPrintable(QString::number(firstGap)));
        QVERIFY2(secondGap >= 590, qPrintable(QString::number(secondGap)));
        QVERIFY(deliveries.list.isEmpty());
        QVERIFY(!QFile::exists(cachePathOf(model.imgUrl)));
        // The worker would go on retrying this address, so the test has to abort it before it can
        // expect the thread to end.
        thread.abort();
        QTRY_VERIFY(!thread.isRunning());
    }

    // A picture the same address would only send again is left out for good, reported
    // once, and its piece removed; the banner after it still arrives. An answer that
    // never ends is stopped at the byte cap; a picture whose header declares more than
    // the side limit, or that is no PNG or JPEG, is refused before it is decoded.
    void pictureLeftOut_data()
    {
        QTest::addColumn<QString>("leftOutPath");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reportStart");
        // The cap, 16777216 bytes, is 16 MiB. The disk limit in the test is four times as large,
        // so the cap is reached first.
        QTest::newRow("endless answer") << QStringLiteral("/endless.png") << true << QByteArray()
                                        << QStringLiteral("banner picture larger than 16777216 bytes, left out: ");
        // At 4 bytes a pixel, 16384 x 16384 would take 1 GiB once decoded, which is why the
        // declared size has to be checked first.
        QTest::newRow("declares 16384 pixels a side")
            << QStringLiteral("/bomb.png") << false << vyPictureBombPng(16384)
            << QStringLiteral("picture refused, 16384x16384 is more than 4096 pixels a side: ");
        // Decoded, it would hold the worker for half a minute.
        QTest::newRow("a GIF") << QStringLiteral("/slow.gif") << false << vyPictureBombGif(1024, 1024 * 1024)
                               << QStringLiteral("picture refused, not a PNG or JPEG: ");
    }

    void pictureLeftOut()
    {
        QFETCH(QString, leftOutPath);
        QFETCH(bool, endless);
        QFETCH(QByteArray, body);
        QFETCH(QString, reportStart);
        // Bounds the disk should the cap ever be lost.
        VYFileSizeLimit disk(64 * 1024 * 1024);
        VYTrackCapture track;
        if (endless) {
            VYTestHttpServer::Behaviour behaviour;
            behaviour.endless = true;
            m_server->setBehaviour(leftOutPath, behaviour);
        } else {
            m_server->addFile(leftOutPath, body);
        }
        m_server->addFile(QStringLiteral("/next.png"), pngBytes(QSize(30, 30)));
        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel leftOut = banner(m_server->url(leftOutPath));
        const VYBarNewsModel next = banner(m_server->url(QStringLiteral("/next.png")));
        QCOMPARE(thread.addModel(&leftOut), 0);
        QCOMPARE(thread.addModel(&next), 0);

        QTRY_COMPARE_WITH_TIMEOUT(deliveries.list.size(), 1, 60000);
        // A picture waiting for another try would keep the worker alive, so its ending shows that
        // the address was given up.
        QTRY_VERIFY_WITH_TIMEOUT(!thread.isRunning(), 10000);
        // The banner left out keeps its number 0, and the one after it is not moved up.
        QCOMPARE(deliveries.list.first().index, 1);
        QCOMPARE(m_server->requests(leftOutPath).size(), 1);
        QVERIFY(!QFile::exists(cachePathOf(leftOut.imgUrl)));
        QVERIFY(!QFile::exists(cachePathOf(leftOut.imgUrl) + QStringLiteral(".part")));
        const QList<QJsonObject> reports = track.events(VYTrackEventId::ServerError);
        QCOMPARE(reports.size(), 1);
        // Only the beginning is compared, as the text continues after the colon.
        QVERIFY2(reports.first().value("msg").toString().startsWith(reportStart),
                 qPrintable(reports.first().value("msg").toString()));
    }

    void abortDuringStalledTransfer()
    {
        // The padding makes the body longer than the 100 bytes after which the server stalls,
        // however well the picture compresses, so the transfer is sure to stop midway.
        m_server->addFile(QStringLiteral("/stall.png"), pngBytes(QSize(300, 300), qRgb(9, 200, 30)) + QByteArray(4000, 'x'));
        VYTestHttpServer::Behaviour stall;
        stall.stallAfterBytes = 100;
        m_server->setBehaviour(QStringLiteral("/stall.png"), stall);
        m_server->addFile(QStringLiteral("/after.png"), pngBytes(QSize(30, 30)));

        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel stalled = banner(m_server->url(QStringLiteral("/stall.png")));
        const VYBarNewsModel queued = banner(m_server->url(QStringLiteral("/queued.png")));
        QCOMPARE(thread.addModel(&stalled), 0);
        QCOMPARE(thread.addModel(&queued), 0);
        const QString partPath = cachePathOf(stalled.imgUrl) + QStringLiteral(".part");
        // QFileInfo remembers what it has read, so a new one is made for every look. The size of
        // 100 shows that the transfer has begun and writes to the ".part" file while it runs.
        QTRY_COMPARE(QFileInfo(partPath).size(), qint64(100));

        // Ends the stalled transfer and drops the waiting banner with it, whose address must not
        // be requested afterwards.
        thread.abort();
        QTRY_VERIFY(!QFile::exists(partPath));
        QVERIFY(!QFile::exists(cachePathOf(stalled.imgUrl)));

        // Numbering starts again, and the next transfer is waited for in full.
        const VYBarNewsModel after = banner(m_server->url(QStringLiteral("/after.png")));
        QCOMPARE(thread.addModel(&after), 0);
        QTRY_COMPARE(deliveries.list.size(), 1);
        // The aborted batch had used the numbers 0 and 1. A 2 here would mean that the numbering
        // went on.
        QCOMPARE(deliveries.list.first().index, 0);
        QCOMPARE(deliveries.list.first().url, after.clickUrl);
        QTRY_VERIFY(!thread.isRunning());
        QCOMPARE(m_server->requests(QStringLiteral("/queued.png")).size(), 0);
        QCOMPARE(deliveries.list.size(), 1);
    }

    // A picture on its way to the GUI thread when the batch is aborted is not shown,
    // whether it was downloaded or found in the cache.
    void abortDropsPicturesOnTheirWay_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("downloaded") << false;
        QTest::newRow("cached") << true;
    }

    void abortDropsPicturesOnTheirWay()
    {
        QFETCH(bool, cached);
        VYDecodeCount decodes;
        m_server->addFile(QStringLiteral("/late.png"), pngBytes(QSize(30, 30)));
        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel model = banner(m_server->url(QStringLiteral("/late.png")));
        if (cached)
            QVERIFY(writeFile(cachePathOf(model.imgUrl), pngBytes(QSize(30, 30))));
        QCOMPARE(thread.addModel(&model), 0);
        // Hands the banner over to the worker; from here on no event is processed, so
        // the delivery stays queued.
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        // Sleeps instead of using QTest::qWait(), which would process events and deliver the
        // picture before the abort.
        while (thread.isRunning() && clock.elapsed() < 10000)
            QThread::msleep(5);
        QVERIFY(!thread.isRunning());
        // Shows that the picture was really finished. Without this check the test would also pass
        // if the worker had ended with nothing to deliver.
        QCOMPARE(decodes.decodes(), 1);
        QCOMPARE(m_server->requestCount(), cached ? 0 : 1);
        thread.abort();
        // Now events are processed again. A delivery still in the queue would arrive during this
        // time if the abort had not made it void.
        QTest::qWait(200);
        QVERIFY(deliveries.list.isEmpty());
    }

    // Banners added before an abort in the same pass of the event loop never reach the
    // worker; those added after it are numbered from 0.
    void abortDropsBannersNotHandedOverYet()
    {
        VYImageThread thread;
        Deliveries deliveries(&thread);
        const VYBarNewsModel dropped = banner(m_server->url(QStringLiteral("/dropped.png")));
        const VYBarNewsModel kept = banner(m_server->url(QStringLiteral("/kept.png")));
        // Both pictures are in the cache, so neither depends on the server. Had the dropped banner
        // reached the worker, it would have been delivered as well, and the count below would be
        // 2.
        for (const VYBarNewsModel *model : {&dropped, &kept})
            QVERIFY(writeFile(cachePathOf(model->imgUrl), pngBytes(QSize(30, 30))));
        QCOMPARE(thread.addModel(&dropped), 0);
        // No event is processed between the two addModel() calls, so the first banner has not been
        // handed over when the abort comes.
        thread.abort();
        QCOMPARE(thread.addModel(&kept), 0);
        QTRY_VERIFY(!deliveries.list.isEmpty());
        QTRY_VERIFY(!thread.isRunning());
        // Gives a second delivery that might still be queued the chance to arrive before the count
        // is checked.
        QCoreApplication::processEvents();
        QCOMPARE(deliveries.list.size(), 1);
        QCOMPARE(deliveries.list.first().index, 0);
        QCOMPARE(deliveries.list.first().url, kept.clickUrl);
    }

    // A cached file that does not decode, and a piece left by a killed process, are
    // fetched again and replaced.
    void brokenCacheIsFetchedAgain()
    {
        const QByteArray picture = pngBytes(QSize(40, 20));
        m_server->addFile(QStringLiteral("/broken.png"), picture);
        const VYBarNewsModel model = banner(m_server->url(QStringLiteral("/broken.png")));
        const QString path = cachePathOf(model.imgUrl);
        // Half a file still begins like a valid PNG, so it has to be found broken by decoding it.
        // That it exists is not enough to count as cached.
        QVERIFY(writeFile(path, picture.left(picture.size() / 2)));
        QVERIFY(writeFile(path + QStringLiteral(".part"), QByteArray("left by a killed process")));

        VYImageThread thread;
        Deliveries deliveries(&thread);
        QCOMPARE(thread.addModel(&model), 0);
        QVERIFY(deliveries.list.isEmpty());
        QTRY_COMPARE(deliveries.list.size(), 1);
        QCOMPARE(m_server->requests(QStringLiteral("/broken.png")).size(), 1);
        QFile cached(path);
        QVERIFY(cached.open(QIODevice::ReadOnly));
        // The comparison is byte for byte. Had the download been appended to the old piece, the
        // file would begin with its text.
        QCOMPARE(cached.readAll(), picture);
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    }
};

// Creates the application object that QPixmap and the event loop need. The moc code is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TstVYImageThread)
#include "tst_vyimagethread.moc"
