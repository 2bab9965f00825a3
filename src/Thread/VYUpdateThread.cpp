#include "Thread/VYUpdateThread.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Game/VYGameFileHelper.h"
#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Network/VYWorkerDownload.h"

#include <QFileInfo>

VYUpdateThread::VYUpdateThread(VYUpdateModel *model, QObject *parent)
    : QThread(parent)
    , m_transfer(std::make_unique<VYWorkerDownload>(this))
    , m_model(model)
{
}

VYUpdateThread::~VYUpdateThread()
{
    stop();
    wait();
}

void VYUpdateThread::setModel(VYUpdateModel *model)
{
    m_model = model;
}

void VYUpdateThread::stop()
{
    if (isRunning())
        m_transfer->stop();
}

void VYUpdateThread::run()
{
    struct RunEnd
    {
        VYWorkerDownload *transfer;
        ~RunEnd() { transfer->endRun(); }
    } runEnd{m_transfer.get()};

    if (!m_model) {
        VY_LOG_I("m_model is null");
        return;
    }
    const std::shared_ptr<VYCDNData> cdn = m_model->getCdnData();
    if (!cdn) {
        VY_LOG_I("cdnData is null");
        return;
    }
    VYWorkerDownload::Request request;
    request.url = m_model->getDownloadUrl(cdn.get());
    if (request.url.isEmpty()) {
        VY_LOG_I("url is empty");
        return;
    }
    if (m_model->installerSize <= 0) {
        // Nothing could hold the transfer to the installer's size.
        emit error(QStringLiteral("installer size unknown"));
        return;
    }
    request.targetPath = m_model->getCachePath();
    request.offset = resumeOffset(request.targetPath);
    if (request.offset < 0)
        return;
    request.maxBytes = m_model->installerSize - request.offset;
    emit progress(request.offset);
    const VYWorkerDownload::Result result = m_transfer->download(request, [this](qlonglong size) {
        if (size > 0)
            emit progress(size);
    });
    if (!result.started)
        VY_LOG_E("download file error, %lld : %s", static_cast<long long>(request.offset),
                 qUtf8Printable(request.targetPath));
    if (result.end == VYWorkerDownload::End::Finished)
        emit finished();
    else if (result.end == VYWorkerDownload::End::Failed)
        emit error(result.message);
}

qint64 VYUpdateThread::resumeOffset(const QString &cachePath)
{
    const QFileInfo info(cachePath);
    const qint64 size = info.exists() ? info.size() : 0;
    if (size < m_model->installerSize)
        return size;
    if (size == m_model->installerSize && VYGameFileHelper::checkFileMd5(cachePath, m_model->installerByteLimit(), m_model->installerMD5)) {
        emit progress(size);
        return -1;
    }
    VYFileUtil::deleteFile(cachePath);
    return 0;
}
