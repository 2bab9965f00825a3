#pragma once

#include "Widget/VYBaseDialog.h"

class QLabel;
class QPushButton;
class QTimer;

// The toast: a notice at the bottom right of the primary screen's available area,
// on top of every window for 5 s, then faded out in 100 ms steps and deleted. A click
// on it brings the main window back. Create it without a parent, show() it and
// forget it: every close deletes it.
class VYNotifyDlg : public VYBaseDialog
{
    Q_OBJECT
public:
    // How long the toast stays at full opacity and how often a fade step runs; tests
    // shorten them.
    static inline int showDurationMs = 5000;
    static inline int fadeStepMs = 100;

    VYNotifyDlg(const QString &title, const QString &text);

    void setVisible(bool visible) override;
    void fadeOut();
    double opacity() const { return m_opacity; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void fadeStep();
    void closeNow();

    double m_opacity = 1.0;
    QTimer *m_showTimer = nullptr;
    QTimer *m_fadeTimer = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
};
