#pragma once

#include <QString>

class QLabel;

// The characters a user sees of a label's text or of a tooltip: markup in a text
// that Qt takes as rich text is rendered (tags gone, pictures as object marks), the
// rest shows as it is.
QString vyLabelShows(const QLabel *label);
QString vyToolTipShows(const QString &toolTip);
