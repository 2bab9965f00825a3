#pragma once

#include "Widget/VYBaseDialog.h"

class QLabel;
class QPushButton;
class VYImageTextPushButton;

// Reports a failed installation (install true) or download (false) with one main
// button. The main button only emits onClicked(): the owner ends the dialog. The
// close button and Escape end it with 0.
class VYErrorDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    explicit VYErrorDialog(bool install);
    bool isInstall() const { return m_install; }

signals:
    void onClicked();

private:
    bool m_install;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_warningIcon = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    VYImageTextPushButton *m_mainButton = nullptr;
};
