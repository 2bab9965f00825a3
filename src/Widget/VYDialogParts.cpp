/*
 * Creates the labels, buttons and rows that dialogs are put together from, and arranges the
 * question windows. The builders return objects without a parent; the caller must place them in a
 * layout or give them one, and from then on the parent owns them. For a question window,
 * prepareQuestionWindow sets flags, size and style, and buildQuestionLayout then arranges the
 * caller's title, message row and buttons in it.
 */
#include "Widget/VYDialogParts.h"

#include "System/VYFontManager.h"
#include "Widget/VYImageTextPushButton.h"
#include "Widget/VYWidgetUtil.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

void VYDialogParts::applyFont(QWidget *widget, const QString &fontFile, int pixelSize)
{
    // Starts from the widget's current font, so whatever the font manager does not set is kept.
    QFont font = widget->font();
    VYFontManager::setFont(font, fontFile, pixelSize);
    widget->setFont(font);
}

QLabel *VYDialogParts::textLabel(const QString &text, const QString &fontFile, int pixelSize)
{
    auto *label = new QLabel;
    // The texts may name a folder of record or come from a server: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    applyFont(label, fontFile, pixelSize);
    return label;
}

QLabel *VYDialogParts::pictureLabel(const QString &picturePath, bool scaled)
{
    auto *label = new QLabel;
    QPixmap picture(picturePath);
    if (!picture.isNull())
        label->setPixmap(picture);
    label->setScaledContents(scaled);
    return label;
}

QPushButton *VYDialogParts::iconButton(const QString &iconPath, const QSize &iconSize, bool fixedSize)
{
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    QPixmap icon(iconPath);
    // Without a picture the button comes back with no icon and no fixed size, but it still exists
    // and can be connected and placed, so callers need no null check.
    if (icon.isNull())
        return button;
    if (fixedSize)
        button->setFixedSize(iconSize);
    button->setIcon(QIcon(icon));
    button->setIconSize(iconSize);
    return button;
}

VYImageTextPushButton *VYDialogParts::pictureButton(const QString &picturePath, const QString &text, const QSize &size)
{
    auto *button = new VYImageTextPushButton(picturePath, text);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("FZLanTingHeiS-H-GB.ttf"), 18);
    button->setTextFont(font);
    button->setTextColor(255, 255, 255);
    setTextColor(button, Qt::white);
    return button;
}

QHBoxLayout *VYDialogParts::dividerRow(QWidget *divider, int left, int right)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(left);
    row->addWidget(divider);
    row->addSpacing(right);
    return row;
}

void VYDialogParts::prepareQuestionWindow(QWidget *window)
{
    // Replaces all the window's flags and hides a window that is already showing, so call this
    // before show() and add further flags afterwards.
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    window->setFixedSize(540, 348);
    // Set on the window, so it reaches the push buttons inside it, including ones added later.
    window->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"));
}

QLabel *VYDialogParts::questionTitle(const QString &title, int maxWidth)
{
    QLabel *label = textLabel(title, QStringLiteral("OPlusSans3-Regular.ttf"), 24);
    label->setFixedHeight(40);
    // The title row keeps 540 - 34 - 36 = 470 pixels for the title and the close button together,
    // so maxWidth has to leave room for that button.
    label->setMaximumWidth(maxWidth);
    setTextColor(label, Qt::black);
    return label;
}

void VYDialogParts::buildQuestionLayout(QWidget *window, QLabel *title, QPushButton *close, QBoxLayout *messageRow,
                                       QWidget *leftButton, QWidget *rightButton)
{
    // Makes a new label and row on each call, because a widget can sit in only one place and two
    // dividers are needed.
    auto divider = [] {
        QLabel *line = pictureLabel(QStringLiteral(":/vy/placard/newline.png"));
        // Lets the label fill the 540 - 36 - 36 = 468 pixels between the gaps; the picture itself
        // is not scaled.
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return dividerRow(line, 36, 36);
    };
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addSpacing(34);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(close);
    titleRow->addSpacing(36);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(leftButton);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(rightButton);
    // Lies inside the stretches, so the pair of buttons sits 6 pixels left of the centre.
    buttonRow->addSpacing(12);
    buttonRow->addStretch();

    // Installs the layout on the window, which must not have one yet; the parts passed in become
    // the window's children.
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(20);
    layout->addLayout(titleRow);
    layout->addSpacing(12);
    layout->addLayout(divider());
    // This stretch and the one after the message share the spare height equally, which keeps the
    // message midway between the dividers.
    layout->addStretch();
    layout->addLayout(messageRow);
    layout->addStretch();
    layout->addLayout(divider());
    layout->addSpacing(25);
    layout->addLayout(buttonRow);
    layout->addSpacing(24);
}

QString VYDialogParts::readStyleSheet(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file, so callers cannot
    // tell the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Each byte becomes one character, so the style sheets should hold plain ASCII; a multi-byte
    // UTF-8 character would come out as several.
    return QString::fromLatin1(file.readAll());
}
