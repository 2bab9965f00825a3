/*
 * Paints a still picture over the whole widget and, when an animation path is given and valid,
 * plays the movie in a child label above it. The movie starts in the constructor; startMovie and
 * stopMovie do nothing without one.
 */
#include "Widget/VYGifWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmap>

VYGifWidget::VYGifWidget(const QString &stillPath, const QString &animationPath, QWidget *parent)
    : QWidget(parent), m_stillPath(stillPath)
{
    if (animationPath.isEmpty())
        return;
    m_movieLabel = new QLabel(this);
    m_movieLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_movie = new QMovie(animationPath, QByteArray(), this);
    if (!m_movie->isValid())
        return;
    m_movieLabel->setMovie(m_movie);
    m_movie->start();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_movieLabel);
}

void VYGifWidget::setStillPath(const QString &path)
{
    if (!path.isEmpty())
        m_stillPath = path;
}

void VYGifWidget::startMovie()
{
    // A paused movie counts as not running, so it resumes here, while stopMovie leaves it paused.
    if (m_movie && m_movie->state() != QMovie::Running)
        m_movie->start();
}

void VYGifWidget::stopMovie()
{
    if (m_movie && m_movie->state() == QMovie::Running)
        m_movie->stop();
}

void VYGifWidget::paintEvent(QPaintEvent *)
{
    if (m_stillPath.isEmpty())
        return;
    // Loaded from the path at each paint, so a path set later shows from the next paint on.
    QPixmap still(m_stillPath);
    if (still.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), still);
}
