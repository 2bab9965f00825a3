#pragma once

#include "Widget/VYStripIcon.h"

class VYSocialCellWidget;
class VYSocialModel;

// One icon of the social strip: drawn at half opacity until hovered, with a simple
// or a full pop-up; with the simple one a left click opens the entry's link. Its
// pictures come decoded from the strip (setPictures).
class VYCircleImage : public VYStripIcon
{
    Q_OBJECT
public:
    VYCircleImage(VYSocialModel *model, QWidget *strip);
    void createPopup();
    // The button, decoded to fit kIconSide, and the QR code, decoded to fit
    // VYSocialCellWidget::kQrCodeSide; null ones are left out.
    void setPictures(const QImage &button, const QImage &qrCode);
    VYSocialCellWidget *cell() const;
    bool isSimple() const { return m_simple; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_simple = false;
    VYSocialModel *m_model;
    QPixmap m_selectedBackground;
    QPixmap m_normalBackground;
};
