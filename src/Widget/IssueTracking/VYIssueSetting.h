#pragma once

#include "Widget/VYIconStrip.h"

class VYIssueModel;

// The issue-tracking strip of the top bar: one icon per entry of the issue-tracking
// document, with a tip bubble; a click opens the entry's page.
class VYIssueSetting : public VYIconStrip
{
    Q_OBJECT
public:
    explicit VYIssueSetting(QWidget *parent);

    void checkIssueSettingRes() { fetcher()->fetch(); }
    // 0 when the text parsed (whatever it held), -1 otherwise.
    int handleIssueSettingInfo(const QString &json);
    void buildIssueIcons() { buildRow(); }
    QList<VYIssueModel *> models();

protected:
    int handleDocument(const QString &data, int *entryCount) override;
    VYIconDownloadThread *createImageThread() override;
    void addRowPictures(VYStripPictureLoader &loader) override;
    int rowIconCount() override { return shownModels().size(); }
    VYStripIcon *createIcon(int index, const VYStripPictureLoader &pictures) override;

private:
    // The entries that get an icon: switched on, with an icon's cache name.
    QList<VYIssueModel *> shownModels();

    QList<VYIssueModel *> m_models;
};
