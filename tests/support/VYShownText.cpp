/*
 * Works out the visible characters of a label or tooltip by rendering rich text through a
 * QTextDocument and returning other text unchanged.
 */
#include "support/VYShownText.h"

#include <QLabel>
#include <QTextDocument>

namespace {
QString shown(const QString &text, Qt::TextFormat format)
{
    // In automatic format the text itself decides: "<b>5</b>" counts as rich and shows 5, while "a
    // < b" stays as it is.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
}

QString vyLabelShows(const QLabel *label)
{
    return shown(label->text(), label->textFormat());
}

QString vyToolTipShows(const QString &toolTip)
{
    // A tooltip decides as a label of automatic format does.
    return shown(toolTip, Qt::AutoText);
}
