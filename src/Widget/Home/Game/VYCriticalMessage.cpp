/*
 * Blocks the caller in a nested event loop until the user dismisses the box.
 */
#include "Widget/Home/Game/VYCriticalMessage.h"

#include <QMessageBox>

void showCriticalMessage(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
}
