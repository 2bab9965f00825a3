#pragma once

#include <QPushButton>

class QLabel;

// A push button whose whole look is a stretched picture with a text above it; the
// button itself draws no frame, bevel, focus mark or text. A faint light veil over
// both shows the hover, a dark one the press.
class VYImageTextPushButton : public QPushButton
{
    Q_OBJECT
public:
    VYImageTextPushButton(const QString &imagePath, const QString &text, QWidget *parent = nullptr);

    // Shows another picture; an empty path or one that does not load changes nothing.
    void setImage(const QString &path);
    void setText(const QString &text);
    void setTextFont(const QFont &font);
    void setTextAlignment(Qt::Alignment alignment);
    void setTextColor(int r, int g, int b);
    QString text() const;
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *imageLabel() const { return m_imageLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void syncLabels();
    void updateStateVeil();

    QLabel *m_textLabel = nullptr;
    QLabel *m_imageLabel = nullptr;
    QLabel *m_stateVeil = nullptr;
    bool m_hovered = false;
};
