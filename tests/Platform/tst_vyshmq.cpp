/*
 * Tests the shared memory queue of VYShmq within one process, between processes, and with its
 * segment altered from outside. The executable plays both sides: main hands a run started with the
 * peer flag to runPeer, which sends, holds the lock or merely attaches, and reports through its
 * exit code or a line on stdout. Most cases send with sendBytes and read back with receiveOne,
 * which unpacks the receive buffer into a Received. SegmentTamperer maps the same segment a second
 * time to change header fields between calls. Queue names carry the process id, so a child must be
 * given the name and cannot work it out itself.
 */
#include "Platform/VYShmq.h"
#include "Platform/VYShmqLayout.h"
#include "support/VYChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kPeerFlag[] = "--peer";
constexpr int kCrossProcessMessages = 120;

// The message a sender numbers i: sizes spread over the whole range, the largest included.
QByteArray patternBytes(int i, int size)
{
    // Byte j is (i + 31 * j) modulo 256: for i = 2 and j = 10 that is 312 - 256 = 56. As 31 is
    // odd, 256 bytes in a row all differ, so a shifted or torn copy shows up.
    QByteArray payload(size, '\0');
    for (int j = 0; j < size; ++j)
        payload[j] = char((i + j * 31) & 0xff);
    return payload;
}

QByteArray patternPayload(int i)
{
    // i = 0 gives an empty payload and i = 7, 17, 27 and so on the largest. The + 1 in the modulus
    // keeps the largest size within reach of the other numbers too.
    return patternBytes(i, i % 10 == 7 ? VYShmq::kMaxPayloadBytes : (i * 997) % (VYShmq::kMaxPayloadBytes + 1));
}

struct Received
{
    // Stays -1 until a receive has run, so loops that wait for VYShmqOk make their first try. The
    // other fields are filled only on VYShmqOk.
    int result = -1;
    qint32 type = 0;
    qint32 param = 0;
    QByteArray payload;
};

Received receiveOne(const QString &queue, int waitMs = 0)
{
    QByteArray buffer(VYShmq::kReceiveBufferBytes, '\0');
    Received received;
    received.result = VYShmq::receive(buffer.data(), waitMs, queue);
    if (received.result != VYShmqOk)
        return received;
    // The buffer starts with type, param and payload size, 4 bytes each at offsets 0, 4 and 8.
    // They are copied out because a char buffer promises no alignment for a qint32.
    qint32 size = 0;
    std::memcpy(&received.type, buffer.constData(), 4);
    std::memcpy(&received.param, buffer.constData() + 4, 4);
    std::memcpy(&size, buffer.constData() + 8, 4);
    received.payload = buffer.mid(VYShmq::kBufferHeaderBytes, size);
    return received;
}

int sendBytes(const QString &queue, int type, int param, const QByteArray &payload)
{
    // constData() is not null even for an empty array, so the case of a null pointer has to call
    // VYShmq::send directly.
    return VYShmq::send(queue, type, param, payload.constData(), payload.size());
}

