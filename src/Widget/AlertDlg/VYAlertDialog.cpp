/*
 * Assembles a question window from the shared dialog parts and wires its three buttons, all in the
 * constructor. No answer is stored, so a caller has to connect to onExitEvent() before showing the
 * dialog.
 */
#include "Widget/AlertDlg/VYAlertDialog.h"

#include "Widget/VYDialogParts.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYWidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kRegularFont = QStringLiteral("OPlusSans3-Regular.ttf");
}

VYAlertDialog::VYAlertDialog(const QString &title, const QString &message)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/setting.png"))
{
    VYDialogParts::prepareQuestionWindow(this);
    m_titleLabel = VYDialogParts::questionTitle(title, 100);

    m_closeButton = VYDialogParts::iconButton(QStringLiteral(":/vy/button/btn_close_24.png"), QSize(36, 36), true);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    m_warningIcon = VYDialogParts::pictureLabel(QStringLiteral(":/vy/button/warn.png"), true);
    m_warningIcon->setFixedSize(22, 22);
    m_messageLabel = VYDialogParts::textLabel(message, kRegularFont, 18);
    // The minimum width keeps the word-wrapped text from being squeezed into a narrow column.
    m_messageLabel->setMinimumWidth(370);
    m_messageLabel->setWordWrap(true);
    setTextColor(m_messageLabel, Qt::black);
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    // Equal stretches at both ends keep the icon and the message together in the middle of the
    // row.
    messageRow->addStretch();
    messageRow->addWidget(m_warningIcon);
    messageRow->addWidget(m_messageLabel);
    messageRow->addStretch();

    m_exitButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/button/error_bg.png"), tr("退出"), QSize(156, 48));
    // The object names differ from the member names: code or style sheets that look up the exit
    // button must ask for "confirmButton".
    m_exitButton->setObjectName(QStringLiteral("confirmButton"));
    m_cancelButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/setting/confirm.png"), tr("取消"), QSize(156, 48));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    VYDialogParts::buildQuestionLayout(this, m_titleLabel, m_closeButton, messageRow, m_exitButton, m_cancelButton);

    connect(m_exitButton, &QPushButton::clicked, this, [this] {
        // Emitted before close(), so directly connected receivers have run while the dialog is
        // still open.
        emit onExitEvent();
        close();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}
