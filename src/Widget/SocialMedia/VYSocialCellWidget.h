#pragma once

#include "Widget/VYStripPopup.h"

class QLabel;
class QVBoxLayout;
class VYSocialLabel;
class VYSocialModel;

// The pop-up under a social icon: the simple one says "To this page"; the full one
// holds the jump row, the QR code and its caption.
class VYSocialCellWidget : public VYStripPopup
{
    Q_OBJECT
public:
    // The QR code's side, in pixels.
    static constexpr int kQrCodeSide = 128;

    VYSocialCellWidget(VYSocialModel *model, bool simple, VYStripIcon *icon);
    void setUpUI();
    // Shows qrCode, decoded off the GUI thread to fit kQrCodeSide square, in the QR-code
    // label of a full pop-up; a null one leaves the label empty and is logged.
    void setQrCode(const QImage &qrCode);

    bool isSimple() const { return m_simple; }
    VYSocialLabel *jumpRow() const { return m_jumpRow; }
    QLabel *qrCodeLabel() const { return m_qrCodeLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QLabel *textLabel() const { return m_textLabel; }

protected:
    void enterEvent(QEvent *event) override;

private:
    void addSimpleBody();
    void addFullBody();
    static QFont popupFont();

    bool m_simple;
    VYSocialModel *m_model;
    QLabel *m_textLabel = nullptr;
    VYSocialLabel *m_jumpRow = nullptr;
    QLabel *m_qrCodeLabel = nullptr;
    QLabel *m_captionLabel = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
