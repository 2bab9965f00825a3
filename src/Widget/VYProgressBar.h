#pragma once

#include <QWidget>

class QLabel;

// A 640x8 bar of pictures: a background, a fill sized to value / maximum of it, and
// the ratio as text.
class VYProgressBar : public QWidget
{
    Q_OBJECT
public:
    VYProgressBar(int maximum, int value, QWidget *parent = nullptr);

    // Ignored unless maximum > value.
    void setValues(int maximum, int value);
    void setBackgroundImage(const QString &path);
    void setFillImage(const QString &path);
    int fillWidth() const;
    QString ratioText() const;

private:
    void layoutFill();

    int m_maximum;
    int m_value;
    QLabel *m_background = nullptr;
    QLabel *m_fill = nullptr;
    QLabel *m_text = nullptr;
};
