/*
 * Declares a window that keeps the user's choices in its controls until they are saved. The
 * private builders create the rows and fill the control pointers, which the accessors hand out.
 * saveSettings takes its values from those controls and compares the language with the one read at
 * construction.
 */
#pragma once

#include "Widget/VYBaseDialog.h"

#include <QFont>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class VYImageTextPushButton;
class VYSettingBgLabel;
class VYSettingChooseButton;

// The modal settings window: language, start at boot, what closing the main window
// does, the launcher version and two web links. Nothing is stored before Confirm.
class VYSettingDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    VYSettingDialog();

    // Stores the choices but leaves the dialog open; Confirm calls it and then accepts.
    void saveSettings();
    void openUserAgreement();
    void openPrivacyPolicy();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Controls a test drives like a user.
    VYSettingChooseButton *autoStartChoice() const { return autoStartButton; }
    VYSettingChooseButton *exitChoice() const { return exitButton; }
    VYSettingChooseButton *trayChoice() const { return trayButton; }
    QComboBox *languageChoice() const { return languageComboBox; }
    QPushButton *closeButton() const { return m_closeButton; }
    VYImageTextPushButton *cancelButton() const { return m_cancelButton; }
    VYImageTextPushButton *confirmButton() const { return m_confirmButton; }
    VYImageTextPushButton *termsLink() const { return m_termsLink; }
    VYImageTextPushButton *privacyLink() const { return m_privacyLink; }
    QLabel *versionLabel() const { return m_versionLabel; }

signals:
    // Emitted by saveSettings, not at the moment another entry is selected.
    void onClickOtherLanaguge();

private:
    void readLanguage();
    QLayout *buildHeader();
    QLayout *buildGrid();
    QLayout *buildButtonRow();
    QLayout *buildLinkRow();
    VYSettingBgLabel *caption(const QString &text, const QSize &size);
    VYImageTextPushButton *linkButton(const QString &text);
    void chooseCloseBehaviour(bool exitOnClose);
    // Each path starts with a slash because it is appended directly to the site's host.
    void openSitePage(const char *englishPath, const char *chinesePath);

    // The layouts make the controls children of the dialog, which deletes them; these pointers
    // don't own them.
    QComboBox *languageComboBox = nullptr;
    VYSettingChooseButton *autoStartButton = nullptr;
    VYSettingChooseButton *exitButton = nullptr;
    VYSettingChooseButton *trayButton = nullptr;
    QStringList languageList;
    // Empty when the stored index is neither 0 nor 1.
    QString currentLanguage;
    // Selects the web site and the two-line shape of the close caption.
    bool isEnglish = false;
    QFont dialogFont;

    QPushButton *m_closeButton = nullptr;
    VYImageTextPushButton *m_cancelButton = nullptr;
    VYImageTextPushButton *m_confirmButton = nullptr;
    VYImageTextPushButton *m_termsLink = nullptr;
    VYImageTextPushButton *m_privacyLink = nullptr;
    QLabel *m_versionLabel = nullptr;
};
