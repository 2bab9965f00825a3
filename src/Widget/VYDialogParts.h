#pragma once

#include <QSize>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class VYImageTextPushButton;

// Builders for the pieces the launcher's alerts and dialogs share. Pictures are
// applied only when they load; fonts come from the "font" folder.
class VYDialogParts
{
public:
    VYDialogParts() = delete;

    // Gives the widget the font of the file at the pixel size.
    static void applyFont(QWidget *widget, const QString &fontFile, int pixelSize);
    // A label with the text, always plain text, in the font of the file at the pixel size.
    static QLabel *textLabel(const QString &text, const QString &fontFile, int pixelSize);
    // A label showing the picture (scaled to the label when scaled is set).
    static QLabel *pictureLabel(const QString &picturePath, bool scaled = false);
    // A flat button showing only an icon; when the picture loads, the icon (and,
    // with fixedSize set, the button) takes iconSize.
    static QPushButton *iconButton(const QString &iconPath, const QSize &iconSize, bool fixedSize);
    // A picture button of the alerts: the given size, 18 px "FZLanTingHeiS-H-GB.ttf"
    // white text.
    static VYImageTextPushButton *pictureButton(const QString &picturePath, const QString &text, const QSize &size);
    // A horizontal row, margin 0: left spacing, the divider, right spacing.
    static QHBoxLayout *dividerRow(QWidget *divider, int left, int right);
    // The 540x348 frameless tool window of the question windows, its flat buttons,
    // and their black title (24 px, 40 px high, at most maxWidth wide).
    static void prepareQuestionWindow(QWidget *window);
    static QLabel *questionTitle(const QString &title, int maxWidth);
    // The layout of the 540x348 question windows (the common alert, the exit
    // confirmation): title row with the close button, a divider, the message row
    // between stretches, a second divider and the two buttons, on a vertical layout
    // set on window.
    static void buildQuestionLayout(QWidget *window, QLabel *title, QPushButton *close, QBoxLayout *messageRow,
                                    QWidget *leftButton, QWidget *rightButton);
    // The whole content of a style-sheet resource as Latin-1, or an empty text.
    static QString readStyleSheet(const QString &path);
};
