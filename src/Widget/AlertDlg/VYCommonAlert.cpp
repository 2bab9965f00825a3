/*
 * Builds a title, a wrapped message and two picture buttons, and ties each answer to a result of
 * QDialog::exec(). The labels and the Cancel button can be changed after construction, so one
 * instance can be refilled and run again for another question. The getters read the widgets
 * themselves, so no second copy of the texts or the button state has to be kept in step.
 */
#include "Widget/AlertDlg/VYCommonAlert.h"

#include "Widget/VYDialogParts.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYWidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kRegularFont = QStringLiteral("OPlusSans3-Regular.ttf");
}

VYCommonAlert::VYCommonAlert(const QString &title, const QString &text)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/setting.png"))
{
    VYDialogParts::prepareQuestionWindow(this);
    m_titleLabel = VYDialogParts::questionTitle(title, 200);

    m_closeButton = VYDialogParts::iconButton(QStringLiteral(":/vy/button/btn_close_24.png"), QSize(36, 36), true);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    m_messageLabel = VYDialogParts::textLabel(text, kRegularFont, 18);
    // With the 36 px margins of its row, the message takes at least 36 + 400 + 36 = 472 px.
    m_messageLabel->setMinimumWidth(400);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    setTextColor(m_messageLabel, Qt::black);
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(36, 0, 36, 0);
    messageRow->addWidget(m_messageLabel);

    m_cancelButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/button/alert_btn_cancel.png"), tr("取消"),
                                                  QSize(156, 48));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_confirmButton = VYDialogParts::pictureButton(QStringLiteral(":/vy/button/alert_btn_confirm.png"), tr("确定"),
                                                   QSize(156, 48));
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));

    VYDialogParts::buildQuestionLayout(this, m_titleLabel, m_closeButton, messageRow, m_cancelButton, m_confirmButton);

    // The close button rejects just as Cancel does, so a notice with Cancel hidden can still be
    // declined.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
}

void VYCommonAlert::setContent(const QString &title, const QString &text)
{
    m_titleLabel->setText(title);
    m_messageLabel->setText(text);
}

void VYCommonAlert::setCancelVisible(bool visible)
{
    m_cancelButton->setVisible(visible);
}

QString VYCommonAlert::title() const
{
    return m_titleLabel->text();
}

QString VYCommonAlert::text() const
{
    return m_messageLabel->text();
}

bool VYCommonAlert::isCancelVisible() const
{
    // isVisible() would also be false while the alert itself is off screen; isHidden() reflects
    // what setCancelVisible() last set, even before exec().
    return !m_cancelButton->isHidden();
}

