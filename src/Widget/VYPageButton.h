#pragma once

#include <QColor>
#include <QPushButton>

// A small round dot button in one colour.
class VYPageButton : public QPushButton
{
    Q_OBJECT
public:
    VYPageButton(QWidget *parent, const QColor &colour, int size);
    void setColor(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    int m_size;
};
