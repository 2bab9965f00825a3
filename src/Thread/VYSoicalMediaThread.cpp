/*
 * Turns the social models into download items: the constructor adds two per model, the button and
 * then the QR code, and the base class holds them together with the log texts given to it.
 */
#include "Thread/VYSoicalMediaThread.h"

#include "Common/VYLog.h"
#include "Model/VYSocialModel.h"

namespace {
const VYIconDownloadThread::LogTexts kSocialLogTexts{"SocialMedia is empty!!!", "SocialMedia url empty",
                                                     "socialInfo down error", "end download social res"};
}

VYSoicalMediaThread::VYSoicalMediaThread(const QList<VYSocialModel *> *models, QObject *parent)
    : VYIconDownloadThread(kSocialLogTexts, parent)
{
    setObjectName(QStringLiteral("thread:VY-SocialIcons"));
    // A null list counts as an empty one, so nothing is added.
    const int entries = models ? models->size() : 0;
    for (int i = 0; i < entries; ++i) {
        const VYSocialModel *model = models->at(i);
        addItem(model->buttonSrc, model->buttonMd5, model->getLocalButtonPath());
        addItem(model->qrCodeSrc, model->qrCodeMd5, model->getLocalQrCodePath());
    }
    VY_LOG_I("SocialData Size:%d, Url Size:%d", entries, itemCount());
}
