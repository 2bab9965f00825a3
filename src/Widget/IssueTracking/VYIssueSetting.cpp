/*
 * Turns the issue document into models and the models into strip icons. handleDocument has the
 * text parsed, and handleIssueSettingInfo puts the finished list into m_models. The row is built
 * from shownModels: addRowPictures queues one picture for each shown entry, and createIcon later
 * fetches it by the same path and side.
 */
#include "Widget/IssueTracking/VYIssueSetting.h"

#include "File/VYIconCacheName.h"
#include "Model/VYDocumentReports.h"
#include "Model/VYIssueModel.h"
#include "Model/VYStripEntryReader.h"
#include "System/VYAppInfo.h"
#include "Thread/VYCommonThread.h"
#include "Widget/IssueTracking/VYIssueImage.h"
#include "Widget/VYStripPictureLoader.h"

VYIssueSetting::VYIssueSetting(QWidget *parent)
    : VYIconStrip(parent, [] { return VYAppInfo::instance()->getIssueTrackingUrl(); },
                  {{"IssueInfo", "succeed in getting issueInfo", "IssueUrl empty"}, "IssueInfo", "issue"})
{
}

QList<VYIssueModel *> VYIssueSetting::models()
{
    // The list is copied under the lock, so a caller can walk its copy while a new document
    // replaces m_models. The models themselves are shared, not copied.
    QMutexLocker locker(&m_mutex);
    return m_models;
}

int VYIssueSetting::handleDocument(const QString &data, int *entryCount)
{
    // After a failed parse the earlier list still stands, so the count is then that list's.
    const int result = handleIssueSettingInfo(data);
    *entryCount = models().size();
    return result;
}

int VYIssueSetting::handleIssueSettingInfo(const QString &json)
{
    QVariantList entries;
    if (VYStripEntryReader::readDocument(json, "icons", &entries) != 0)
        return -1;
    QList<VYIssueModel *> models;
    VYDocumentReports reports;
    for (const QVariant &entry : entries) {
        auto *model = new VYIssueModel(entry.toMap(), this, &reports);
        QString path;
        // An empty iconMd5 leaves the path empty without a report. The model stays in the list,
        // but shownModels skips it.
        if (!model->iconMd5.isEmpty() && !VYIconCacheName::cachePath(model->iconMd5, model->iconSrc, &path))
            reports.reportSelfError("IssueModel data error, iconMd5 is not an MD5");
        model->setLocalIconPath(path);
        models.append(model);
    }
    // Locked only for the swap, so readers don't wait for the parsing.
    QMutexLocker locker(&m_mutex);
    m_models = models;
    return 0;
}

VYIconDownloadThread *VYIssueSetting::createImageThread()
{
    return new VYCommonThread(&m_models, this);
}

QList<VYIssueModel *> VYIssueSetting::shownModels()
{
    QList<VYIssueModel *> shown;
    for (VYIssueModel *model : models()) {
        if (model->isSwitchOn && !model->getLocalIconPath().isEmpty())
            shown.append(model);
    }
    return shown;
}

void VYIssueSetting::addRowPictures(VYStripPictureLoader &loader)
{
    for (VYIssueModel *model : shownModels())
        loader.addPicture(model->getLocalIconPath(), VYStripIcon::kIconSide);
}

VYStripIcon *VYIssueSetting::createIcon(int index, const VYStripPictureLoader &pictures)
{
    // The index counts shown entries, not all models: if the second of three is switched off,
    // index 1 is the third.
    VYIssueModel *model = shownModels().at(index);
    auto *icon = new VYIssueImage(model, this);
    icon->setIconPicture(pictures.picture(model->getLocalIconPath(), VYStripIcon::kIconSide));
    return icon;
}
