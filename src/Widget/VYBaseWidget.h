#pragma once

#include "Widget/VYFramelessWindow.h"

#include <QWidget>

// The base of the launcher's windows that are not dialogs: the same frameless,
// translucent, picture-backed and draggable window as VYBaseDialog. With a null
// parent it is a top-level window; with a parent, a child unless the subclass sets
// a window type.
class VYBaseWidget : public VYFramelessWindow<QWidget>
{
    Q_OBJECT
public:
    VYBaseWidget(const QString &bgImagePath, QWidget *parent);

    // Extension points for subclasses; nothing calls them.
    virtual int reservedHook1() { return 0; }
    virtual int reservedHook2() { return 0; }
};
