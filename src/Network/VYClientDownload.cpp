#include "Network/VYClientDownload.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Network/VYHttpResultCode.h"
#include "Platform/VYPlatformFile.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

namespace {
constexpr qint64 kReadPieceBytes = 256 * 1024;
// The network layer keeps at most this much of the body unread before it pauses the
// socket: the body goes through in pieces and never piles up in memory.
constexpr qint64 kReplyBufferBytes = 1024 * 1024;
// An error answer's body is read and dropped up to this; past it the answer is closed.
constexpr qint64 kMaxErrorBodyBytes = 1024 * 1024;

bool isTransferScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
}

VYClientDownload::VYClientDownload(const QString &url, QObject *parent)
    : QObject(parent)
    , m_urlText(url)
    , m_manager(new QNetworkAccessManager(this))
    , m_watchdog(new QTimer(this))
{
    connect(m_watchdog, &QTimer::timeout, this, &VYClientDownload::onWatchdog);
}

VYClientDownload::~VYClientDownload()
{
    // The reply dies with the manager; nothing of it may reach this half-destroyed object.
    if (m_reply)
        m_reply->disconnect(this);
    QMutexLocker locker(&m_fileLock);
    stopWatchdogLocked();
    if (m_file)
        m_file->close();
    m_file.reset();
}

int VYClientDownload::download(qint64 startOffset, const QString &targetPath, qint64 endOffset)
{
    {
        QMutexLocker locker(&m_fileLock);
        m_aborted = false;
    }
    m_openErrorCode = 0;
    if (m_urlText.isEmpty())
        return -1;
    const QUrl url = QUrl::fromUserInput(m_urlText);
    if (!url.isValid()) {
        emit vyError(VYHttpNoStatus, url.errorString());
        return -1;
    }
    // Only network addresses: "file:" and the like would copy a local file instead.
    if (!isTransferScheme(url)) {
        emit vyError(VYHttpNoStatus, QStringLiteral("unsupported url scheme:%1").arg(url.scheme()));
        return -1;
    }
    if (targetPath.isEmpty())
        return -1;
    if (!openTargetFile(targetPath)) {
        emit vyError(VYHttpNoStatus, QStringLiteral("open file error:%1").arg(targetPath));
        return VYHttpOpenFileError;
    }
    if (startOffset > 0)
        m_startOffset = startOffset;
    m_endOffset = endOffset;
    return sendRequest();
}

int VYClientDownload::openErrorCode() const
{
    return m_openErrorCode;
}

bool VYClientDownload::openTargetFile(const QString &targetPath)
{
    QMutexLocker locker(&m_fileLock);
    if (m_file) {
        if (m_file->isOpen()) {
            m_file->flush();
            m_file->close();
        }
        m_file.reset();
    }
    m_file = std::make_unique<QFile>();
    m_targetPath = targetPath;
    // Unbuffered: each chunk goes straight to the disk, and a failed write shows at
    // once. A link left in the target's place is never written through.
    if (VYPlatformFile::openForAppendNoFollow(*m_file, targetPath, &m_openErrorCode))
        return true;
    VY_LOG_W("open %s failed, errno:%d", qUtf8Printable(targetPath), m_openErrorCode);
    return false;
}

QByteArray VYClientDownload::rangeHeaderValue() const
{
    QByteArray value = "bytes=" + QByteArray::number(m_startOffset) + '-';
    if (m_endOffset > 1)
        value += QByteArray::number(m_endOffset - 1);
    return value;
}

int VYClientDownload::sendRequest()
{
    {
        QMutexLocker locker(&m_fileLock);
        m_aborted = false;
    }
    m_receivedBytes = 0;
    m_fault = Fault::None;
    m_faultText.clear();
    QNetworkRequest request(QUrl::fromUserInput(m_urlText));
    request.setRawHeader("Range", rangeHeaderValue());
    m_reply = m_manager->get(request);
    if (!m_reply) {
        emit vyError(VYHttpNoStatus, QStringLiteral("reply is null"));
        return -1;
    }
    m_reply->setReadBufferSize(kReplyBufferBytes);
    restartWatchdog();
    connect(m_reply, &QNetworkReply::finished, this, &VYClientDownload::clientFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &VYClientDownload::clientReadyRead);
    return 0;
}

void VYClientDownload::setWatchdogInterval(int intervalMs)
{
    m_watchdogIntervalMs = intervalMs;
}

void VYClientDownload::setExpectedBytes(qint64 bytes)
{
    m_expectedBytes = bytes;
}

