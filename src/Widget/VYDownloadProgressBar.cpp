/*
 * Gives the painted progress bar one fixed look, built anew for each bar, and a default size.
 */
#include "Widget/VYDownloadProgressBar.h"

#include "System/VYFontManager.h"

namespace {
VYPaintedProgressBar::Look downloadLook()
{
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    // Alpha 51 of 255 is 20 percent opacity and 153 is 60; one font fills both font entries.
    return {QColor(56, 132, 224), QColor(255, 255, 255, 51), QColor(Qt::white), font, font,
            QColor(255, 255, 255, 153), 120};
}
}

VYDownloadProgressBar::VYDownloadProgressBar(bool rounded, QWidget *parent)
    : VYPaintedProgressBar(rounded, downloadLook(), parent)
{
    setFixedSize(335, 40);
}
