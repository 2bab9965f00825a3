#pragma once

#include <QWidget>

class QLabel;

// The main window's left column: the logo at the top and, while an animated
// background plays, its slogan picture at the bottom.
class VYExtentdWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYExtentdWidget(QWidget *parent = nullptr);

    // Each changes its picture only when path is not empty and the picture loads.
    void setLogo(const QString &path);
    void setImage(const QString &path);

    QLabel *logoLabelWidget() const { return logoLabel; }
    QLabel *imageLabelWidget() const { return imageLabel; }

private:
    QLabel *logoLabel = nullptr;
    QLabel *imageLabel = nullptr;
};