void VYClientDownload::setMaxBytes(qint64 bytes)
{
    m_maxBytes = bytes;
}

// The smaller of the expected size and the cap that are set; 0 when neither is.
qint64 VYClientDownload::byteLimit() const
{
    if (m_expectedBytes > 0 && m_maxBytes > 0)
        return qMin(m_expectedBytes, m_maxBytes);
    return qMax<qint64>(0, qMax(m_expectedBytes, m_maxBytes));
}

void VYClientDownload::restartWatchdog()
{
    m_dataArrived = false;
    m_lastDataTick = VYCommonUtil::tickCount();
    QMutexLocker locker(&m_fileLock);
    stopWatchdogLocked();
    m_watchdog->setInterval(m_watchdogIntervalMs);
    m_watchdog->start();
}

void VYClientDownload::stopWatchdogLocked()
{
    if (m_watchdog->isActive())
        m_watchdog->stop();
}

quint32 VYClientDownload::msSinceLastData() const
{
    return VYCommonUtil::tickCount() - m_lastDataTick;
}

void VYClientDownload::abort()
{
    {
        QMutexLocker locker(&m_fileLock);
        m_aborted = true;
    }
    // The watchdog and the reply belong to the client's thread: touch them only there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &VYClientDownload::abortInOwnThread, Qt::QueuedConnection);
        return;
    }
    abortInOwnThread();
}

void VYClientDownload::abortInOwnThread()
{
    {
        QMutexLocker locker(&m_fileLock);
        stopWatchdogLocked();
    }
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

void VYClientDownload::clientReadyRead()
{
    m_dataArrived = true;
    m_lastDataTick = VYCommonUtil::tickCount();
    if (!m_reply)
        return;
    // The body of an error answer (a 404 page) is neither written nor kept, and nothing
    // is after a fault of the transfer. An error body that does not end is cut at
    // kMaxErrorBodyBytes: the answer then ends as the failed answer it is.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_fault != Fault::None || (status.isValid() && !vyIsHttpSuccess(status.toInt()))) {
        m_receivedBytes += m_reply->readAll().size();
        if (m_fault == Fault::None && m_receivedBytes > kMaxErrorBodyBytes)
            closeReplySoon();
        return;
    }
    if (status.toInt() == 200 && m_startOffset > 0) {
        m_reply->readAll();
        failTransfer(Fault::RangeIgnored,
                     QStringLiteral("%1,whole file sent for the bytes from %2").arg(m_urlText).arg(m_startOffset));
        return;
    }

    if (m_readPiece.isEmpty())
        m_readPiece.resize(kReadPieceBytes);
    qint64 received = 0;
    qint64 written = 0;
    bool hasFile = false;
    bool tooMuchData = false;
    int diskFullError = 0;
    const qint64 limit = byteLimit();
    {
        QMutexLocker locker(&m_fileLock);
        // After an abort from another thread nothing more is written or reported.
        if (m_aborted)
            return;
        hasFile = m_file != nullptr;
        for (;;) {
            const qint64 n = m_reply->read(m_readPiece.data(), m_readPiece.size());
            if (n <= 0)
                break;
            if (limit > 0 && m_receivedBytes + n > limit) {
                tooMuchData = true;
                break;
            }
            m_receivedBytes += n;
            received += n;
            if (!hasFile || !m_file->isOpen())
                continue;
            int errorCode = 0;
            if (VYPlatformFile::writeAll(m_file->handle(), m_readPiece.constData(), n, &errorCode)) {
                written += n;
            } else if (VYPlatformFile::isDiskFullError(errorCode)) {
                diskFullError = errorCode;
                break;
            }
        }
    }
    if (hasFile && written > 0 && written == received)
        emit vyProgress(written);
    if (diskFullError != 0) {
        failTransfer(Fault::DiskFull, QStringLiteral("disk full, errno %1:%2").arg(diskFullError).arg(m_targetPath));
        return;
    }
    if (tooMuchData) {
        failTransfer(Fault::TooMuchData,
                     QStringLiteral("%1,more than the %2 bytes expected").arg(m_urlText).arg(limit));
        return;
    }
    if (hasFile && written != received)
        emit vyError(VYHttpNoStatus, QStringLiteral("write data error"));
}

// The end follows from the reply's finish, in the next turn of the event loop: a
// receiver may delete the client from its handler, which it must not do while the
// reply is still emitting.
void VYClientDownload::failTransfer(Fault fault, const QString &text)
{
    m_fault = fault;
    m_faultText = text;
    closeReplySoon();
}

