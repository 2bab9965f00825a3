/*
 * Shows value / maximum as a filled picture over a background picture, with the percentage on top.
 * The constructor and setValues store the two numbers and call layoutFill, which sizes the fill
 * label and writes the text; changing a picture touches neither.
 */
#include "Widget/VYProgressBar.h"

#include <QLabel>
#include <QPixmap>

namespace {
QLabel *pictureLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("backgress"));
    label->setScaledContents(true);
    // The selector matches the object name set above, so the two strings must stay the same.
    label->setStyleSheet(QStringLiteral("QLabel#backgress{border-radius:3px;}"));
    return label;
}

void setPicture(QLabel *label, const QString &path)
{
    QPixmap picture(path);
    if (!picture.isNull())
        label->setPixmap(picture);
}
}

VYProgressBar::VYProgressBar(int maximum, int value, QWidget *parent)
    : QWidget(parent), m_maximum(maximum), m_value(value)
{
    setFixedSize(640, 8);
    m_background = pictureLabel(this);
    m_background->setGeometry(rect());
    m_fill = pictureLabel(this);
    m_text = new QLabel(this);
    m_text->setGeometry(rect());
    m_text->setAlignment(Qt::AlignCenter);
    layoutFill();
}

void VYProgressBar::setValues(int maximum, int value)
{
    if (maximum <= value)
        return;
    m_maximum = maximum;
    m_value = value;
    layoutFill();
}

void VYProgressBar::setBackgroundImage(const QString &path)
{
    setPicture(m_background, path);
}

void VYProgressBar::setFillImage(const QString &path)
{
    setPicture(m_fill, path);
}

int VYProgressBar::fillWidth() const
{
    // The constructor stores its numbers unchecked, so a zero or negative maximum can get here and
    // must not be divided by.
    if (m_maximum <= 0 || m_value <= 0)
        return 0;
    // The product is made in 64 bits: a value of 5,000,000 times 640 pixels would overflow an int.
    // A value of 1 with a maximum of 3 fills 213 of 640 pixels, and layoutFill writes 33%.
    return int(qint64(qMin(m_value, m_maximum)) * m_background->width() / m_maximum);
}

QString VYProgressBar::ratioText() const
{
    return m_text->text();
}

void VYProgressBar::layoutFill()
{
    m_fill->setGeometry(0, 0, fillWidth(), height());
    const double ratio = m_maximum > 0 ? double(qBound(0, m_value, m_maximum)) / m_maximum : 0.0;
    m_text->setText(QStringLiteral("%1%").arg(ratio * 100.0, 0, 'f', 0));
}
