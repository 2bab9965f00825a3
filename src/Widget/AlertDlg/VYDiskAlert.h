#pragma once

#include "Widget/VYBaseWidget.h"

class QLabel;
class QPushButton;

// The low-disk window: while the game downloads, at most once every 10 s, it compares
// the bytes still to download with the free space of the install folder's volume
// less 100 MiB and shows itself when they no longer fit. OK and the close button only
// hide it; the next check may show it again. A process-wide singleton of the GUI
// thread.
class VYDiskAlert : public VYBaseWidget
{
    Q_OBJECT
public:
    static constexpr quint32 kThrottleMs = 10000;
    static constexpr qint64 kReserveBytes = 104857600;   // 100 MiB kept free

    static VYDiskAlert *instance();
    // Any thread: posts instance()->checkShowWindow() to the GUI thread when that
    // check would run (at most one post per throttle window). Does nothing without a
    // QApplication.
    static void requestCheck();

    // GUI thread: the throttled check.
    void checkShowWindow();
    // Rebuilds the message from the current install folder.
    void refreshText();
    // The message for an install folder: names the drive letter before a ":", else
    // the whole folder.
    static QString messageFor(const QString &installFolder);
    QString message() const;
    quint32 lastCheckTick() const;

private:
    template <typename> friend class VYSingleton;
    VYDiskAlert();
    void buildLayout();

    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QString m_buttonStyle;
};
