#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <functional>

#include <QAbstractButton>
class QWidget;

// Answers the modal dialogs a test's code runs with exec(): queue the answers first,
// then call the code. Each answer is given on a zero-delay timer, inside the dialog's
// own event loop, to the active modal widget; the next answer waits until that
// dialog has gone (so a reused dialog gets one answer per exec()).
//
// The launcher's dialogs name their buttons "confirmButton", "cancelButton" and
// "closeButton" (the main or Exit button counts as Confirm).
class VYModalAnswerer : public QObject
{
    Q_OBJECT
public:
    enum Answer { Confirm, Cancel, CloseButton, Escape, CloseWindow };
    using Action = std::function<void(QWidget *modal)>;

    VYModalAnswerer();
    ~VYModalAnswerer() override;

    void answer(Answer answer);
    // Runs any action on the active modal widget (press a button of its own, start a
    // nested call, ...).
    void answerWith(Action action);
    // Answers still waiting for a dialog.
    int pending() const { return m_actions.size(); }
    // The modal widgets answered so far, in order (null once deleted).
    QList<QPointer<QWidget>> answered() const { return m_answered; }

    static Action actionFor(Answer answer);
    // The child button of that name, or null.
    static QAbstractButton *button(QWidget *modal, const char *objectName);

private:
    void poll();

    QQueue<Action> m_actions;
    QList<QPointer<QWidget>> m_answered;
    QPointer<QWidget> m_waitingToClose;
    QTimer m_timer;
};
