#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class VYIssueSetting;
class VYSocialMedia;

// The 60-px bar across the top of the main window: logo, title, the social-media and
// issue-tracking strips and the repair, settings, minimise and close buttons. It only
// turns clicks into signals; the main window acts on them.
class VYHomeTopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kButtonSize = 28;

    explicit VYHomeTopBar(QWidget *parent = nullptr);

    // The logo only changes when iconPath is not empty and its picture loads.
    void setLogoAndTitle(const QString &iconPath, const QString &title);
    void retranslateUI();
    void checkIssueHover();
    void showRepairBtn(bool visible);
    void setRepairBtnEnabled(bool enabled);

    QPushButton *repairButtonWidget() const { return repairButton; }
    QPushButton *settingButtonWidget() const { return settingButton; }
    QPushButton *minimizeButtonWidget() const { return minimizeButton; }
    QPushButton *closeButtonWidget() const { return closeButton; }
    QLabel *titleLabelWidget() const { return titleLabel; }
    QLabel *logoLabelWidget() const { return logoLabel; }
    QWidget *repairSpacerWidget() const;
    VYIssueSetting *issueStrip() const { return issueSetting; }
    VYSocialMedia *socialStrip() const { return socialMedia; }

signals:
    void repairTool();
    void openSettingView();
    void closeWindow();
    void minimizeWindow();

private:
    void setUpUI();
    QPushButton *makeButton(const QString &styleSheetPath);

    QPushButton *repairButton = nullptr;
    QPushButton *settingButton = nullptr;
    QPushButton *minimizeButton = nullptr;
    QPushButton *closeButton = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *repairSpacerLabel = nullptr;
    VYIssueSetting *issueSetting = nullptr;
    VYSocialMedia *socialMedia = nullptr;
};
