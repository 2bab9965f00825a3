#include "Widget/VYElidedText.h"

#include <QFontMetrics>
#include <QLabel>

void setElidedText(QLabel *label, const QString &text, int maxWidth)
{
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) > maxWidth) {
        label->setToolTip(text);
        label->setText(metrics.elidedText(text, Qt::ElideRight, maxWidth));
        return;
    }
    label->setText(text);
}
