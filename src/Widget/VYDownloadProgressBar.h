#pragma once

#include "Widget/VYPaintedProgressBar.h"

// The download and check pages' bar: 335x40 (owners may change the width), the
// launcher's blue fill on a faint white track, a size or speed text on the right.
class VYDownloadProgressBar : public VYPaintedProgressBar
{
    Q_OBJECT
public:
    explicit VYDownloadProgressBar(bool rounded, QWidget *parent = nullptr);
};
