/*
 * Turns the social document into a list of models and that list into icons with pop-ups.
 * handleSocialMediaInfo parses the text and replaces m_models under m_mutex; models() hands out a
 * copy taken under the same lock. The row is built from shownModels, a filtered view of that copy:
 * addRowPictures first requests the pictures, then createIcon picks them up by the same path and
 * size.
 */
#include "Widget/SocialMedia/VYSocialMedia.h"

#include "File/VYIconCacheName.h"
#include "Model/VYDocumentReports.h"
#include "Model/VYSocialModel.h"
#include "Model/VYStripEntryReader.h"
#include "System/VYAppInfo.h"
#include "Thread/VYSoicalMediaThread.h"
#include "Widget/SocialMedia/VYCircleImage.h"
#include "Widget/SocialMedia/VYSocialCellWidget.h"
#include "Widget/VYStripPictureLoader.h"

namespace {
// The cache path of one image; an MD5 that is no MD5 is reported and gives none.
QString cachePathOf(const QString &md5, const QString &url, const char *badMd5Message, VYDocumentReports &reports)
{
    // An empty MD5 also gives an empty path but is not reported; only a malformed one is.
    QString path;
    if (!md5.isEmpty() && !VYIconCacheName::cachePath(md5, url, &path))
        reports.reportSelfError(badMd5Message);
    return path;
}
}

VYSocialMedia::VYSocialMedia(QWidget *parent)
    : VYIconStrip(parent, [] { return VYAppInfo::instance()->getSocialUrl(); },
                  {{"socialInfo", "succeed in getting socialInfo", nullptr}, "SocialMedia", "Social"})
{
}

QList<VYSocialModel *> VYSocialMedia::models()
{
    QMutexLocker locker(&m_mutex);
    return m_models;
}

int VYSocialMedia::handleDocument(const QString &data, int *entryCount)
{
    const int result = handleSocialMediaInfo(data);
    *entryCount = models().size();
    return result;
}

int VYSocialMedia::handleSocialMediaInfo(const QString &json)
{
    QVariantList entries;
    if (VYStripEntryReader::readDocument(json, "social", &entries) != 0)
        return -1;
    // Filled completely before the lock is taken, so a reader of models() gets the old list or the
    // new one, never half of it. A document that parses but holds no entries empties the list and
    // still returns 0. The swap deletes none of the old models, which earlier copies may still
    // point to.
    QList<VYSocialModel *> models;
    VYDocumentReports reports;
    for (const QVariant &entry : entries) {
        auto *model = new VYSocialModel(entry.toMap(), this, &reports);
        model->setLocalButtonPath(cachePathOf(model->buttonMd5, model->buttonSrc,
                                              "SocialMedia data error, buttonMd5 is not an MD5", reports));
        model->setLocalQrCodePath(cachePathOf(model->qrCodeMd5, model->qrCodeSrc,
                                              "SocialMedia data error, qrCodeMd5 is not an MD5", reports));
        models.append(model);
    }
    QMutexLocker locker(&m_mutex);
    m_models = models;
    return 0;
}

VYIconDownloadThread *VYSocialMedia::createImageThread()
{
    // The thread receives the address of the member list, not a copy, so the list must stay in
    // place while the thread uses it.
    return new VYSoicalMediaThread(&m_models, this);
}

QList<VYSocialModel *> VYSocialMedia::shownModels()
{
    QList<VYSocialModel *> shown;
    for (VYSocialModel *model : models()) {
        // An entry without a button path is left out even when switched on. The document's order
        // is kept, which is what gives an icon its index.
        if (model->isSwitchOn && !model->getLocalButtonPath().isEmpty())
            shown.append(model);
    }
    return shown;
}

void VYSocialMedia::addRowPictures(VYStripPictureLoader &loader)
{
    for (VYSocialModel *model : shownModels()) {
        loader.addPicture(model->getLocalButtonPath(), VYStripIcon::kIconSide);
        loader.addPicture(model->getLocalQrCodePath(), VYSocialCellWidget::kQrCodeSide);
    }
}

VYStripIcon *VYSocialMedia::createIcon(int index, const VYStripPictureLoader &pictures)
{
    // The index counts shown entries only: if the first of three entries is switched off and the
    // other two qualify, index 0 is the second entry. The filter runs anew on each call, so the
    // list must not shrink between counting the icons and creating them.
    VYSocialModel *model = shownModels().at(index);
    auto *icon = new VYCircleImage(model, this);
    // Path and side must match those given to the loader in addRowPictures, since together they
    // identify the picture.
    icon->setPictures(pictures.picture(model->getLocalButtonPath(), VYStripIcon::kIconSide),
                      pictures.picture(model->getLocalQrCodePath(), VYSocialCellWidget::kQrCodeSide));
    return icon;
}
