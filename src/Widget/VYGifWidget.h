#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// A still picture stretched over the widget, or an animation playing in it.
class VYGifWidget : public QWidget
{
    Q_OBJECT
public:
    VYGifWidget(const QString &stillPath, const QString &animationPath, QWidget *parent = nullptr);

    // An empty path is ignored.
    void setStillPath(const QString &path);
    void startMovie();
    void stopMovie();
    QMovie *movie() const { return m_movie; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_stillPath;
    QLabel *m_movieLabel = nullptr;
    QMovie *m_movie = nullptr;
};
