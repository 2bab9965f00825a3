#pragma once

#include "Thread/VYIconDownloadThread.h"

#include <QList>

class VYSocialModel;

// Brings the buttons and QR codes of the social strip into the image cache.
class VYSoicalMediaThread : public VYIconDownloadThread
{
    Q_OBJECT
public:
    explicit VYSoicalMediaThread(const QList<VYSocialModel *> *models, QObject *parent = nullptr);
};
