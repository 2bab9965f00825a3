#pragma once

#include <QWidget>

class QTextEdit;

// A widget holding a dark text edit that covers it.
class VYPictureTextEdit : public QWidget
{
    Q_OBJECT
public:
    VYPictureTextEdit(const QString &imagePath, QWidget *parent = nullptr);
    void setText(const QString &text);
    QTextEdit *textEdit() const { return m_textEdit; }

private:
    QString m_imagePath;
    QTextEdit *m_textEdit = nullptr;
};