QString uniqueQueue(const char *what)
{
    // The same word gives the same name throughout a process, so a case can ask again for a name
    // it has used, while test runs side by side do not meet in one queue.
    return QStringLiteral("tst_vyshmq-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

// The other process of a cross-process case: "<flag> <mode> <queue>".
int runPeer(const QByteArray &mode, const QString &queue)
{
    if (mode == "send") {
        for (int i = 0; i < kCrossProcessMessages; ++i) {
            const QByteArray payload = patternPayload(i);
            // Starts as full so that the loop below makes its first try. With 2000 tries 5 ms
            // apart, a reader has about 10 seconds to make room for each message.
            int result = VYShmqFull;
            for (int tries = 0; tries < 2000 && result == VYShmqFull; ++tries) {
                result = sendBytes(queue, 1000 + i, -i, payload);
                if (result == VYShmqFull)
                    QThread::msleep(5);
            }
            // The offset of 10 keeps a failed send apart from the 3 that an unknown mode returns.
            if (result != VYShmqOk)
                return 10 + result;
        }
        return 0;
    }
    if (mode == "hold" || mode == "attach-stay") {
        const bool ok = mode == "hold" ? VYShmq::holdLockForTest(queue) : VYShmq::send(queue, 1, 0, nullptr, 0) == 0;
        // The parent waits for this line before it goes on, and stdout to a pipe is buffered, so
        // without the flush it would not arrive during the sleep. The sleep keeps the lock or the
        // attachment alive until the parent kills this process.
        std::printf("%s\n", ok ? "ready" : "failed");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    if (mode == "attach")
        return VYShmq::send(queue, 1, 0, nullptr, 0);
    return 3;
}

// Plays a peer that writes into the queue's shared header.
class SegmentTamperer
{
public:
    explicit SegmentTamperer(const QString &queue)
    {
        // If the segment cannot be opened or mapped, m_header stays null; callers check header()
        // before they use the object. The mapping outlives the descriptor, which is closed at
        // once.
        const int fd = ::open(QFile::encodeName(VYShmq::segmentPath(queue)).constData(), O_RDWR);
        if (fd < 0)
            return;
        void *base = mmap(nullptr, VYShmqLayout::kSegmentBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (base != MAP_FAILED)
            m_header = static_cast<VYShmqLayout::SharedHeader *>(base);
    }
    ~SegmentTamperer()
    {
        if (m_header)
            munmap(m_header, VYShmqLayout::kSegmentBytes);
    }
    VYShmqLayout::SharedHeader *header() const { return m_header; }
    // The record header of the oldest queued message.
    VYShmqLayout::RecordHeader *oldestRecord() const
    {
        // head is a running position, not an offset, so its remainder by the ring size locates the
        // record. The result is usable only with a mapped header and a record header that does not
        // wrap round the ring's end.
        auto *ring = reinterpret_cast<unsigned char *>(m_header) + VYShmqLayout::kRingOffset;
        return reinterpret_cast<VYShmqLayout::RecordHeader *>(ring + m_header->head % VYShmq::kRingBytes);
    }

private:
    VYShmqLayout::SharedHeader *m_header = nullptr;
};

bool waitForLine(QProcess &process, const QByteArray &line)
{
    QElapsedTimer timer;
    timer.start();
    // Output is gathered over all reads, since a line may arrive in pieces. The search gives up
    // after about 10 seconds, which is also how a peer that printed "failed" is noticed.
    QByteArray output;
    while (timer.elapsed() < 10000) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        if (output.contains(line))
            return true;
    }
    return false;
}
}

class TstVYShmq : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
    }

    void messagesArriveInOrderByteForByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("middle") << 4099;
        QTest::newRow("largest") << int(VYShmq::kMaxPayloadBytes);
    }

    void messagesArriveInOrderByteForByte()
    {
        QFETCH(int, size);
        const QString queue = uniqueQueue(QTest::currentDataTag());
        // Many rounds wrap the ring several times, so messages also straddle its end.
        const int rounds = (2 * VYShmq::kRingBytes) / (size + 16) + 3;
        // A round queues two records of size + 16 bytes, so all rounds together move more than
        // four times the ring. For empty payloads that is kRingBytes / 8 + 3 rounds of 32 bytes.
        for (int round = 0; round < rounds; ++round) {
            const QByteArray first = patternBytes(round, size);
            // The reversed copy tells the two messages of a round apart by content. Empty ones
            // differ by type alone in round 0, where both params are 0.
            QByteArray second = first;
            std::reverse(second.begin(), second.end());
            // Both messages are queued before either is read; reading after each send would not
            // test their order.
            QCOMPARE(sendBytes(queue, 1017, round, first), int(VYShmqOk));
            QCOMPARE(sendBytes(queue, -5, -round, second), int(VYShmqOk));
            const Received a = receiveOne(queue);
            const Received b = receiveOne(queue);
            QCOMPARE(a.result, int(VYShmqOk));
            QCOMPARE(a.type, 1017);
            QCOMPARE(a.param, round);
            QCOMPARE(a.payload, first);
            QCOMPARE(b.result, int(VYShmqOk));
            QCOMPARE(b.type, -5);
            QCOMPARE(b.param, -round);
            QCOMPARE(b.payload, second);
        }
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
    }

    void badCallsAreRefused()
    {
        const QString queue = uniqueQueue("bad");
        const QByteArray tooLarge(VYShmq::kMaxPayloadBytes + 1, 'a');
        QCOMPARE(sendBytes(queue, 1, 0, tooLarge), int(VYShmqTooLarge));
        QCOMPARE(VYShmq::send(queue, 1, 0, "abc", -1), int(VYShmqBadArgument));
        // A null pointer is refused only together with a size: the peer modes send nullptr with
        // size 0 and expect success.
        QCOMPARE(VYShmq::send(queue, 1, 0, nullptr, 3), int(VYShmqBadArgument));
        QCOMPARE(sendBytes(QString(), 1, 0, "abc"), int(VYShmqBadArgument));
        QCOMPARE(sendBytes(QString(300, QLatin1Char('q')), 1, 0, "abc"), int(VYShmqBadArgument));
        QCOMPARE(VYShmq::receive(nullptr, 0, queue), int(VYShmqBadArgument));
        QCOMPARE(VY_SHMQ_Send(nullptr, 1, 0, "abc", 3), int(VYShmqBadArgument));
        // Nothing of the refused calls reached the queue.
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
    }

    void namesStayInsideTheSharedMemoryFolder()
    {
        const QString path = VYShmq::segmentPath(QStringLiteral("../../etc/x y/\u00e9"));
        QVERIFY(path.startsWith(QLatin1String("/dev/shm/vyshmq.")));
        // mid(9) skips "/dev/shm/", so only the file name itself is searched for a slash.
        QVERIFY(!path.mid(9).contains(QLatin1Char('/')));
        QVERIFY(!path.contains(QLatin1String("..")));
        QVERIFY(VYShmq::segmentPath(QStringLiteral("VYIPCStarter{a}")) != VYShmq::segmentPath(QStringLiteral("VYIPCStarter{b}")));
    }

    void emptyQueueWaitsAtMostTheGivenTime()
    {
        const QString queue = uniqueQueue("wait");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(receiveOne(queue, 0).result, int(VYShmqEmpty));
        QVERIFY(timer.elapsed() < 50);
        timer.restart();
        QCOMPARE(receiveOne(queue, 100).result, int(VYShmqEmpty));
        // The lower bound is 90 rather than 100 ms to allow for timer rounding; the upper one
        // leaves room for a busy machine.
        QVERIFY(timer.elapsed() >= 90);
        QVERIFY(timer.elapsed() < 1000);
    }

    void fullQueueRefusesWithoutBlockingAndRecovers()
    {
        const QString queue = uniqueQueue("full");
        const QByteArray payload(VYShmq::kMaxPayloadBytes, 'f');
        // Each record takes its payload plus 16 bytes, so this many of the largest messages fit
        // and one more does not.
        const int fits = VYShmq::kRingBytes / (payload.size() + 16);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < fits; ++i)
            QCOMPARE(sendBytes(queue, 1017, i, payload), int(VYShmqOk));
        QCOMPARE(sendBytes(queue, 1017, fits, payload), int(VYShmqFull));
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(receiveOne(queue).param, 0);
        QCOMPARE(sendBytes(queue, 1017, fits, payload), int(VYShmqOk));
        // If fits were 3, messages 0, 1 and 2 went in, 3 was refused, 0 was read and 3 went in
        // again, so 1, 2 and 3 must now come out in that order.
        for (int i = 1; i <= fits; ++i) {
            const Received received = receiveOne(queue);
            QCOMPARE(received.param, i);
            QCOMPARE(received.payload, payload);
        }
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
    }

    // Another process sends more than the ring holds while this one reads, waking
    // this reader through the shared semaphore.
    void messagesCrossProcesses()
    {
        const QString queue = uniqueQueue("cross");
        // Opens the queue here before the sender starts, and shows that nothing is in it yet.
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
        VYChildProcess sender(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("send"), queue});
        for (int i = 0; i < kCrossProcessMessages; ++i) {
            Received received;
            // Up to 100 waits of 100 ms allow for a slow start of the child. An attempt that finds
            // nothing is simply repeated.
            for (int tries = 0; tries < 100 && received.result != VYShmqOk; ++tries)
                received = receiveOne(queue, 100);
            QCOMPARE(received.result, int(VYShmqOk));
            QCOMPARE(received.type, 1000 + i);
            QCOMPARE(received.param, -i);
            QCOMPARE(received.payload, patternPayload(i));
        }
        // The sender exits with 0 only if each of its sends ended in VYShmqOk.
        QCOMPARE(sender.waitForExit(), 0);
    }

    // A peer stopped inside the queue makes calls fail fast; once it dies, the
    // queue works again with its messages intact.
    void deadPeerHoldingTheLockDoesNotWedgeTheQueue()
    {
        const QString queue = uniqueQueue("dead");
        // Queued before the lock is taken, so that the end of the case can show it survived the
        // holder's death.
        QCOMPARE(sendBytes(queue, 1017, 1, "before"), int(VYShmqOk));
        VYChildProcess holder(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("hold"), queue});
        QVERIFY(waitForLine(holder.process(), "ready"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(sendBytes(queue, 1017, 2, "while held"), int(VYShmqBusy));
        QCOMPARE(receiveOne(queue).result, int(VYShmqBusy));
        QVERIFY(timer.elapsed() < 1000);
        holder.kill();
        QCOMPARE(sendBytes(queue, 1017, 3, "after"), int(VYShmqOk));
        const Received first = receiveOne(queue);
        QCOMPARE(first.param, 1);
        QCOMPARE(first.payload, QByteArray("before"));
        // "while held" must not appear between the two: a call that returned busy has queued
        // nothing.
        QCOMPARE(receiveOne(queue).payload, QByteArray("after"));
    }

    // A queue vanishes once no live process uses it: the next process to use any
    // queue removes it, but never while a user is alive.
    void abandonedQueueIsRemovedByTheNextUser()
    {
        const QString queue = uniqueQueue("abandoned");
        // This process only works out the path and never sends or receives on the queue, since it
        // would then count as a live user itself.
        const QString path = VYShmq::segmentPath(queue);
        VYChildProcess user(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("attach-stay"), queue});
        QVERIFY(waitForLine(user.process(), "ready"));
        VYChildProcess whileAlive(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("attach"), uniqueQueue("other1")});
        QCOMPARE(whileAlive.waitForExit(), 0);
        QVERIFY(QFile::exists(path));
        user.kill();
        VYChildProcess afterDeath(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("attach"), uniqueQueue("other2")});
        QCOMPARE(afterDeath.waitForExit(), 0);
        QVERIFY(!QFile::exists(path));
        // The only user of "other1" had ended before the last child started, so that child must
        // have removed its segment as well.
        QVERIFY(!QFile::exists(VYShmq::segmentPath(uniqueQueue("other1"))));
    }

    // A peer that rewrites the header makes no call read or write outside the ring:
    // the damage is reported once, the queue is emptied and works again.
    void tamperedHeaderIsReportedAndDropped_data()
    {
        // How value is applied depends on field: it replaces ringBytes and magic, is added to
        // tail, and for head is added to tail, which puts head past tail.
        QTest::addColumn<QString>("field");
        QTest::addColumn<quint64>("value");
        QTest::newRow("ring size 0") << "ringBytes" << quint64(0);
        QTest::newRow("ring size 1") << "ringBytes" << quint64(1);
        QTest::newRow("ring size huge") << "ringBytes" << quint64(0xFFFFFFFFu);
        QTest::newRow("tail far ahead") << "tail" << quint64(40) * VYShmq::kRingBytes;
        QTest::newRow("tail behind head") << "head" << quint64(1);
        QTest::newRow("magic") << "magic" << quint64(0);
    }

    void tamperedHeaderIsReportedAndDropped()
    {
        QFETCH(QString, field);
        QFETCH(quint64, value);
        const QString queue = uniqueQueue(QTest::currentDataTag());
        // Enough messages that the positions are well away from 0.
        for (int i = 0; i < 40; ++i) {
            // 40 records of 1000 + 16 bytes move both positions on by 40640.
            QCOMPARE(sendBytes(queue, 1017, i, QByteArray(1000, 'p')), int(VYShmqOk));
            QCOMPARE(receiveOne(queue).result, int(VYShmqOk));
        }
        QCOMPARE(sendBytes(queue, 1017, 1, "before"), int(VYShmqOk));
        SegmentTamperer peer(queue);
        QVERIFY(peer.header());
        VYShmqLayout::SharedHeader *header = peer.header();
        if (field == "ringBytes")
            header->ringBytes = quint32(value);
        else if (field == "tail")
            header->tail += value;
        else if (field == "head")
            header->head = header->tail + value;
        else
            header->magic = quint32(value);

        // The call that finds the damage does not queue its own message, and "before" is dropped
        // with the rest, so the next receive finds nothing.
        QCOMPARE(sendBytes(queue, 1017, 2, "while damaged"), int(VYShmqCorrupt));
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
        QCOMPARE(sendBytes(queue, 1017, 3, "after"), int(VYShmqOk));
        const Received after = receiveOne(queue);
        QCOMPARE(after.result, int(VYShmqOk));
        QCOMPARE(after.payload, QByteArray("after"));
        // The reset has to restore the header's fields as well as empty the queue, or the next
        // call would meet the same damage.
        QCOMPARE(header->ringBytes, quint32(VYShmq::kRingBytes));
    }

    // A peer that rewrites a record's length makes no receive copy more than the
    // caller's buffer holds, or more than was queued: the record is refused and the
    // queue emptied.
    void tamperedRecordLengthIsRefused_data()
    {
        QTest::addColumn<int>("largestMessages");   // queued behind the tampered one
        QTest::addColumn<quint32>("claimed");
        const quint32 largest = VYShmq::kMaxPayloadBytes;
        // Counts what follows the oldest record's header: its own 6 bytes and two complete largest
        // records. In the first two rows enough bytes are queued, so only the payload limit can
        // refuse them. In the last row 7 is within that limit, but just 6 bytes are queued.
        const quint32 queuedAfterHeader = 6 + 2 * (16 + largest);
        QTest::newRow("one past the largest payload") << 2 << largest + 1;
        QTest::newRow("everything queued") << 2 << queuedAfterHeader;
        QTest::newRow("one past what is queued") << 0 << quint32(7);
    }

    void tamperedRecordLengthIsRefused()
    {
        QFETCH(int, largestMessages);
        QFETCH(quint32, claimed);
        const QString queue = uniqueQueue(QTest::currentDataTag());
        QCOMPARE(sendBytes(queue, 1017, 1, "before"), int(VYShmqOk));
        for (int i = 0; i < largestMessages; ++i)
            QCOMPARE(sendBytes(queue, 1017, 2 + i, patternBytes(i, VYShmq::kMaxPayloadBytes)), int(VYShmqOk));
        SegmentTamperer peer(queue);
        QVERIFY(peer.header());
        VYShmqLayout::RecordHeader *record = peer.oldestRecord();
        // Makes sure the pointer really is at the record of "before", which has 6 bytes, prior to
        // changing it.
        QCOMPARE(record->payloadBytes, quint32(6));
        record->payloadBytes = claimed;
        // The check value is the length XOR a constant. Keeping it in step with the false length
        // leaves the refusal to the range checks alone.
        record->check = claimed ^ VYShmqLayout::kRecordCheck;

        // Room past the buffer's end, so that an overlong copy is seen, not a crash.
        const char unwritten = char(0xa5);
        QByteArray buffer(VYShmq::kReceiveBufferBytes + VYShmq::kRingBytes, unwritten);
        QCOMPARE(VYShmq::receive(buffer.data(), 0, queue), int(VYShmqCorrupt));
        // One changed byte past kReceiveBufferBytes would mean that receive wrote beyond the size
        // callers are told to provide.
        QCOMPARE(buffer.mid(VYShmq::kReceiveBufferBytes), QByteArray(VYShmq::kRingBytes, unwritten));
        QCOMPARE(receiveOne(queue).result, int(VYShmqEmpty));
        QCOMPARE(sendBytes(queue, 1017, 3, "after"), int(VYShmqOk));
        QCOMPARE(receiveOne(queue).payload, QByteArray("after"));
    }

    // A segment that others may write (or another user owns) is not used.
    void segmentOpenToOthersIsRefused()
    {
        const QString queue = uniqueQueue("open");
        QCOMPARE(sendBytes(queue, 1017, 1, "mine"), int(VYShmqOk));
        QVERIFY(::chmod(QFile::encodeName(VYShmq::segmentPath(queue)).constData(), 0666) == 0);
        // A separate process is used because it has to open the segment afresh, after the mode has
        // changed. Its exit code is the result of its send.
        VYChildProcess other(m_root.path(), {QLatin1String(kPeerFlag), QStringLiteral("attach"), queue});
        QCOMPARE(other.waitForExit(), int(VYShmqUnavailable));
    }

private:
    QTemporaryDir m_root;
};

int main(int argc, char *argv[])
{
    // Decided before any Qt application or test object exists, so a peer never runs the tests. Any
    // other argument list goes to QTest.
    if (argc == 4 && std::strcmp(argv[1], kPeerFlag) == 0)
        return runPeer(QByteArray(argv[2]), QString::fromUtf8(argv[3]));
    QCoreApplication application(argc, argv);
    TstVYShmq test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vyshmq.moc"
