#pragma once

#include "Thread/VYIconDownloadThread.h"

#include <QList>

class VYIssueModel;

// Brings the icons of the issue-tracking strip into the image cache.
class VYCommonThread : public VYIconDownloadThread
{
    Q_OBJECT
public:
    explicit VYCommonThread(const QList<VYIssueModel *> *models, QObject *parent = nullptr);
};
