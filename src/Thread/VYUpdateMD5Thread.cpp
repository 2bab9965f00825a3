/*
 * Runs the model's check of the cache file in a worker thread and reduces its verdict to one yes
 * or no signal. stop only raises the interruption flag, which the check polls through the callable
 * it is given.
 */
#include "Thread/VYUpdateMD5Thread.h"

#include "Common/VYLog.h"
#include "Model/VYUpdateModel.h"

VYUpdateMD5Thread::VYUpdateMD5Thread(VYUpdateModel *model, Mismatch mismatch, QObject *parent)
    : QThread(parent)
    , m_model(model)
    , m_mismatch(mismatch)
{
}

VYUpdateMD5Thread::~VYUpdateMD5Thread()
{
    stop();
    wait();
}

void VYUpdateMD5Thread::stop()
{
    requestInterruption();
}

void VYUpdateMD5Thread::run()
{
    if (!m_model) {
        emit handleMD5Result(false);
        return;
    }
    switch (m_model->checkCacheFile([this] { return isInterruptionRequested(); })) {
    case VYUpdateModel::CacheValid:
        emit handleMD5Result(true);
        return;
    case VYUpdateModel::CacheStopped:
        VY_LOG_I("installer check stopped");
        return;
    case VYUpdateModel::CacheBad:
        VY_LOG_I("md5 different");
        // Done before the answer is sent, so that a download started on it does not meet the
        // removal.
        if (m_mismatch == DeleteMismatch && !m_model->deleteCacheFile())
            VY_LOG_I("delete file failed:%s", qUtf8Printable(m_model->getCachePath()));
        break;
    default:
        break;
    }
    emit handleMD5Result(false);
}
