#pragma once

#include <QObject>
#include <QString>

class QWidget;

// How the main window is left: the close button hides it to the tray (minimises it
// when the desktop has no tray) or quits, the tray's Exit quits, and while the game
// installation is busy either asks first. A quit hides the window and ends the event
// loop a moment later; a close request from the window system ends it at once. GUI
// thread only.
class VYHomeClosePolicy : public QObject
{
    Q_OBJECT
public:
    using QuitFunction = void (*)(int exitCode);

    // Time between hiding the window and ending the event loop.
    static int s_quitDelayMs;

    explicit VYHomeClosePolicy(QWidget *window);

    // The top bar's close button.
    void onCloseButton();
    // The tray menu's Exit entry: never hides to the tray, and its question for a
    // repair names the download.
    void onTrayExit();
    // A close request from the window system (closeEvent): no question, no event.
    static void quitNow();

    // Hides the window to the tray (adds Qt::Tool) or brings it back (clears it).
    static void hideToTray(QWidget *window);
    static void showFromTray(QWidget *window);
    // Hides the window to the tray, or minimises it when the desktop has no tray (a
    // window hidden to a tray that is not there could not be brought back). True when
    // it minimised the window.
    bool hideToTrayOrMinimise();

    // Replaces the call that ends the event loop (QCoreApplication::exit); null
    // restores it.
    static void setQuitFunction(QuitFunction function);

    // Whether the desktop shows a system tray (many X11 window managers have none).
    static bool isTrayAvailable();
    // Test seam: a source that answers isTrayAvailable (null: the desktop's answer).
    using TrayAvailableSource = bool (*)();
    static void setTrayAvailableSource(TrayAvailableSource source);

private:
    enum class From { CloseButton, Tray };

    void askExitQuestion(int activity, From from);
    void onExitConfirmed();
    void quitWhenIdle();
    void minimiseWithoutTray();
    void hideAndQuitLater();

    QWidget *m_window;
};
