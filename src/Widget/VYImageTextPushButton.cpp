/*
 * Builds a button from three stacked child labels: picture, text and state veil. The base class
 * still does the clicking; its pressed and released signals and the enter and leave events all
 * lead to updateStateVeil, which picks the veil from isDown() and m_hovered. setText and text work
 * on the text label and hide the base methods, which are not virtual, so a call through a
 * QPushButton pointer would reach the base's own text instead.
 */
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

    // Created last so that it lies above the picture and the text. It covers the whole button, so
    // it has to let mouse events through.
    m_stateVeil = new QLabel(this);
    m_stateVeil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stateVeil->hide();
    connect(this, &QAbstractButton::pressed, this, &VYImageTextPushButton::updateStateVeil);
    connect(this, &QAbstractButton::released, this, &VYImageTextPushButton::updateStateVeil);
}

void VYImageTextPushButton::enterEvent(QEvent *event)
{
    m_hovered = true;
    updateStateVeil();
    QPushButton::enterEvent(event);
}

void VYImageTextPushButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateStateVeil();
    QPushButton::leaveEvent(event);
}

void VYImageTextPushButton::updateStateVeil()
{
    // The press wins over the hover. Releasing with the cursor still on the button goes from the
    // dark veil back to the light one, since m_hovered is still true. With neither state the old
    // style stays on the hidden veil until the next change.
    if (isDown())
        m_stateVeil->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,56);border-radius:6px;}"));
    else if (m_hovered)
        m_stateVeil->setStyleSheet(QStringLiteral("QLabel{background:rgba(255,255,255,40);border-radius:6px;}"));
    m_stateVeil->setVisible(isDown() || m_hovered);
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
    // Replaces the label's whole style sheet, so no earlier colour remains.
    m_textLabel->setStyleSheet(QString::asprintf("QLabel{color: rgb(%d, %d, %d);}", r, g, b));
}

QString VYImageTextPushButton::text() const
{
    return m_textLabel->text();
}

void VYImageTextPushButton::syncLabels()
{
    // The labels are in no layout, so this is what makes them follow the button's size.
    const QRect whole(0, 0, frameSize().width(), frameSize().height());
    m_imageLabel->setGeometry(whole);
    m_textLabel->setGeometry(whole);
    m_stateVeil->setGeometry(whole);
}

void VYImageTextPushButton::paintEvent(QPaintEvent *event)
{
    syncLabels();
    // QWidget's handler is called instead of QPushButton's, which would draw the usual button and
    // its own text.
    QWidget::paintEvent(event);
}

void VYImageTextPushButton::resizeEvent(QResizeEvent *event)
{
    syncLabels();
    QWidget::resizeEvent(event);
}
