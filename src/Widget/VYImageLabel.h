#pragma once

#include <QLabel>

// A picture label that reports every mouse press, whatever the button, as click().
class VYImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VYImageLabel(QWidget *parent = nullptr);

signals:
    void click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
