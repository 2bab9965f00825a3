// The animated background: one frame with its slogan, as the main window shows it.
#include "System/VYSystem.h"
#include "Update/VYAnimateBgManager.h"
#include "VYShotRegistry.h"
#include "Widget/Home/VYAnimateBgPlayer.h"

#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QtMath>

namespace {
// A frame in the demo animation's style: a dusk sky, a sun and hills.
QImage drawnFrame()
{
    QImage frame(1280, 760, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 760);
    sky.setColorAt(0, QColor(0x0b, 0x1d, 0x33));
    sky.setColorAt(1, QColor(0x7a, 0x3a, 0x46));
    painter.fillRect(frame.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xb5, 0x52));
    painter.drawEllipse(QPointF(620, 260), 54, 54);
    QPainterPath hills(QPointF(0, 760));
    // Samples the ridge every 40 pixels, from x = 0 to 1280. The two sines add at most 38 + 18 =
    // 56, so it stays between y = 504 and 616; at x = 0 it is exactly 560.
    for (int x = 0; x <= 1280; x += 40)
        hills.lineTo(x, 560 + 38 * qSin(x / 150.0) + 18 * qSin(x / 53.0));
    hills.lineTo(1280, 760);
    painter.setBrush(QColor(0x14, 0x14, 0x26));
    painter.drawPath(hills);
    return frame;
}

QImage drawnSlogan()
{
    QImage slogan(372, 120, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the text is drawn.
    slogan.fill(Qt::transparent);
    QPainter painter(&slogan);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xf2, 0xb5, 0x52));
    painter.drawText(slogan.rect(), Qt::AlignCenter, QStringLiteral("Rise over Ashmoor"));
    return slogan;
}

// Stands in for the main window around the player: frameChanged schedules a repaint, paintEvent
// lets the player draw, and sloganChanged loads the picture at the given path into the label above
// it.
class AnimatedBackground : public QWidget
{
public:
    AnimatedBackground()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(1280, 760);
        m_slogan = new QLabel(this);
        // Same size as the picture from drawnSlogan(), so the scaled contents are not stretched.
        m_slogan->setGeometry(40, 220, 372, 120);
        m_slogan->setScaledContents(true);
        // QWidget::update has several overloads; qOverload<>() selects the one without arguments.
        connect(&m_player, &VYAnimateBgPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        connect(&m_player, &VYAnimateBgPlayer::sloganChanged, this,
                [this](const QString &path) { m_slogan->setPixmap(QPixmap(path)); });
    }
    VYAnimateBgPlayer &player() { return m_player; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        if (!m_player.paint(painter))
            QWidget::paintEvent(event);
    }

private:
    VYAnimateBgPlayer m_player;
    // Owned by the widget as its parent, so it needs no delete.
    QLabel *m_slogan;
};

// Both pictures are written before playback starts, because the player receives only their folder.
// The window's constructor has already connected the signals, so any sent during the start reach
// it.
QWidget *animationFrame()
{
    const QString folder = VYSystem::instance()->getAnimateBgResPath() + QStringLiteral("/shot");
    QDir().mkpath(folder);
    // The format is named here, whatever suffix framePath() gives; the slogan's format follows
    // from its file name.
    drawnFrame().save(VYAnimateBgManager::framePath(folder, 1), "JPG", 90);
    drawnSlogan().save(VYAnimateBgManager::sloganPath(folder));
    auto *window = new AnimatedBackground;
    window->player().startAnimateBg(folder, 1, 1);
    window->show();
    return window;
}

// The size must match setFixedSize() in AnimatedBackground, or the shot fails its size check.
const VYShotRegistrar registrar({{QStringLiteral("animated_background"), {1280, 760}, animationFrame}});
}
