#pragma once

#include <QTextEdit>

class QLabel;

// A text edit with a picture label kept at its frame size.
class VYImageEditText : public QTextEdit
{
public:
    VYImageEditText(const QString &imagePath, QWidget *parent = nullptr);
    QLabel *imageLabel() const { return m_imageLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_imageLabel = nullptr;
};
