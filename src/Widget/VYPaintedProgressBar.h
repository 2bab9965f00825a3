#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// What the launcher's two progress bars share: a track, a fill, the percentage with
// two decimals on the left and an optional text on the right, painted without
// antialiasing. Subclasses choose fonts, colours and the right text's box.
class VYPaintedProgressBar : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QColor fill;
        QColor track;
        QColor text;
        QFont percentFont;
        QFont rightFont;
        QColor rightColour;
        int rightBoxWidth = 0;   // the box ends 10 px inside the right edge; a wider text widens it
    };

    // Clamps the percentage to 0..100 (anything not a number counts as 0), keeps the
    // right text and repaints at once.
    void setValue(float percent, const QString &rightText);
    void setFillColor(const QColor &colour);
    void setTrackColor(const QColor &colour);
    double value() const { return m_value; }
    QString rightText() const { return m_rightText; }
    // The filled width for a percentage on a bar of the given width.
    static int fillWidth(int width, double percent);

signals:
    void valueChanged(float value);

protected:
    VYPaintedProgressBar(bool rounded, const Look &look, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_rounded;
    double m_value = 0.0;
    Look m_look;
    QString m_rightText;
};
