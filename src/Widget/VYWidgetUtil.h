#pragma once

#include <QColor>
#include <QRegion>
#include <QString>

#include <functional>

class QImage;
class QSize;
class QWidget;

// Runs a modal folder picker that opens at startFolder (see folderPickerStart). 0 with
// out set to the chosen folder when the user accepted an existing folder; otherwise -1
// and out unchanged.
int chooseExistingFolder(QString &out, const QString &startFolder = QString());
// Where the folder picker opens for the path in a folder box: its nearest existing
// folder, or the home folder when the path is empty, relative or has none.
QString folderPickerStart(const QString &path);
// Places a window before it is shown: centred on reference, on the whole desktop
// when reference sits at the desktop's edge and the window would not fit beside it,
// at the desktop's top-left corner when there is no reference.
void centreWidgetOn(QWidget *reference, QWidget *window);
// Sets the widget's window-text colour; a null widget is ignored.
void setTextColor(QWidget *widget, const QColor &colour);

// Whether the desktop blends translucent windows with what lies beneath them: on X11
// only while a compositing manager runs; other window systems always do.
bool isDesktopCompositing();
// Test seam: a source that answers isDesktopCompositing (null: the desktop's answer).
using CompositingSource = bool (*)();
void setCompositingSource(CompositingSource source);
// The pixels of image that are at least half opaque.
QRegion opaqueRegion(const QImage &image);
// The rounded rectangle at (0, 0) as antialiased painting covers it.
QRegion roundedRectRegion(const QSize &size, int radius);
// Without compositing the transparent pixels of a translucent window show black: the
// window then gets shape() as its mask (an empty shape sets none). With compositing
// it has no mask, so its edges stay antialiased. Call it again on every resize.
void updateShapeMask(QWidget *window, const std::function<QRegion()> &shape);
