#pragma once

#include "Widget/VYBaseDialog.h"

class QLabel;
class QPushButton;
class VYImageTextPushButton;

// Asks whether to quit although work is under way. The answer travels only through
// onExitEvent(), emitted when Exit is pressed just before the dialog closes; exec()
// gives 0 after Exit, Cancel, the close button and Escape alike.
class VYAlertDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    VYAlertDialog(const QString &title, const QString &message);

signals:
    void onExitEvent();

private:
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_warningIcon = nullptr;
    QLabel *m_messageLabel = nullptr;
    VYImageTextPushButton *m_exitButton = nullptr;
    VYImageTextPushButton *m_cancelButton = nullptr;
};
