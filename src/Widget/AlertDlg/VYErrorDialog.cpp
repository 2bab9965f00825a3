/*
 * Builds one fixed layout with two faces: the install flag picks the texts and the main button's
 * picture and size, and the rest of the constructor is common to both. A click on the main button
 * is passed on as a signal and changes nothing here, so a dialog run with exec() stays open until
 * connected code ends it.
 */
#include "Widget/AlertDlg/VYErrorDialog.h"

#include "Widget/VYDialogParts.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYWidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kRegularFont = QStringLiteral("OPlusSans3-Regular.ttf");
}

VYErrorDialog::VYErrorDialog(bool install)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/error.png")), m_install(install)
{
    setFixedSize(720, 456);
    setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);

    m_closeButton = VYDialogParts::iconButton(QStringLiteral(":/vy/button/btn_close_28_nor.png"), QSize(28, 28), false);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_warningIcon = VYDialogParts::pictureLabel(QStringLiteral(":/vy/button/warn.png"), true);
    m_warningIcon->setFixedSize(22, 22);

    m_titleLabel = VYDialogParts::textLabel(install ? tr("安装失败") : tr("下载失败"), kRegularFont, 24);
    setTextColor(m_titleLabel, Qt::white);
    m_messageLabel = VYDialogParts::textLabel(install ? tr("文件安装失败，建议重试") : tr("文件下载错误，请检查网络后重试"),
                                              kRegularFont, 16);
    setTextColor(m_messageLabel, Qt::white);

    // Picture, caption and size are chosen together and must stay in step: 280 x 56 for an
    // installation, 280 x 48 for a download.
    m_mainButton = VYDialogParts::pictureButton(
        install ? QStringLiteral(":/vy/button/error_bg.png") : QStringLiteral(":/vy/button/installBlueBg.png"),
        install ? tr("确定") : tr("重试"), install ? QSize(280, 56) : QSize(280, 48));
    m_mainButton->setObjectName(QStringLiteral("confirmButton"));

    auto *topRow = new QHBoxLayout;
    topRow->addStretch();
    topRow->addWidget(m_closeButton);
    topRow->addSpacing(20);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addStretch();
    titleRow->addWidget(m_warningIcon);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(20);
    layout->addLayout(topRow);
    // The one vertical stretch: it takes up the 8 px difference between the two button heights, so
    // the rows below keep their distance from the bottom edge.
    layout->addStretch();
    layout->addLayout(titleRow);
    layout->addSpacing(16);
    layout->addWidget(m_messageLabel, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(m_mainButton, 0, Qt::AlignCenter);
    layout->addSpacing(32);

    // onClicked() is itself a signal, so this relays the click to whoever created the dialog.
    connect(m_mainButton, &QPushButton::clicked, this, &VYErrorDialog::onClicked);
    // In QDialog, close() on a visible dialog goes through reject(), which is how exec() comes to
    // return 0.
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}
