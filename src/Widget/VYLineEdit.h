#pragma once

#include <QLineEdit>

// A line edit that reports left-button presses while it is clickable (and shows the
// pointing hand then); presses are still handled as by any line edit.
class VYLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VYLineEdit(QWidget *parent = nullptr);
    void setClickable(bool clickable) { m_clickable = clickable; }
    bool isClickable() const { return m_clickable; }

signals:
    void lineEditClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_clickable = true;
};
