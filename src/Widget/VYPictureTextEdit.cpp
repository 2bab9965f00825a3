/*
 * Holds a text edit that is made only for a non-empty image path; without one setText does nothing
 * and textEdit() gives null.
 */
#include "Widget/VYPictureTextEdit.h"

#include <QTextEdit>

VYPictureTextEdit::VYPictureTextEdit(const QString &imagePath, QWidget *parent)
    : QWidget(parent)
{
    if (imagePath.isEmpty())
        return;
    m_imagePath = imagePath;
    m_textEdit = new QTextEdit(this);
    m_textEdit->setGeometry(rect());
    QPalette palette = m_textEdit->palette();
    // Base is the palette role a text edit fills its background with.
    palette.setColor(QPalette::Base, QColor(55, 60, 62));
    m_textEdit->setPalette(palette);
    setAutoFillBackground(true);
}

void VYPictureTextEdit::setText(const QString &text)
{
    if (m_textEdit)
        m_textEdit->setText(text);
}
