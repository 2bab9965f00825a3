/*
 * Lays a picture label over a text edit as its child and resizes it with the edit; a picture that
 * does not load leaves the label empty.
 */
#include "Widget/VYImageEditText.h"

#include <QLabel>
#include <QPixmap>

VYImageEditText::VYImageEditText(const QString &imagePath, QWidget *parent)
    : QTextEdit(parent)
{
    m_imageLabel = new QLabel(this);
    QPixmap picture(imagePath);
    if (picture.isNull())
        return;
    m_imageLabel->setPixmap(picture);
    m_imageLabel->resize(size());
}

void VYImageEditText::resizeEvent(QResizeEvent *event)
{
    m_imageLabel->setGeometry(0, 0, frameSize().width(), frameSize().height());
    QWidget::resizeEvent(event);
}
