#pragma once

#include "Widget/VYFramelessWindow.h"

#include <QDialog>

// The base of every dialog, alert and toast: a parentless frameless, translucent
// window whose background picture is stretched over the whole window and which the
// left button drags from anywhere a control does not take the press. Subclasses set
// their size, controls and further window flags after this constructor.
class VYBaseDialog : public VYFramelessWindow<QDialog>
{
    Q_OBJECT
public:
    explicit VYBaseDialog(const QString &bgImagePath);
};
