/*
 * Prepares text from outside for display: shownRemoteText limits its length, and the other
 * functions pass their text through it before showing it as plain text. setElidedText also
 * shortens it to a pixel width and moves the longer form to the tool tip.
 */
#include "Widget/VYElidedText.h"

#include "Report/VYEventReport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

namespace {
bool g_cutReported = false;  // GUI thread only

void reportCutOnce(int length)
{
    // Only the first cut in a run of the program is reported, however many texts are cut.
    if (g_cutReported)
        return;
    g_cutReported = true;
    const QByteArray message = QStringLiteral("remote text of %1 characters cut to %2 for display")
                                   .arg(length)
                                   .arg(kMaxRemoteTextChars)
                                   .toUtf8();
    VYEventReport::reportServerErrorMessage(message.constData(), -1);
}
}

QString shownRemoteText(const QString &text)
{
    if (text.size() <= kMaxRemoteTextChars)
        return text;
    reportCutOnce(text.size());
    // If the last kept unit is the first half of a pair, the result is one shorter than the limit.
    int cut = kMaxRemoteTextChars;
    // Never half a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

void setRemoteText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(shownRemoteText(text));
}

void setRemoteText(QLabel *label, const QString &pattern, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    // The text is inserted once, so a "%1" inside it is not replaced in turn.
    label->setText(pattern.arg(shownRemoteText(text)));
}

QString remoteToolTip(const QString &text)
{
    // Tool tips render text that looks like markup; the conversion escapes it, so tags appear as
    // typed.
    return Qt::convertFromPlainText(shownRemoteText(text), Qt::WhiteSpaceNormal);
}

void setElidedText(QLabel *label, const QString &text, int maxWidth)
{
    const QString shown = shownRemoteText(text);
    label->setTextFormat(Qt::PlainText);
    // Measure with the font the label is drawn in: its style sheet may make it bold.
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    // A text exactly maxWidth wide still fits and is shown whole.
    if (metrics.horizontalAdvance(shown) > maxWidth) {
        label->setToolTip(remoteToolTip(shown));
        label->setText(metrics.elidedText(shown, Qt::ElideRight, maxWidth));
        return;
    }
    label->setText(shown);
}