void VYClientDownload::closeReplySoon()
{
    {
        QMutexLocker locker(&m_fileLock);
        stopWatchdogLocked();
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_reply && m_reply->isRunning())
                m_reply->abort();
        },
        Qt::QueuedConnection);
}

void VYClientDownload::onWatchdog()
{
    const quint32 sinceLastData = msSinceLastData();
    const bool running = m_reply && m_reply->isRunning();
    if (!m_dataArrived && sinceLastData >= quint32(s_firstDataTimeoutMs)) {
        {
            QMutexLocker locker(&m_fileLock);
            stopWatchdogLocked();
            if (!running && m_file && m_file->isOpen()) {
                m_file->flush();
                m_file->close();
            }
        }
        if (running) {
            VY_LOG_I("RequestTimeout url:%s", qUtf8Printable(m_reply->url().toString()));
            m_reply->close();
        } else {
            VY_LOG_I("RequestTimeout!!!: %s", qUtf8Printable(m_urlText));
            emit vyError(VYHttpNoStatus, QStringLiteral("connect error!!!!"));
        }
        return;
    }
    if (sinceLastData >= quint32(s_stallTimeoutMs)) {
        {
            QMutexLocker locker(&m_fileLock);
            stopWatchdogLocked();
        }
        if (running)
            VY_LOG_I("RequestOverTime url:%s", qUtf8Printable(m_reply->url().toString()));
        VY_LOG_E("%s: receive data over time,need to break connection!!!", qUtf8Printable(m_urlText));
        if (running)
            m_reply->close();
    }
}

void VYClientDownload::clientFinished()
{
    bool aborted = false;
    {
        QMutexLocker locker(&m_fileLock);
        stopWatchdogLocked();
        aborted = m_aborted;
        if (m_file && m_file->isOpen()) {
            m_file->flush();
            m_file->close();
        }
    }
    if (!m_file) {
        emit vyError(VYHttpNoStatus, QStringLiteral("error of file"));
        return;
    }
    if (aborted)
        return;
    if (!m_reply) {
        emit vyError(VYHttpNoStatus, QStringLiteral("reply empty"));
        return;
    }
    if (m_fault != Fault::None) {
        reportFault();
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const quint32 sinceLastData = msSinceLastData();
    const bool overTime = sinceLastData >= quint32(s_stallTimeoutMs);
    if (!vyIsHttpSuccess(status)) {
        reportFailedAnswer(status, overTime);
        return;
    }
    // A stall closed by the watchdog keeps its own mark; any other answer cut short is
    // a failure, and its bytes stay for the next resume.
    if (overTime) {
        emit vyFinished(status, VYHttpOverTime);
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        emit vyError(VYHttpNoStatus, QStringLiteral("%1,%2").arg(m_urlText, m_reply->errorString()));
        return;
    }
    if (m_expectedBytes > 0 && m_receivedBytes < m_expectedBytes) {
        emit vyError(VYHttpNoStatus, QStringLiteral("%1,answer ended after %2 of %3 bytes")
                                         .arg(m_urlText)
                                         .arg(m_receivedBytes)
                                         .arg(m_expectedBytes));
        return;
    }
    emit vyFinished(status, 0);
}

void VYClientDownload::reportFault()
{
    switch (m_fault) {
    case Fault::TooMuchData:
        removeTargetFile();
        emit vyError(VYHttpTooMuchData, m_faultText);
        break;
    case Fault::RangeIgnored:
        removeTargetFile();
        emit vyError(VYHttpRangeIgnored, m_faultText);
        break;
    case Fault::DiskFull:
        emit vyError(VYHttpDiskFull, m_faultText);
        break;
    case Fault::None:
        break;
    }
}

// A passing failure keeps the part for a resume; any other answer says it is wrong.
void VYClientDownload::reportFailedAnswer(int status, bool overTime)
{
    if (!vyIsPassingFailure(status))
        removeTargetFile();
    if (overTime)
        emit vyError(VYHttpOverTime, m_urlText);
    else
        emit vyError(status == 0 ? VYHttpNoStatus : status,
                     QStringLiteral("%1,%2").arg(m_urlText, m_reply->errorString()));
}

void VYClientDownload::removeTargetFile()
{
    QMutexLocker locker(&m_fileLock);
    if (m_file)
        VYFileUtil::deleteFile(m_targetPath);
}
