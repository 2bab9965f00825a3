#include "Thread/VYUpdateMD5Thread.h"

#include "Common/VYLog.h"
#include "File/VYFileUtil.h"
#include "Model/VYUpdateModel.h"

#include <QFile>

VYUpdateMD5Thread::VYUpdateMD5Thread(VYUpdateModel *model, QObject *parent)
    : QThread(parent)
    , m_model(model)
{
}

VYUpdateMD5Thread::~VYUpdateMD5Thread()
{
    wait();
}

void VYUpdateMD5Thread::run()
{
    emit handleMD5Result(handleMatchMD5());
}

bool VYUpdateMD5Thread::handleMatchMD5()
{
    if (!m_model)
        return false;
    const QString path = m_model->getCachePath();
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    if (m_model->checkCacheFileValid())
        return true;
    VY_LOG_I("md5 different");
    if (!VYFileUtil::deleteFile(path))
        VY_LOG_I("delete file failed:%s", qUtf8Printable(path));
    return false;
}
