#pragma once

#include "Widget/VYPaintedProgressBar.h"

// The self-update bottom bar's progress line: a bold percentage, a wider right text
// in the text colour, and a size its owner sets.
class VYProgressLineBar : public VYPaintedProgressBar
{
    Q_OBJECT
public:
    explicit VYProgressLineBar(bool rounded, QWidget *parent = nullptr);
};
