#pragma once

class QLabel;
class QString;

// Shows text on label, elided at the right to maxWidth pixels of the label's font
// when wider, with the full text as tooltip.
void setElidedText(QLabel *label, const QString &text, int maxWidth);
