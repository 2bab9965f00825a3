#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Runs a modal folder picker. 0 with out set to the chosen folder when the user
// accepted an existing folder; otherwise -1 and out unchanged.
int chooseExistingFolder(QString &out);
// Places a window before it is shown: centred on reference, on the whole desktop
// when reference sits at the desktop's edge and the window would not fit beside it,
// at the desktop's top-left corner when there is no reference.
void centreWidgetOn(QWidget *reference, QWidget *window);
// Sets the widget's window-text colour; a null widget is ignored.
void setTextColor(QWidget *widget, const QColor &colour);
