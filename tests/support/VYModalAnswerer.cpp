/*
 * Answers modal dialogs from within their event loops: a zero-interval timer keeps firing while
 * exec() blocks the test, and poll hands the next queued action to the active modal widget. The
 * widget answered last is remembered and holds back the queue while it is still the visible active
 * one. Named answers are turned into the same kind of action as custom ones, so both share one
 * queue and keep their order.
 */
#include "support/VYModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

VYModalAnswerer::VYModalAnswerer()
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &VYModalAnswerer::poll);
}

VYModalAnswerer::~VYModalAnswerer() = default;

void VYModalAnswerer::answer(Answer answer)
{
    answerWith(actionFor(answer));
}

void VYModalAnswerer::answerWith(Action action)
{
    // The timer stops with the last action, so poll never sees that dialog close. Without this
    // reset, the same dialog object shown again would still count as waiting to close and get no
    // answer.
    if (m_actions.isEmpty())
        m_waitingToClose = nullptr;   // the dialog answered last has had its answer
    m_actions.enqueue(std::move(action));
    m_timer.start();
}

QAbstractButton *VYModalAnswerer::button(QWidget *modal, const char *objectName)
{
    return modal ? modal->findChild<QAbstractButton *>(QString::fromLatin1(objectName)) : nullptr;
}

VYModalAnswerer::Action VYModalAnswerer::actionFor(Answer answer)
{
    // The action keeps only the pointer to the name, which must outlive it; the string literals
    // passed below do.
    auto click = [](const char *name) {
        return [name](QWidget *modal) {
            QAbstractButton *target = button(modal, name);
            if (!target) {
                qWarning("VYModalAnswerer: no button \"%s\" on %s", name, modal->metaObject()->className());
                return;
            }
            QTest::mouseClick(target, Qt::LeftButton);
        };
    };
    switch (answer) {
    case Confirm:
        return click("confirmButton");
    case Cancel:
        return click("cancelButton");
    case CloseButton:
        return click("closeButton");
    case Escape:
        return [](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); };
    case CloseWindow:
        return [](QWidget *modal) { modal->close(); };
    }
    return {};
}

void VYModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Another active dialog, or none, ends the wait, so a dialog opened on top of the answered one
    // can get the next answer.
    if (m_waitingToClose && m_waitingToClose == modal && modal->isVisible())
        return;
    m_waitingToClose = nullptr;
    if (!modal || !modal->isVisible() || m_actions.isEmpty())
        return;
    // All the bookkeeping comes before the action runs, since the action may delete the dialog,
    // start a nested event loop or queue further answers.
    const Action action = m_actions.dequeue();
    if (m_actions.isEmpty())
        m_timer.stop();
    m_answered.append(modal);
    m_waitingToClose = modal;
    if (action)
        action(modal);
}
