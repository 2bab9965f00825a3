#pragma once

#include "Widget/VYBaseDialog.h"

class QLabel;
class QPushButton;
class VYImageTextPushButton;

// The launcher's one modal question and notice box: title, close button, message,
// Cancel and Confirm. Shown only through VYCommonAlertManager::showDiskAlertDlg:
// exec() gives 1 for Confirm, 0 for Cancel, the close button or Escape.
class VYCommonAlert : public VYBaseDialog
{
    Q_OBJECT
public:
    VYCommonAlert(const QString &title, const QString &text);

    void setContent(const QString &title, const QString &text);
    void setCancelVisible(bool visible);
    QString title() const;
    QString text() const;
    bool isCancelVisible() const;

signals:
    void clickedAcceptSignal();
    void clickedCancelSignal();

private:
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_messageLabel = nullptr;
    VYImageTextPushButton *m_cancelButton = nullptr;
    VYImageTextPushButton *m_confirmButton = nullptr;
};
