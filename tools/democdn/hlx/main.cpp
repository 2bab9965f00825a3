// The demo game: a window that says what it is and closes by itself.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("HLX_DEMO_SECONDS", &ok);
    // An unset, non-numeric, zero or negative value falls back to 5 seconds.
    if (!ok || seconds <= 0)
        seconds = 5;

    QLabel window(QStringLiteral("Trevanis Ashmoor\n\nDemo game: this window closes in %1 s.").arg(seconds));
    window.setWindowTitle(QStringLiteral("HLX"));
    window.setAlignment(Qt::AlignCenter);
    window.setMargin(40);
    window.resize(480, 240);
    window.show();
    std::printf("HLX demo game started, closing in %d s\n", seconds);
    // Piped stdout is usually block-buffered, so without the flush the line could stay unseen
    // until exit.
    std::fflush(stdout);

    // The timer takes milliseconds, so 5 becomes 5000; it can fire only once exec() runs the event
    // loop.
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
