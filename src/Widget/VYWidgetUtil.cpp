#include "Widget/VYWidgetUtil.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QFileInfo>

int chooseExistingFolder(QString &out)
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo::exists(chosen.first()))
        return -1;
    out = chosen.first();
    return 0;
}

void centreWidgetOn(QWidget *reference, QWidget *window)
{
    const QDesktopWidget *desktop = QApplication::desktop();
    if (!window || !desktop)
        return;
    const QRect area = desktop->geometry();
    if (!reference) {
        window->move(area.topLeft());
        return;
    }
    const bool overLeftEdge = reference->x() <= 0 && window->width() + reference->x() >= area.width();
    const bool overTopEdge = reference->y() <= 0 && window->height() + reference->y() >= area.height();
    if (overLeftEdge || overTopEdge) {
        window->move(area.x() + area.width() / 2 - window->width() / 2,
                     area.y() + area.height() / 2 - window->height() / 2);
        return;
    }
    window->move(reference->x() + reference->width() / 2 - window->width() / 2,
                 reference->y() + reference->height() / 2 - window->height() / 2);
}

void setTextColor(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
