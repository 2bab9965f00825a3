#include "Widget/VYImageTextPushButton.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

VYImageTextPushButton::VYImageTextPushButton(const QString &imagePath, const QString &text, QWidget *parent)
    : QPushButton(parent)
{
    m_imageLabel = new QLabel(this);
    m_imageLabel->setGeometry(0, 0, width(), height());
    m_imageLabel->setScaledContents(true);
    setImage(imagePath);

    m_textLabel = new QLabel(this);
    m_textLabel->setGeometry(0, 0, width(), height());
    QFont font = QApplication::font();
    font.setPixelSize(20);
    font.setBold(true);
    m_textLabel->setFont(font);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setStyleSheet(QStringLiteral("QLabel{color: rgb(255, 255, 255);}"));
    m_textLabel->setText(text);
}

void VYImageTextPushButton::setImage(const QString &path)
{
    if (path.isEmpty())
        return;
    QPixmap picture(path);
    if (!picture.isNull())
        m_imageLabel->setPixmap(picture);
}

void VYImageTextPushButton::setText(const QString &text)
{
    m_textLabel->setText(text);
}

void VYImageTextPushButton::setTextFont(const QFont &font)
{
    m_textLabel->setFont(font);
}

void VYImageTextPushButton::setTextAlignment(Qt::Alignment alignment)
{
    m_textLabel->setAlignment(alignment);
}

void VYImageTextPushButton::setTextColor(int r, int g, int b)
{
    m_textLabel->setStyleSheet(QString::asprintf("QLabel{color: rgb(%d, %d, %d);}", r, g, b));
}

QString VYImageTextPushButton::text() const
{
    return m_textLabel->text();
}

void VYImageTextPushButton::syncLabels()
{
    const QRect whole(0, 0, frameSize().width(), frameSize().height());
    m_imageLabel->setGeometry(whole);
    m_textLabel->setGeometry(whole);
}

void VYImageTextPushButton::paintEvent(QPaintEvent *event)
{
    syncLabels();
    QWidget::paintEvent(event);
}

void VYImageTextPushButton::resizeEvent(QResizeEvent *event)
{
    syncLabels();
    QWidget::resizeEvent(event);
}
