#pragma once

#include "Widget/VYIconStrip.h"

class VYSocialModel;

// The social-media strip of the top bar: one icon per entry of the social document,
// with a simple or a full pop-up (jump row, QR code, caption).
class VYSocialMedia : public VYIconStrip
{
    Q_OBJECT
public:
    explicit VYSocialMedia(QWidget *parent);

    void checkSocialMediaRes() { fetcher()->fetch(); }
    // 0 when the text parsed (whatever it held), -1 otherwise.
    int handleSocialMediaInfo(const QString &json);
    void buildSocialIcons() { buildRow(); }
    QList<VYSocialModel *> models();

protected:
    int handleDocument(const QString &data, int *entryCount) override;
    VYIconDownloadThread *createImageThread() override;
    void addRowPictures(VYStripPictureLoader &loader) override;
    int rowIconCount() override { return shownModels().size(); }
    VYStripIcon *createIcon(int index, const VYStripPictureLoader &pictures) override;

private:
    // The entries that get an icon: switched on, with a button's cache name.
    QList<VYSocialModel *> shownModels();

    QList<VYSocialModel *> m_models;
};
