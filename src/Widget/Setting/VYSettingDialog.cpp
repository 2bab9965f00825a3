/*
 * Builds the settings window from the stored launcher settings and writes them back on Confirm.
 * The constructor prepares the font and language, which the row builders use, then lays out the
 * rows and connects the signals last, when the buttons exist. Clicks on the choice buttons change
 * only their marks; saveSettings reads the marks back and emits a signal if the language name
 * differs from the current one. Close and Cancel reject the dialog and store nothing.
 */
#include "Widget/Setting/VYSettingDialog.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYUrlOpener.h"
#include "System/VYAppInfo.h"
#include "System/VYFontManager.h"
#include "System/VYLauncherSetting.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/Setting/VYSettingBgLabel.h"
#include "Widget/Setting/VYSettingChooseButton.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
const char *const kComboStyle =
    "QComboBox{background-color:qlineargradient(x1:0, y1:0, x2:1, y2:0,"
    "stop:0 rgba(0,0,0,0), stop: 0.5 rgba(27,27,27,0.1));border:1px solid rgba(27,27,27,0.1);}    "
    "QComboBox::drop-down {border:none;}    "
    "QComboBox::down-arrow{image:url(:/vy/setting/arrow.png);background:transparent; padding: 0px 23px 0px 0px;}    "
    "QComboBox::down-arrow:on{image:url(:/vy/setting/arrow_up.png);background:transparent; padding: 0px 23px 0px "
    "0px;}    "
    "QComboBox QAbstractItemView::item { color: #000000; background-color: rgb(255,255,255,255);"
    "min-height: 32px;selection-background-color:#E1E4E7;}    "
    "QComboBox QAbstractItemView::item:hover { color: #000000; background-color: #E1E4E7;}    "
    "QComboBox QAbstractItemView::item:selected { color: #000000;background-color: #E1E4E7;}";

QLayout *dividerRow()
{
    // The line may stretch sideways but is held to 2 px in height.
    QLabel *line = VYDialogParts::pictureLabel(QStringLiteral(":/vy/setting/setting_divide_line.png"));
    line->setMaximumHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return VYDialogParts::dividerRow(line, 36, 36);
}
}

VYSettingDialog::VYSettingDialog()
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/setting.png"))
{
    // The dialog filters its own events, so eventFilter sees its activation before the normal
    // event handling does.
    installEventFilter(this);
    setFixedSize(600, 466);
    // Added to the flags already set, so that those of the base class are kept.
    setWindowFlags(windowFlags() | Qt::Tool);
    // dialogFont, languageList and isEnglish must be ready before buildGrid runs, as it uses all
    // three.
    VYFontManager::setFont(dialogFont, QStringLiteral("OPlusSans3-Regular.ttf"), 16);
    readLanguage();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(24);
    layout->addLayout(buildHeader());
    layout->addLayout(dividerRow());
    // One stretch above the grid against two below it pulls the grid towards the top.
    layout->addStretch();
    layout->addLayout(buildGrid());
    layout->addStretch();
    layout->addStretch();
    layout->addLayout(dividerRow());
    layout->addSpacing(21);
    layout->addLayout(buildButtonRow());
    layout->addSpacing(24);

    // The button doesn't change its own state, so the dialog flips it here.
    connect(autoStartButton, &VYSettingChooseButton::didClicked, this,
            [this] { autoStartButton->setChooseState(!autoStartButton->chooseState()); });
    connect(exitButton, &VYSettingChooseButton::didClicked, this, [this] { chooseCloseBehaviour(true); });
    connect(trayButton, &VYSettingChooseButton::didClicked, this, [this] { chooseCloseBehaviour(false); });
    connect(m_termsLink, &QPushButton::clicked, this, &VYSettingDialog::openUserAgreement);
    connect(m_privacyLink, &QPushButton::clicked, this, &VYSettingDialog::openPrivacyPolicy);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Saving comes first, so the new settings are already in place when the dialog reports that it
    // was accepted.
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        saveSettings();
        accept();
    });
}

// Index 0 is Chinese and 1 is English. With any other index the name and the list stay empty, so
// the combo box has no entry, and isEnglish is false, which selects the Chinese site for the
// links.
void VYSettingDialog::readLanguage()
{
    const int index = VYLauncherSetting::instance()->languageIndex();
    if (index == 0)
        currentLanguage = QStringLiteral("中文");
    else if (index == 1)
        currentLanguage = QStringLiteral("English");
    if (!currentLanguage.isEmpty())
        languageList << currentLanguage;
    isEnglish = index == 1;
}

