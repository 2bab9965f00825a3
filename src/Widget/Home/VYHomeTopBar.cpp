/*
 * Lays out the bar from left to right and wires each button to a signal of the same purpose,
 * leaving the action to the receiver. The constructor builds the widgets before it connects them,
 * since the connections need the buttons to exist. Later calls only change what is already there:
 * the title and logo, and whether the repair button shows and can be clicked.
 */
#include "Widget/Home/VYHomeTopBar.h"

#include "Common/VYLog.h"
#include "System/VYAppInfo.h"
#include "Widget/IssueTracking/VYIssueSetting.h"
#include "Widget/SocialMedia/VYSocialMedia.h"
#include "Widget/VYDialogParts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A column that holds one widget 15 px below the bar's top edge.
QVBoxLayout *topAlignedColumn(QWidget *widget)
{
    // The column has no parent yet; nesting it in the bar's layout gives both it and its widget an
    // owner. Top alignment keeps the widget at its own height instead of stretching it down the
    // bar.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 15, 0, 0);
    column->addWidget(widget, 0, Qt::AlignTop);
    return column;
}

}

VYHomeTopBar::VYHomeTopBar(QWidget *parent)
    : QWidget(parent)
{
    setUpUI();
    connect(repairButton, &QPushButton::clicked, this, &VYHomeTopBar::repairTool);
    connect(settingButton, &QPushButton::clicked, this, &VYHomeTopBar::openSettingView);
    connect(minimizeButton, &QPushButton::clicked, this, &VYHomeTopBar::minimizeWindow);
    connect(closeButton, &QPushButton::clicked, this, &VYHomeTopBar::closeWindow);
}

QPushButton *VYHomeTopBar::makeButton(const QString &styleSheetPath)
{
    auto *button = new QPushButton;
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setStyleSheet(VYDialogParts::readStyleSheet(styleSheetPath));
    return button;
}

void VYHomeTopBar::setUpUI()
{
    setFixedHeight(kHeight);

    logoLabel = new QLabel;
    logoLabel->setFixedSize(24, 24);
    logoLabel->setScaledContents(true);

    titleLabel = new QLabel;
    VYDialogParts::applyFont(titleLabel, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    titleLabel->setStyleSheet(QStringLiteral("QLabel{color:white;font-weight:bold}"));
    titleLabel->setContentsMargins(0, 5, 0, 0);

    socialMedia = new VYSocialMedia(nullptr);
    issueSetting = new VYIssueSetting(nullptr);

    repairButton = makeButton(QStringLiteral(":/vy/qss/repair_btn.qss"));
    settingButton = makeButton(QStringLiteral(":/vy/qss/setting_btn.qss"));
    minimizeButton = makeButton(QStringLiteral(":/vy/qss/mini_btn.qss"));
    closeButton = makeButton(QStringLiteral(":/vy/qss/close_btn.qss"));

    repairSpacerLabel = new QLabel;
    repairSpacerLabel->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,2);}"));
    repairSpacerLabel->setFixedSize(20, 20);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(40);
    layout->addLayout(topAlignedColumn(logoLabel));
    layout->addSpacing(12);
    layout->addLayout(topAlignedColumn(titleLabel));
    layout->addSpacing(30);
    layout->addWidget(socialMedia, 0, Qt::AlignTop | Qt::AlignLeft);
    // The stretch takes up the spare width, which pushes the issue strip and the buttons against
    // the right edge.
    layout->addStretch();
    layout->addWidget(issueSetting, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addSpacing(10);
    layout->addLayout(topAlignedColumn(repairButton));
    repairButton->hide();
    // This gap is a label rather than plain spacing because a hidden widget takes no room in a
    // layout: with the repair button hidden its 20 px go too, while fixed spacing would stay
    // behind.
    layout->addWidget(repairSpacerLabel);
    repairSpacerLabel->hide();
    layout->addLayout(topAlignedColumn(settingButton));
    layout->addSpacing(20);
    layout->addLayout(topAlignedColumn(minimizeButton));
    layout->addSpacing(20);
    layout->addLayout(topAlignedColumn(closeButton));
    layout->addSpacing(15);
}

QWidget *VYHomeTopBar::repairSpacerWidget() const
{
    return repairSpacerLabel;
}

void VYHomeTopBar::setLogoAndTitle(const QString &iconPath, const QString &title)
{
    if (logoLabel && !iconPath.isEmpty()) {
        // A picture that fails to load gives a null pixmap; setting it would blank the logo shown
        // so far.
        const QPixmap logo(iconPath);
        if (!logo.isNull())
            logoLabel->setPixmap(logo);
    }
    if (titleLabel)
        titleLabel->setText(title);
}

void VYHomeTopBar::retranslateUI()
{
    if (!titleLabel)
        return;
    // The full title is the source text: without a translation it stays the whole title.
    titleLabel->setText(QCoreApplication::translate("VYHomeWidget", VYAppInfo::kGameTitle));
}

void VYHomeTopBar::checkIssueHover()
{
    issueSetting->checkHoverState();
}

void VYHomeTopBar::showRepairBtn(bool visible)
{
    // Button and gap switch together, so the issue strip moves right to close the space when they
    // are hidden.
    if (repairButton && repairSpacerLabel) {
        repairButton->setVisible(visible);
        repairSpacerLabel->setVisible(visible);
    }
    VY_LOG_I("show repairBtn");
}

void VYHomeTopBar::setRepairBtnEnabled(bool enabled)
{
    // Enabling does not change visibility: a hidden button stays hidden.
    if (repairButton)
        repairButton->setEnabled(enabled);
}
