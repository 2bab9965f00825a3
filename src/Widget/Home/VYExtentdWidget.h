#pragma once

#include <QWidget>

class QLabel;
class VYPictureWorker;

// The main window's left column: the logo at the top and, while an animated
// background plays, its slogan picture at the bottom.
class VYExtentdWidget : public QWidget
{
    Q_OBJECT
public:
    // The slogan is shown at most this high (its label stretches it to its own size).
    static constexpr int kImageMaxHeight = 200;

    explicit VYExtentdWidget(QWidget *parent = nullptr);

    // Each changes its picture only when path is not empty and the picture loads.
    // The logo is one of the launcher's own pictures (a resource).
    void setLogo(const QString &path);
    // The slogan is a file of the animation's cache, read as one (VYPictureReader,
    // within VYAnimateBgManager::kMaxPictureBytes) and decoded at most at the size the
    // label can show: the window's width and kImageMaxHeight. It is decoded off the GUI
    // thread and shown once it is ready, slogans in the order set.
    void setImage(const QString &path);
    // A slogan set is still being decoded.
    bool isImagePending() const;

    QLabel *logoLabelWidget() const { return logoLabel; }
    QLabel *imageLabelWidget() const { return imageLabel; }

private:
    QLabel *logoLabel = nullptr;
    QLabel *imageLabel = nullptr;
    VYPictureWorker *m_sloganWorker = nullptr;
};
