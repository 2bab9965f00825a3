/*
 * Downloads the installer once per run: it takes the CDN, the address and the resume offset from
 * the model, hands them to the transfer and passes blocks and outcome on as signals. A run first
 * checks the cached file and then transfers, so stop has to reach both: it raises the interruption
 * flag that the check polls, and stops the transfer.
 */
#include "Thread/VYUpdateThread.h"

#include "Common/VYLog.h"
#include "Model/VYCDNData.h"
#include "Model/VYUpdateModel.h"
#include "Network/VYWorkerDownload.h"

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
    if (!isRunning())
        return;
    // Ends the check of the cached file between two blocks, or the transfer.
    requestInterruption();
    m_transfer->stop();
}

void VYUpdateThread::run()
{
    // The destructor calls endRun on each way out of run, the early returns included, as the same
    // transfer object serves the next start.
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
    request.targetPath = m_model->getCachePath();
    switch (m_model->resumePoint(&request.offset, [this] { return isInterruptionRequested(); })) {
    case VYUpdateModel::ResumeComplete:
        emit progress(request.offset);
        return;
    case VYUpdateModel::ResumeStopped:
        return;
    default:
        break;
    }
    // Only the rest may still come: resuming at 30 of 100 bytes leaves 70.
    request.maxBytes = m_model->installerByteLimit() - request.offset;
    emit progress(request.offset);
    const VYWorkerDownload::Result result = m_transfer->download(request, [this](qlonglong size) {
        if (size > 0)
            emit progress(size);
    });
    if (!result.started)
        VY_LOG_E("download file error, %lld : %s", static_cast<long long>(request.offset),
                 qUtf8Printable(request.targetPath));
    // A transfer that ended otherwise, by a stop for example, sends neither signal.
    if (result.end == VYWorkerDownload::End::Finished)
        emit finished();
    else if (result.end == VYWorkerDownload::End::Failed)
        emit error(result.message);
}