QLayout *VYSettingDialog::buildHeader()
{
    QLabel *title = VYDialogParts::textLabel(tr("设置"), QStringLiteral("OPlusSans3-Regular.ttf"), 24);
    title->setStyleSheet(QStringLiteral("QLabel{font-weight:bold}"));
    m_closeButton = VYDialogParts::iconButton(QStringLiteral(":/vy/setting/close.png"), QSize(24, 24), false);
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(34);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(m_closeButton);
    row->addSpacing(32);
    return row;
}

// The size gives a fixed height and a least width: with 146 asked for, a text that needs 180 makes
// the caption 180 wide, while one that needs 100 leaves it at 146.
VYSettingBgLabel *VYSettingDialog::caption(const QString &text, const QSize &size)
{
    auto *label = new VYSettingBgLabel;
    label->setText(text);
    // A translation longer than the row's width widens its caption instead of being cut.
    label->setFixedSize(qMax(size.width(), label->textWidth()), size.height());
    return label;
}

QLayout *VYSettingDialog::buildGrid()
{
    // The widgets made here start without a parent. They become children of the dialog when the
    // constructor adds this grid to its own layout.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(25);
    // Spacers hold columns 0, 2 and 4: the left margin, the gap between caption and control, and
    // the spare width on the right. Captions therefore go in column 1 and controls in column 3.
    grid->addItem(new QSpacerItem(38, 30, QSizePolicy::Fixed, QSizePolicy::Expanding), 0, 0);
    grid->addItem(new QSpacerItem(14, 0, QSizePolicy::Fixed, QSizePolicy::Expanding), 0, 2);
    grid->addItem(new QSpacerItem(140, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 4);

    languageComboBox = new QComboBox;
    languageComboBox->setFont(dialogFont);
    // The combo box's default delegate ignores parts of the ::item style rules, such as
    // min-height; this one applies them. The box doesn't take ownership of a delegate, so the
    // dialog is its parent.
    languageComboBox->setItemDelegate(new QStyledItemDelegate(this));
    languageComboBox->setStyleSheet(QString::fromLatin1(kComboStyle));
    languageComboBox->setFixedSize(274, 32);
    languageComboBox->addItems(languageList);
    grid->addWidget(caption(tr("启动器语言:"), QSize(160, 24)), 0, 1, Qt::AlignVCenter);
    grid->addWidget(languageComboBox, 0, 3, Qt::AlignLeft);

    autoStartButton = new VYSettingChooseButton(false);
    autoStartButton->setMinimumHeight(24);
    autoStartButton->setText(tr("开机自启"));
    autoStartButton->setChooseState(VYLauncherSetting::instance()->isAutoStart());
    grid->addWidget(caption(tr("启动设置:"), QSize(146, 24)), 1, 1, Qt::AlignVCenter);
    grid->addWidget(autoStartButton, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    // Two lines at most: the caption is as wide as half its text (and a word's slack).
    auto *closeCaption = new VYSettingBgLabel;
    closeCaption->setText(tr("关闭主界面时:"));
    // In English, a text that needs 300 px gives 300 / 2 + 40 = 190, so it wraps into a 190x48
    // text area on a caption 60 high. One that needs 200 gives 140 and is raised to 160.
    const int closeWidth = qMax(160, closeCaption->textWidth() / 2 + 40);
    closeCaption->setFixedSize(isEnglish ? QSize(closeWidth, 60) : QSize(qMax(146, closeCaption->textWidth()), 24));
    // A size of its own keeps the text area from being stretched to the whole caption on resize.
    closeCaption->setLabelSize(QSize(closeWidth, 48));
    exitButton = new VYSettingChooseButton(false);
    exitButton->setText(tr("退出程序"));
    trayButton = new VYSettingChooseButton(true);
    trayButton->setText(tr("最小化到托盘"));
    // Both marks come from the one stored flag and replace the states given to the constructors,
    // so exactly one of the pair starts out chosen.
    const bool exitOnClose = VYLauncherSetting::instance()->isExit();
    exitButton->setChooseState(exitOnClose);
    trayButton->setChooseState(!exitOnClose);
    auto *closeRow = new QHBoxLayout;
    closeRow->addWidget(exitButton);
    closeRow->addStretch();
    closeRow->addWidget(trayButton);
    grid->addWidget(closeCaption, 2, 1, Qt::AlignVCenter);
    grid->addLayout(closeRow, 2, 3, Qt::AlignVCenter);

    // QStringLiteral accepts only a string literal, so the version shown is fixed when the program
    // is built.
    m_versionLabel = new QLabel(QStringLiteral(VY_LAUNCHER_VERSION));
    m_versionLabel->setFont(dialogFont);
    setTextColor(m_versionLabel, QColor(51, 51, 51));
    grid->addWidget(caption(tr("启动器版本:"), QSize(146, 24)), 3, 1, Qt::AlignVCenter);
    grid->addWidget(m_versionLabel, 3, 3, Qt::AlignVCenter);

    grid->addWidget(caption(tr("关于:"), QSize(146, 24)), 4, 1, Qt::AlignVCenter);
    grid->addLayout(buildLinkRow(), 4, 3);
    return grid;
}

VYImageTextPushButton *VYSettingDialog::linkButton(const QString &text)
{
    auto *link = new VYImageTextPushButton(QStringLiteral(":/vy/setting/priacy_bg.png"), text);
    link->setTextFont(dialogFont);
    link->setFixedSize(134, 24);
    link->setTextColor(56, 132, 224);
    link->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

QLayout *VYSettingDialog::buildLinkRow()
{
    m_termsLink = linkButton(tr("用户协议"));
    m_privacyLink = linkButton(tr("隐私政策"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignHCenter);
    row->addWidget(m_termsLink, 0, Qt::AlignLeft);
    row->addSpacing(38);
    row->addWidget(m_privacyLink, 0, Qt::AlignLeft);
    row->addSpacing(24);
    return row;
}

QLayout *VYSettingDialog::buildButtonRow()
{
    const auto makeButton = [](const QString &picture, const QString &text) {
        auto *button = new VYImageTextPushButton(picture, text);
        QFont font;
        VYFontManager::setFont(font, QStringLiteral("FZLanTingHeiS-H-GB.ttf"), 16);
        button->setTextFont(font);
        button->setFixedSize(156, 48);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_cancelButton = makeButton(QStringLiteral(":/vy/setting/cancel.png"), tr("取消"));
    m_confirmButton = makeButton(QStringLiteral(":/vy/setting/confirm.png"), tr("确认"));
    // Only Confirm gets white text; Cancel keeps the button's own colour.
    m_confirmButton->setTextColor(255, 255, 255);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_cancelButton);
    row->addSpacing(12);
    row->addWidget(m_confirmButton);
    row->addSpacing(36);
    return row;
}

// Setting both marks from one flag keeps the pair exclusive. A click on the button already chosen
// leaves it chosen, where a toggle would clear it.
void VYSettingDialog::chooseCloseBehaviour(bool exitOnClose)
{
    exitButton->setChooseState(exitOnClose);
    trayButton->setChooseState(!exitOnClose);
}

// The exit and auto-start choices are stored on each call. The language comes last because its
// early returns end the function.
void VYSettingDialog::saveSettings()
{
    const bool autoStart = autoStartButton && autoStartButton->chooseState();
    const bool exitOnClose = exitButton && exitButton->chooseState();
    VYLauncherSetting::instance()->setExit(exitOnClose);
    VYLauncherSetting::instance()->setAutoStart(autoStart);
    const QString name = languageComboBox->currentText();
    // An empty name means that nothing is selected, as when readLanguage did not recognise the
    // index.
    if (name.isEmpty())
        return;
    // If the current language is unknown, whatever name is selected counts as a change.
    if (!currentLanguage.isEmpty() && VYCommonUtil::isEqual(currentLanguage, name))
        return;
    VYLauncherSetting::instance()->setLanguage(name);
    // Sent after setLanguage, so a directly connected slot runs when the new name has already been
    // handed to the settings.
    emit onClickOtherLanaguge();
}

void VYSettingDialog::openSitePage(const char *englishPath, const char *chinesePath)
{
    // isEnglish was read when the dialog was built, so the site follows that language and not the
    // present selection in the combo box.
    const VYDeploySettings &sites = VYAppInfo::instance()->deploySettings();
    VYUrlOpener::openWebLink(isEnglish ? sites.officialSiteHost + QLatin1String(englishPath)
                                       : sites.chineseSiteHost + QLatin1String(chinesePath));
}

void VYSettingDialog::openUserAgreement()
{
    openSitePage("/p/terms_of_service.html", "/p/agreement_public.html");
}

void VYSettingDialog::openPrivacyPolicy()
{
    openSitePage("/p/launcher_en_privacy.html", "/p/launcher_zh_privacy.html");
}

bool VYSettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The main window is raised first and the dialog second, so both come forward with the dialog
    // on top; the other order would let the main window cover it. Returning true stops the event
    // from reaching the dialog's own handling.
    if (event->type() == QEvent::WindowActivate) {
        if (VYHomeWidget *home = VYUIManager::instance()->homeWidget())
            home->raise();
        raise();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
