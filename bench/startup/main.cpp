// The reference for the start-up benchmark: a bare Qt window of the launcher's size and
// kind (1280x760, frameless, see-through corners). At its first paint it prints
// "first frame <ms since the epoch>" and then stays open, idle, until it is ended.
#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {
class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(24, 26, 32));
        if (m_announced)
            return;
        m_announced = true;
        std::printf("first frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    }

private:
    bool m_announced = false;
};
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setFixedSize(1280, 760);
    window.show();
    return app.exec();
}
