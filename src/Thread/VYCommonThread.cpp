/*
 * Queues one download per issue model for the base class: the constructor passes on the source,
 * MD5 and local path of each icon, and the inherited code does the rest.
 */
#include "Thread/VYCommonThread.h"

#include "Common/VYLog.h"
#include "Model/VYIssueModel.h"

namespace {
const VYIconDownloadThread::LogTexts kIssueLogTexts{"CommonData is empty!!!", "url empty", "VYCommonInfo down error",
                                                    "end download Common res"};
}

VYCommonThread::VYCommonThread(const QList<VYIssueModel *> *models, QObject *parent)
    : VYIconDownloadThread(kIssueLogTexts, parent)
{
    setObjectName(QStringLiteral("thread:VY-IssueIcons"));
    // A null list counts as an empty one, so the thread is then built without items.
    const int entries = models ? models->size() : 0;
    for (int i = 0; i < entries; ++i) {
        const VYIssueModel *model = models->at(i);
        addItem(model->iconSrc, model->iconMd5, model->getLocalIconPath());
    }
    VY_LOG_I("IssueData Size:%d, Url Size:%d", entries, itemCount());
}
