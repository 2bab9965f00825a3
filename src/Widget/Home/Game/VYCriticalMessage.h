#pragma once

#include <QString>

// A modal critical message box without parent, with one OK button and no default
// button: the launcher's way of reporting a path it refuses or a game it cannot find.
void showCriticalMessage(const QString &title, const QString &text);
