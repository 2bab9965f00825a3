/*
 * Supplies the painted bar with its look: a blue fill on a light grey track, white texts, the
 * percentage in bold and the right text in regular.
 */
#include "Widget/VYProgressLineBar.h"

#include "System/VYFontManager.h"

namespace {
VYPaintedProgressBar::Look lineLook()
{
    QFont percentFont;
    VYFontManager::setFont(percentFont, QStringLiteral("OPlusSans3-Bold.ttf"), 14);
    QFont rightFont;
    VYFontManager::setFont(rightFont, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    // The values follow the order of Look's fields, so a field added or moved there must be
    // matched here.
    return {QColor(Qt::blue), QColor(Qt::lightGray), QColor(Qt::white), percentFont, rightFont,
            QColor(Qt::white), 200};
}
}

VYProgressLineBar::VYProgressLineBar(bool rounded, QWidget *parent)
    : VYPaintedProgressBar(rounded, lineLook(), parent)
{
}
