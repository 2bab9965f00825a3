/*
 * Stacks a text label over a background picture and measures the text so that an owner can size
 * the caption. The text area follows the widget's size until setLabelSize fixes it.
 */
#include "Widget/Setting/VYSettingBgLabel.h"

#include "Widget/VYDialogParts.h"

#include <QFontMetrics>
#include <QLabel>

VYSettingBgLabel::VYSettingBgLabel(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(112, 24);
    bgLabel = VYDialogParts::pictureLabel(QStringLiteral(":/vy/setting/item_bg.png"));
    // Siblings stack in the order they get their parent, so the plate goes in before the text
    // label and stays behind it.
    bgLabel->setParent(this);
    bgLabel->adjustSize();
    textLabel = new QLabel(this);
    VYDialogParts::applyFont(textLabel, QStringLiteral("OPlusSans3-Regular.ttf"), 16);
    textLabel->setStyleSheet(QStringLiteral("QLabel{font-weight:bold;color:rgba(51,51,51,1);width:146;height:24}"));
    textLabel->setAlignment(Qt::AlignLeft);
    textLabel->setWordWrap(true);
}

void VYSettingBgLabel::setText(const QString &text)
{
    textLabel->setText(text);
}

QString VYSettingBgLabel::text() const
{
    return textLabel->text();
}

void VYSettingBgLabel::setLabelSize(const QSize &size)
{
    if (size.isEmpty())
        return;
    textLabel->setFixedSize(size);
    labelSizeFixed = true;
}

int VYSettingBgLabel::textWidth() const
{
    // The bold weight comes from the style sheet, so it is set on a copy of the font before
    // measuring. A text 100 px wide in bold gives 102.
    QFont bold = textLabel->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(textLabel->text()) + 2;
}

void VYSettingBgLabel::resizeEvent(QResizeEvent *event)
{
    // Without a size of its own the text takes the whole caption.
    if (!labelSizeFixed)
        textLabel->resize(size());
    QWidget::resizeEvent(event);
}
